// The screen effects, layer fx and the pixel effects as start-up installs
// them: their command groups, their engine hooks and their snapshot blocks.
#pragma once
#include "program/engine/run/engine_hooks.h"

class CommandTable;

// Groups 0x10 and 0x13, and the particle, hole-wind and particle-field
// commands of group 0x03.
void AdvEffectCommandsRegister(CommandTable& table);
void AdvEffectHooksInstall(EngineHooks& hooks);
// Blocks 15 and 16.
void AdvEffectSnapshotBlocksRegister();
