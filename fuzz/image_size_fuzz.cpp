// The header-only size reader over arbitrary leading bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kuv/image/image.h"
#include "kuv/core/debug/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuv::ImageGeometry g;
  std::string base;
  kuv::ImageReadGeometry(data, size, &g, &base);
  kuv::QimReadGeometry(data, size, &g);
  // Trace lines are dropped, so that nothing stays from one input to the next.
  kuv::TraceClear();
  return 0;
}
