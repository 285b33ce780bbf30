#include "program/message/install/message_module.h"

#include "program/engine/run/engine_hooks.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/command_table.h"

// Each part of the module adds its line to the function it joins, e.g.
// RegisterTextLayoutCommands(table); AdvSnapshotBlockRegister(kBlockHistory, ...).
void AdvMessageCommandsRegister(CommandTable& table) { (void)table; }

void AdvMessageHooksInstall(EngineHooks& hooks) { (void)hooks; }

void AdvMessageSnapshotBlocksRegister() {}
