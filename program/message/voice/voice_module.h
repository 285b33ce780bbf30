// The voice part of the message module: command group 0x0D, its engine
// hooks and its snapshot blocks (auto-pan 22, background voices 23).
#pragma once

class CommandTable;
struct EngineHooks;

void AdvVoiceCommandsRegister(CommandTable& table);
void AdvVoiceHooksInstall(EngineHooks& hooks);
void AdvVoiceSnapshotBlocksRegister();
