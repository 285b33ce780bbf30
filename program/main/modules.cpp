/*
 * Wires the subsystems into the engine through three registries: the command table, the hook table
 * and the snapshot block list. AdvModulesInstall takes them in that order, and clears the hooks
 * and the blocks before filling them. Start-up runs it before KuvInit, so the routines are in
 * place when the platform comes up.
 */
#include "program/main/modules.h"

#include "program/engine/player_name/player_name_ui.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/save/save_file.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/action/action_engine.h"
#include "program/graphics/anim/ani_player.h"
#include "program/graphics/effect/effect_module.h"
#include "program/graphics/hooks/graphic_hooks.h"
#include "program/graphics/layer/layer_save.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/install/message_module.h"

// The command groups, one file each in their subsystem's commands/ folder.
void RegisterWaitCommands(CommandTable& table);
// These declarations must stay outside the unnamed namespace below: inside it they would name
// local functions without a body instead of the ones in the commands/ folders. A new group needs
// its line here and its call in RegisterCommandGroups.
void RegisterUtilityRunCommands(CommandTable& table);
void RegisterUtilitySkipCommands(CommandTable& table);
void RegisterUtilityTimeCommands(CommandTable& table);
void RegisterUtilityStateCommands(CommandTable& table);
void RegisterThreadCommands(CommandTable& table);
void RegisterMessageCommands(CommandTable& table);
void RegisterCalcCommands(CommandTable& table);
void RegisterUtilityStringCommands(CommandTable& table);
void RegisterUtilityIniCommands(CommandTable& table);
void RegisterUtilityDataFileCommands(CommandTable& table);
void RegisterSaveCommands(CommandTable& table);
void RegisterSaveFileCommands(CommandTable& table);
void RegisterUtilityFileCommands(CommandTable& table);
void RegisterUtilitySeenCommands(CommandTable& table);
void RegisterUtilityTextureCommands(CommandTable& table);
void RegisterUtilityDialogCommands(CommandTable& table);
void RegisterUtilitySystemCommands(CommandTable& table);
void RegisterUtilityDebugCommands(CommandTable& table);
void RegisterUtilityResetCommands(CommandTable& table);
void RegisterDebugCommands(CommandTable& table);
void RegisterUtilityVmemCommands(CommandTable& table);
void RegisterUtilityTipsCommands(CommandTable& table);
void RegisterUtilityFavoriteCommands(CommandTable& table);
void RegisterUtilityPlayerNameCommands(CommandTable& table);
void RegisterActionCommands(CommandTable& table);

namespace {

// Handed as a function to AdvCommandTableInstall, which supplies the table. A group that is
// declared above but not called here still builds, yet its commands never reach the table from
// here.
void RegisterCommandGroups(CommandTable& table) {
  RegisterWaitCommands(table);
  RegisterUtilityRunCommands(table);
  RegisterUtilitySkipCommands(table);
  RegisterUtilityTimeCommands(table);
  RegisterUtilityStateCommands(table);
  RegisterThreadCommands(table);
  RegisterMessageCommands(table);
  RegisterCalcCommands(table);
  RegisterUtilityStringCommands(table);
  RegisterUtilityIniCommands(table);
  RegisterUtilityDataFileCommands(table);
  RegisterSaveCommands(table);
  RegisterSaveFileCommands(table);
  RegisterUtilityFileCommands(table);
  RegisterUtilitySeenCommands(table);
  RegisterUtilityTextureCommands(table);
  RegisterUtilityDialogCommands(table);
  RegisterUtilitySystemCommands(table);
  RegisterUtilityDebugCommands(table);
  RegisterUtilityResetCommands(table);
  RegisterDebugCommands(table);
  RegisterUtilityVmemCommands(table);
  RegisterUtilityTipsCommands(table);
  RegisterUtilityFavoriteCommands(table);
  RegisterUtilityPlayerNameCommands(table);
  RegisterActionCommands(table);
  AdvMessageCommandsRegister(table);
  AdvGraphicCommandsRegister(table);
}

// Each module sets the entries of its own table over the stand-ins, e.g.
// hooks.text.release = AdvTextRelease.
void InstallHooks(EngineHooks& hooks) {
  // The installers write into one shared table, so where two of them set the same entry, the later
  // call wins. Keep that in mind before changing the order.
  AdvGraphicHooksInstall(hooks);
  AdvActionHooksInstall(hooks);
  AdvAnimHooksInstall(hooks);
  hooks.snapshot.capture = AdvSnapshotCapture;
  hooks.snapshot.restore = AdvSnapshotRestore;
  hooks.snapshot.historyWrite = AdvHistorySnapshotWrite;
  AdvMessageHooksInstall(hooks);
  // The scheduler holds the script while a screen transition runs.
  hooks.platform.endUpdate = [] { Kuv().KuvEndUpdate(); };
  // The lambdas call Kuv() when the hook runs, not when it is installed. A table put in later by
  // KuvApiInstall is therefore followed, where a stored function pointer would still lead to the
  // old one.
  hooks.platform.effectIs = [] { return Kuv().KuvEffectIs(); };
  hooks.platform.effectEnableIs = [] { return Kuv().KuvEffectEnableIs(); };
  AdvPlayerNameHooksInstall(hooks);
}

// The snapshot's blocks: the engine's own, then each module's routines in
// its place, e.g. AdvSnapshotBlockRegister(kBlockGraphic, {AdvGraphicSave,
// AdvGraphicLoad, AdvGraphicCheck}).
void RegisterSnapshotBlocks() {
  // The reset has to precede the four registrations, which put the modules' routines in place of
  // entries in the list; run afterwards, it would undo them.
  AdvSnapshotBlocksReset();
  AdvMessageSnapshotBlocksRegister();
  AdvActionSnapshotBlocksRegister();
  AdvGraphicSnapshotBlocksRegister();
  AdvEffectSnapshotBlocksRegister();
}

}  // namespace

void AdvModulesInstall() {
  AdvCommandTableInstall(RegisterCommandGroups);
  // Clears first, so that hooks from an earlier install in the same process, as in tests, do not
  // linger beneath the new ones.
  AdvEngineHooksReset();
  InstallHooks(AdvEngineHooks());
  RegisterSnapshotBlocks();
}
