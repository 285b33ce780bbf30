/*
 * Reads seconds and nanoseconds from the replaceable source or the realtime clock, then splits
 * them in the local time zone.
 */
#include "host/local_time.h"

#include <time.h>

namespace host {

namespace {
void (*g_source)(int64_t*, int64_t*) = nullptr;
}  // namespace

LocalTime LocalTimeNow() {
  int64_t seconds = 0, nanoseconds = 0;
  if (g_source) {
    g_source(&seconds, &nanoseconds);
  } else {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    seconds = t.tv_sec;
    nanoseconds = t.tv_nsec;
  }
  const time_t when = time_t(seconds);
  tm local{};
  localtime_r(&when, &local);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                   local.tm_hour,       local.tm_min,     local.tm_sec,  int32_t(nanoseconds / 1000000)};
}

void SetRealtimeSource(void (*now)(int64_t*, int64_t*)) { g_source = now; }

}  // namespace host
