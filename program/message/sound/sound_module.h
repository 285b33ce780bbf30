// The sound part of the message module: its command groups (0x04 BGM and
// spectrum, 0x05 SE), its engine hooks and its snapshot blocks (BGM 17, SE
// 18-21).
#pragma once

class CommandTable;
struct EngineHooks;

void AdvSoundCommandsRegister(CommandTable& table);
void AdvSoundHooksInstall(EngineHooks& hooks);
void AdvSoundSnapshotBlocksRegister();
