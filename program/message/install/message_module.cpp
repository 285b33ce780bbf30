#include "program/message/install/message_module.h"

#include "program/engine/run/engine_hooks.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/command_table.h"
#include "program/message/sound/sound_module.h"

// Each part of the module adds its line to the function it joins, e.g.
// RegisterTextLayoutCommands(table); AdvSnapshotBlockRegister(kBlockHistory, ...).
void AdvMessageCommandsRegister(CommandTable& table) {
  AdvSoundCommandsRegister(table);
}

void AdvMessageHooksInstall(EngineHooks& hooks) {
  AdvSoundHooksInstall(hooks);
}

void AdvMessageSnapshotBlocksRegister() {
  AdvSoundSnapshotBlocksRegister();
}
