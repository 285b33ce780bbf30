/*
 * Connects the voice code to the engine through three separate steps: its commands go into a
 * command table, its functions go into the sound hooks as plain pointers, and its two save blocks
 * are registered with the snapshot code.
 */
#include "program/message/voice/voice_module.h"

#include "program/engine/run/engine_hooks.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/command_table.h"
#include "program/message/voice/bgv.h"
#include "program/message/voice/voice_char.h"
#include "program/message/voice/voice_slots.h"

void RegisterVoiceCommands(CommandTable& table);

void AdvVoiceCommandsRegister(CommandTable& table) { RegisterVoiceCommands(table); }

void AdvVoiceHooksInstall(EngineHooks& hooks) {
  hooks.sound.bgvChannelsInit = AdvBgvChannelsInit;
  hooks.sound.voiceRelease = AdvVoiceRelease;
  hooks.sound.voiceWaitIs = AdvVoiceWaitIs;
  hooks.sound.bgvPlayingIs = AdvBgvIsPlaying;
  hooks.sound.resetBlockClear = AdvVoiceCallsClear;
  hooks.sound.voiceRead = AdvVoiceRead;
}

void AdvVoiceSnapshotBlocksRegister() {
  // The order inside the braces is save, load, check.
  AdvSnapshotBlockRegister(kBlockVoice, {AdvAutoPanSave, AdvAutoPanLoad, AdvAutoPanCheck});
  AdvSnapshotBlockRegister(kBlockBgv, {AdvBgvSave, AdvBgvLoad, AdvBgvCheck});
}
