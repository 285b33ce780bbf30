// State of the engine-state commands that outlives resets and loads.
#pragma once
#include <cstdint>

// The favourite module's integer memory and the capacity word that it
// compares against when a favourite is added (0 at start).
constexpr int32_t kFavoriteMemorySize = 4096;
int32_t* AdvFavoriteMemory();
int32_t& AdvFavoriteCapacity();

// The flag of set_flag_b / get_flag_b (0 at start, not saved).
int32_t& AdvFlagB();
