/*
 * Connects the effect code to the engine by registering its commands, filling its hooks and adding
 * its snapshot blocks. The engine then reaches the effects through those tables rather than by
 * direct calls.
 */
#include "program/graphics/effect/effect_module.h"

#include "program/engine/save/snapshot.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/effect/fx_records.h"
#include "program/graphics/effect/screen_effect.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/object/graphic_object.h"

// Declared here by hand, so these signatures must match their definitions or the program won't
// link.
void RegisterScreenEffectCommands(CommandTable& table);
void RegisterFxCommands(CommandTable& table);
void RegisterGraphParticleCommands(CommandTable& table);

void AdvEffectCommandsRegister(CommandTable& table) {
  RegisterScreenEffectCommands(table);
  RegisterFxCommands(table);
  RegisterGraphParticleCommands(table);
}

void AdvEffectHooksInstall(EngineHooks& hooks) {
  hooks.effect.update = AdvScreenEffectUpdate;
  hooks.effect.release = AdvScreenEffectRelease;
  hooks.fx.reset = AdvFxReset;
  // The hook receives only a layer, so the lambda fetches the context that AdvFxLayerRelease
  // needs.
  AdvGraphicLater().fxRelease = [](LayerRecord* layer) { AdvFxLayerRelease(AdvGraphicContext(), layer); };
}

void AdvEffectSnapshotBlocksRegister() {
  AdvSnapshotBlockRegister(kBlockEffect, {AdvEffectSave, AdvEffectLoad, AdvEffectCheck});
  AdvSnapshotBlockRegister(kBlockFx, {AdvFxSave, AdvFxLoad, AdvFxCheck});
}
