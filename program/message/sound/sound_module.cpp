/*
 * Connects the sound code to the engine: command groups go to the command table, four callbacks to
 * the engine hooks and five save blocks to the snapshot registry. No sound state is kept here.
 */
#include "program/message/sound/sound_module.h"

#include "program/engine/run/engine_hooks.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/command_table.h"
#include "program/message/sound/bgm.h"
#include "program/message/sound/se.h"
#include "program/message/sound/sound_update.h"

void RegisterBgmCommands(CommandTable& table);
void RegisterSpectrumCommands(CommandTable& table);
void RegisterSeCommands(CommandTable& table);

namespace {
// Checks a block by size alone: it holds when the cursor can skip kSize bytes, and the contents
// are not looked at.
template <size_t kSize>
bool Fits(const GameContext*, host::ByteCursor& c) {
  return c.Skip(kSize);
}
}  // namespace

void AdvSoundCommandsRegister(CommandTable& table) {
  RegisterBgmCommands(table);
  RegisterSpectrumCommands(table);
  RegisterSeCommands(table);
}

void AdvSoundHooksInstall(EngineHooks& hooks) {
  hooks.sound.update = AdvSoundUpdate;
  hooks.sound.seReleaseAll = AdvSeReleaseAll;
  hooks.sound.bgmRelease = AdvBgmRelease;
  // The hook passes only the context, so the lambda fills in the second argument.
  hooks.sound.bgmVolumeRestore = [](GameContext* ctx) { AdvBgmAutoVolumeApply(ctx, false); };
}

// The SE state is written as four blocks and read back by one routine, which
// reloads the channels once everything is in.
void AdvSoundSnapshotBlocksRegister() {
  AdvSnapshotBlockRegister(kBlockBgm, {AdvBgmSave, AdvBgmLoad, AdvBgmCheck});
  // AdvSeLoad sits on the first SE block; the three below have no loader but keep their own size
  // check.
  AdvSnapshotBlockRegister(kBlockSoundWord, {AdvSePendingPanSave, AdvSeLoad, Fits<4>});
  AdvSnapshotBlockRegister(kBlockSoundSettings, {AdvSeInfoSave, nullptr, Fits<kSeInfoBlockBytes>});
  AdvSnapshotBlockRegister(kBlockSoundSettings2, {AdvSeExtraSave, nullptr, Fits<kSeExtraBlockBytes>});
  AdvSnapshotBlockRegister(kBlockSeChannels, {AdvSeChannelsSave, nullptr, Fits<kSeChannelsBlockBytes>});
}
