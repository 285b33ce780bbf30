// The cursor image (a 32-bit TGA) loaded from the search folder.
#include <cstdint>

#include "fuzz/support/kuv_support.h"
#include "kuv/core/debug/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (fuzz::SearchScratchFolder(), true);
  (void)ready;
  fuzz::Write("CURSOR.TGA", fuzz::View(data, size));
  KuvSetCursor("CURSOR.TGA", 0, size > 0 ? data[0] : 0, 3);
  // The request is dropped again, so nothing stays from one input to the next.
  KuvDeleteCursor();
  kuv::TraceClear();
  return 0;
}
