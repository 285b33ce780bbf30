// The message window module joins the engine through these three calls, which
// start-up makes with the other modules' before the command table is built.
#pragma once

class CommandTable;
struct EngineHooks;

// Every command group of the module into the table.
void AdvMessageCommandsRegister(CommandTable& table);
// The module's functions over the stand-ins of its hook tables.
void AdvMessageHooksInstall(EngineHooks& hooks);
// The module's saved blocks into the snapshot's block table.
void AdvMessageSnapshotBlocksRegister();
