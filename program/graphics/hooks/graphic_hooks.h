// The graphics module's entries of the engine's hook table.
#pragma once
#include "program/engine/run/engine_hooks.h"

void AdvGraphicHooksInstall(EngineHooks& hooks);
