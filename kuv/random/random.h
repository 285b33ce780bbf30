// The platform's random source: a linear congruential generator whose state
// is kept per thread, starting at 1 in every thread, and the table of
// pre-drawn values in the system core that scripts replay.
#pragma once
#include <cstdint>

namespace kuv {

struct SystemCore;

constexpr int32_t kRandomMax = 0x7FFF;

// The calling thread's next value, 0..kRandomMax.
int32_t RandomNext();
// Sets the calling thread's state.
void RandomSeed(uint32_t seed);

// The seed of start-up: the current time, or the decimal value of
// KUV_RANDOM_SEED when it is set (a seam for tests, which need the table
// to be the same from run to run).
uint32_t RandomStartSeed();

// Refills the core's table from the calling thread's sequence; index 0.
void RandomTableFill(SystemCore& core);

}  // namespace kuv
