// The SSE2 apply row: four pixels a step, the tail by the plain row's rule.
#include "program/message/reveal/reveal_rows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

// Per-function target, as 32-bit x86 builds may not have SSE2 enabled by default.
#define KUV_SSE2 __attribute__((target("sse2")))

namespace {

// Stands in for the blend instruction SSE2 lacks. Every lane of mask must be all ones or all
// zeros, or bits of both inputs would mix.
KUV_SSE2 inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

KUV_SSE2 void Sse2Row(uint32_t* row, const uint32_t* t, const uint8_t* a, int32_t n, uint32_t p, uint32_t lead,
                      bool fade) {
  const __m128i bias = _mm_set1_epi32(int(0x80000000u));
  const __m128i pb = _mm_set1_epi32(int(p ^ 0x80000000u));
  const __m128i lb = _mm_set1_epi32(int(lead ^ 0x80000000u));
  const __m128i ramp = _mm_set1_epi32(int(lead + 64));
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi32(-1);
  const __m128i fadeOn = fade ? ones : zero;
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i time = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + x));
    const __m128i tb = _mm_xor_si128(time, bias);
    const __m128i before = _mm_cmpgt_epi32(pb, tb);
    // None of the four pixels is due, so the sprite is not touched.
    if (_mm_movemask_epi8(before) == 0) continue;
    const __m128i full = _mm_cmpgt_epi32(lb, tb);
    int32_t four;
    // Copies exactly four bytes, which needs no alignment and does not read past the end of the
    // alpha row.
    __builtin_memcpy(&four, a + x, 4);
    // Interleaving with zero twice widens the four bytes to four 32-bit lanes.
    const __m128i alpha = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
    const __m128i some = _mm_xor_si128(_mm_cmpeq_epi32(alpha, zero), ones);
    // Due pixels are written unless they lie in the ramp with alpha 0, as in the plain row.
    const __m128i write = _mm_and_si128(before, _mm_or_si128(full, some));
    // alpha < 256 leaves each lane's high half 0, so madd gives alpha times
    // the low half of the ramp weight (1..64 where it is used).
    const __m128i faded = _mm_srli_epi32(_mm_madd_epi16(alpha, _mm_sub_epi32(ramp, time)), 6);
    // The faded value is taken just inside the ramp and with fade on; other lanes keep the full
    // alpha, so a meaningless weight there does no harm.
    const __m128i out = Select(_mm_andnot_si128(full, fadeOn), faded, alpha);
    __m128i* to = reinterpret_cast<__m128i*>(row + x);
    const __m128i old = _mm_loadu_si128(to);
    const __m128i fresh = _mm_or_si128(_mm_and_si128(old, rgb), _mm_slli_epi32(out, 24));
    _mm_storeu_si128(to, Select(write, fresh, old));
  }
  // One to three pixels can remain, and the plain row finishes them.
  if (x < n) AdvRevealPlainRow()(row + x, t + x, a + x, n - x, p, lead, fade);
}

}  // namespace

RevealApplyRow AdvRevealSse2Row() { return Sse2Row; }

#else

RevealApplyRow AdvRevealSse2Row() { return nullptr; }

#endif
