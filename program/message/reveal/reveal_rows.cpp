/*
 * Holds the plain apply row and picks the widest row that both the build and the processor
 * support, so a caller gets a plain function pointer and needs no feature test of its own.
 */
#include "program/message/reveal/reveal_rows.h"

#include <initializer_list>

namespace {

void PlainRow(uint32_t* row, const uint32_t* t, const uint8_t* a, int32_t n, uint32_t p, uint32_t lead, bool fade) {
  for (int32_t x = 0; x < n; ++x) {
    const uint32_t time = t[x];
    if (time >= p) continue;
    uint32_t out = a[x];
    // Inside the ramp a zero alpha leaves the pixel untouched, while before lead it is written as
    // 0. With lead 36, alpha 200 at time 68 has weight 32 and becomes 100.
    if (time >= lead) {
      if (out == 0) continue;
      // lead + 64 - time is 1..64 here; (A * w * 4) >> 8 is (A * w) >> 6.
      if (fade) out = (out * (lead + 64 - time) * 4) >> 8;
    }
    row[x] = (row[x] & 0x00FFFFFFu) | (out << 24);
  }
}

bool Supported(RevealIsa isa) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  switch (isa) {
    case RevealIsa::Plain: return true;
    case RevealIsa::Sse2: return AdvRevealSse2Row() && __builtin_cpu_supports("sse2");
    case RevealIsa::Avx2: return AdvRevealAvx2Row() && __builtin_cpu_supports("avx2");
  }
  return false;
#else
  return isa == RevealIsa::Plain;
#endif
}

}  // namespace

RevealApplyRow AdvRevealPlainRow() { return PlainRow; }

RevealApplyRow AdvRevealRowOf(RevealIsa isa) {
  if (!Supported(isa)) return nullptr;
  switch (isa) {
    case RevealIsa::Avx2: return AdvRevealAvx2Row();
    case RevealIsa::Sse2: return AdvRevealSse2Row();
    default: return PlainRow;
  }
}

RevealApplyRow AdvRevealRow() {
  // Set up on the first call and kept; AVX2 is tried before SSE2.
  static const RevealApplyRow best = [] {
    for (RevealIsa isa : {RevealIsa::Avx2, RevealIsa::Sse2})
      if (RevealApplyRow r = AdvRevealRowOf(isa)) return r;
    return RevealApplyRow(PlainRow);
  }();
  return best;
}
