// The millisecond clock. A test may replace it with a clock it drives itself,
// so that timed behaviour lands on known values.
#pragma once
#include <cstdint>

namespace host {

// Milliseconds since an arbitrary origin; wraps at 32 bits like the system timer.
uint32_t NowMs();

// While the test clock is on, NowMs returns its value instead.
void SetTestClock(uint32_t ms);
void AdvanceTestClock(uint32_t ms);
void ClearTestClock();
bool TestClockActive();

// While a source is set (and no test clock is on), NowMs returns its value;
// null goes back to the system clock.
void SetClockSource(uint32_t (*source)());

// Sleeps for at least ms milliseconds of real time (0 yields).
void SleepMs(uint32_t ms);

}  // namespace host
