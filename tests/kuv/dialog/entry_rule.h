// The text entry's rule as the game keeps it, for the dialog's tests: a
// double-byte character counts 2, CR 0, any other byte 1; OK only for 1 up
// to the maximum (user points at it).
#pragma once
#include <cstdint>
#include <cstdio>

inline int EntryRule(void* user, const char* text, char* counter, uint32_t size) {
  const int maximum = *static_cast<int*>(user);
  int count = 0;
  for (const char* p = text; *p; ++p) {
    if (uint8_t(*p) & 0x80) {
      count += 2;
      if (p[1]) ++p;
    } else if (*p != '\r') {
      ++count;
    }
  }
  if (count > maximum)
    std::snprintf(counter, size, "%d/%d(over %d)", count, maximum, count - maximum);
  else
    std::snprintf(counter, size, "%d/%d", count, maximum);
  return count > 0 && count <= maximum;
}
