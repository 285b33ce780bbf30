// The local calendar time (the system clock in the local time zone).
#pragma once
#include <cstdint>

namespace host {

struct LocalTime {
  int32_t year, month, day;  // month 1-12, day 1-31
  int32_t weekday;           // 0 Sunday
  int32_t hour, minute, second, milliseconds;
};

LocalTime LocalTimeNow();

// Tests: the realtime clock (seconds and nanoseconds since the epoch) comes
// from this while set; null goes back to CLOCK_REALTIME.
void SetRealtimeSource(void (*now)(int64_t* seconds, int64_t* nanoseconds));

}  // namespace host
