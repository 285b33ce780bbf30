// The graphics module's entries of the engine's hook table and its command
// groups.
#pragma once
#include "program/engine/run/engine_hooks.h"

class CommandTable;

void AdvGraphicHooksInstall(EngineHooks& hooks);
// Groups 0x03 (images, transforms, queries) and 0x16 (run).
void AdvGraphicCommandsRegister(CommandTable& table);
