/*
 * Formats once into a 512-byte stack buffer, and a second time straight into the string only if
 * the text did not fit.
 */
#include "host/format.h"

#include <cstdio>

namespace host {

std::string FormatV(const char* format, va_list ap) {
  va_list again;
  // The first vsnprintf uses up ap, so the second pass needs its own copy.
  va_copy(again, ap);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format ? format : "", ap);
  std::string out;
  if (n > 0 && static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

std::string Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string out = FormatV(format, ap);
  va_end(ap);
  return out;
}

}  // namespace host
