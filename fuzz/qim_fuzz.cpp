// QIM base and delta images over arbitrary bytes: decoding may fail but
// never reads or writes past a buffer. Deltas are applied to a fixed base.
// Pictures above 16 MiB are skipped: a tiny file may rightly describe a
// large, mostly empty picture, and zeroing it says nothing about bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kuv/image/qim.h"
#include "kuv/core/debug/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuv::QimHeader h;
  if (kuv::QimReadHeader(data, size, &h) && uint64_t{h.width} * h.height * 4 <= (uint64_t{16} << 20)) {
    kuv::ImageRecord record;
    kuv::QimDecodeToRecord(data, size, &record);
  }
  if (kuv::QimIsDelta(data, size)) {
    std::vector<uint32_t> base(64 * 48, 0x80808080u);
    kuv::QimApplyDelta(data, size, [&](std::string_view, kuv::PixelView* v) {
      *v = kuv::PixelView{base.data(), 64, 48, 64};
      return true;
    });
  }
  // Trace lines are dropped, so that nothing stays from one input to the next.
  kuv::TraceClear();
  return 0;
}
