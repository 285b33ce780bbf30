// The AVX2 apply row: eight pixels a step, the tail by the plain row's rule.
#include "program/message/reveal/reveal_rows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Enables AVX2 for the marked function alone, so the rest of the program can be built for older
// processors. Calling that function on a processor without AVX2 would fault, so fetch it through
// AdvRevealRowOf or AdvRevealRow.
#define KUV_AVX2 __attribute__((target("avx2")))

namespace {

KUV_AVX2 void Avx2Row(uint32_t* row, const uint32_t* t, const uint8_t* a, int32_t n, uint32_t p, uint32_t lead,
                      bool fade) {
  // Unsigned compares as signed ones on biased values.
  const __m256i bias = _mm256_set1_epi32(int(0x80000000u));
  const __m256i pb = _mm256_set1_epi32(int(p ^ 0x80000000u));
  const __m256i lb = _mm256_set1_epi32(int(lead ^ 0x80000000u));
  const __m256i ramp = _mm256_set1_epi32(int(lead + 64));
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fadeOn = fade ? _mm256_set1_epi32(-1) : zero;
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i time = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + x));
    const __m256i tb = _mm256_xor_si256(time, bias);
    const __m256i before = _mm256_cmpgt_epi32(pb, tb);  // time < p
    // No pixel of these eight is due yet, so the row is neither read nor written.
    if (_mm256_testz_si256(before, before)) continue;
    const __m256i full = _mm256_cmpgt_epi32(lb, tb);  // time < lead
    // Loads exactly eight alpha bytes, so the read stays inside the mask row.
    const __m256i alpha = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x)));
    const __m256i some = _mm256_xor_si256(_mm256_cmpeq_epi32(alpha, zero), _mm256_set1_epi32(-1));
    // The plain row's rule as a mask: due, and either past the ramp or with an alpha other than 0.
    const __m256i write = _mm256_and_si256(before, _mm256_or_si256(full, some));
    // Outside the ramp ramp - time is no valid weight; the two blends below discard those lanes.
    const __m256i faded = _mm256_srli_epi32(_mm256_mullo_epi32(alpha, _mm256_sub_epi32(ramp, time)), 6);
    const __m256i useFaded = _mm256_andnot_si256(full, fadeOn);
    const __m256i out = _mm256_blendv_epi8(alpha, faded, useFaded);
    __m256i* to = reinterpret_cast<__m256i*>(row + x);
    const __m256i old = _mm256_loadu_si256(to);
    const __m256i fresh = _mm256_or_si256(_mm256_and_si256(old, rgb), _mm256_slli_epi32(out, 24));
    // All eight pixels are stored, the unwritten lanes with their old value.
    _mm256_storeu_si256(to, _mm256_blendv_epi8(old, fresh, write));
  }
  if (x < n) AdvRevealPlainRow()(row + x, t + x, a + x, n - x, p, lead, fade);
}

}  // namespace

RevealApplyRow AdvRevealAvx2Row() { return Avx2Row; }

#else

RevealApplyRow AdvRevealAvx2Row() { return nullptr; }

#endif
