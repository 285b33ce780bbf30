// The debug family's entries in the platform's subsystem table.
#pragma once
#include "kuv/core/subsystems.h"

namespace kuv {

void InstallDebugSubsystems(Subsystems& s);

}  // namespace kuv
