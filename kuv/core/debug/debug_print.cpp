// KuvDebugPrintf and KuvErrorLogPrintf: the line always reaches the trace
// sink; debug mode also shows it (debug windows and log.txt).
#include <cstdarg>
#include <cstdio>

#include "kuv/include/kuv.h"
#include "kuv/core/debug/trace.h"

namespace {
constexpr size_t kDebugBuffer = 2048;
constexpr size_t kLogBuffer = 1043;

std::string FormatInto(size_t limit, const char* format, va_list ap) {
  std::string out(limit, '\0');
  int n = std::vsnprintf(out.data(), limit, format ? format : "", ap);
  if (n < 0) n = 0;
  out.resize(static_cast<size_t>(n) < limit ? static_cast<size_t>(n) : limit - 1);
  return out;
}
}  // namespace

extern "C" int KuvDebugPrintf(int id, const char* label, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatInto(kDebugBuffer, format, ap);
  va_end(ap);
  kuv::TraceWrite(id, label ? label : "", text);
  return 1;
}

extern "C" int KuvErrorLogPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatInto(kLogBuffer, format, ap);
  va_end(ap);
  kuv::TraceWrite(kuv::kErrorLogWindow, "", text);
  return 1;
}
