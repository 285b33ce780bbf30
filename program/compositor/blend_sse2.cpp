// SSE2 row kernels; the same arithmetic as the AVX2 ones, four pixels a step.
#include "program/compositor/blend_simd.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include "program/compositor/blend_row.h"
#include "program/compositor/compositor.h"

#define KUV_SSE2 __attribute__((target("sse2")))

namespace comp {
namespace {

// mul255 on 16-bit lanes holding bytes: t + (t >> 8) + 128 stays below 65536.
KUV_SSE2 inline __m128i Mul255x16(__m128i x, __m128i y) {
  // The product of two bytes is at most 65025, so its low 16 bits are all of it. For 255 * 255 the
  // steps give 65025, 65279 and 65407, and the shift yields 255.
  __m128i t = _mm_mullo_epi16(x, y);
  t = _mm_add_epi16(t, _mm_srli_epi16(t, 8));
  t = _mm_add_epi16(t, _mm_set1_epi16(128));
  return _mm_srli_epi16(t, 8);
}

KUV_SSE2 inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// Opacity and the flags are template arguments, so the loop holds no test for them. The caller
// must keep dst from starting 1 to 15 bytes after src, since each step loads four source pixels
// before it stores any.
template <int Mode, bool Tint, bool SrcAlpha, bool FullOpacity>
KUV_SSE2 inline void RowLoop(uint32_t* dst, const uint32_t* src, int32_t n, const RowArgs& ra) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i c255 = _mm_set1_epi32(255);
  const __m128i op = _mm_set1_epi32(ra.opacity);
  // The lanes run blue, green, red, alpha from the low end, matching a pixel whose bytes have been
  // widened by the unpacks below.
  const __m128i tint16 =
      _mm_set1_epi64x(static_cast<long long>((255ull << 48) | (static_cast<uint64_t>(ra.tR) << 32) |
                                             (static_cast<uint64_t>(ra.tG) << 16) | static_cast<uint64_t>(ra.tB)));
  // A plain head brings the destination to a 16-byte boundary, so no
  // store splits a cache line.
  int32_t i = static_cast<int32_t>(((16u - (reinterpret_cast<uintptr_t>(dst) & 15u)) & 15u) / 4u);
  // A row shorter than the head is finished by the plain loop alone. A destination address ending
  // in 4 needs (16 - 4) / 4 = 3 head pixels.
  if (i > n) i = n;
  if (i > 0) {
    const ShadeArgs shade{ra.tR, ra.tG, ra.tB, ShadeKind::Plain, 0, 255, 255};
    BlendRowPlain<Mode, Tint, SrcAlpha>(dst, src, i, ra.opacity, shade);
  }
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i a;
    if constexpr (SrcAlpha) {
      // Untinted and at full opacity, a source alpha of 255 is a weight of 255 and leaves no
      // destination share, so four such pixels can be stored as they are.
      if constexpr (FullOpacity && !Tint) {
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, alphaMask), alphaMask));
        if (opaque == 0xFFFF) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), p);
          continue;
        }
        const int empty = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, alphaMask), zero));
        if (empty == 0xFFFF) continue;
      }
      a = _mm_srli_epi32(p, 24);
      if constexpr (!FullOpacity) a = Mul255x16(a, op);
    } else {
      // This path has no test for weight 0, where the plain loop would skip the pixel. It relies
      // on BlendTransfer returning early for opacity 0.
      a = op;
    }
    __m128i s = p;
    if constexpr (Tint) {
      const __m128i lo = Mul255x16(_mm_unpacklo_epi8(p, zero), tint16);
      const __m128i hi = Mul255x16(_mm_unpackhi_epi8(p, zero), tint16);
      s = _mm_packus_epi16(lo, hi);
    }
    // Puts the weight in the alpha byte. In the one case left out, the source alpha already is the
    // weight.
    if constexpr (Tint || !SrcAlpha || !FullOpacity) s = _mm_or_si128(_mm_and_si128(s, rgbMask), _mm_slli_epi32(a, 24));
    __m128i* dp = reinterpret_cast<__m128i*>(dst + i);
    __m128i out;
    if constexpr (Mode == BLEND_MODE_COPY) {
      out = s;
      if constexpr (SrcAlpha) out = Select(_mm_cmpeq_epi32(a, zero), _mm_loadu_si128(dp), out);
    } else {
      const __m128i d = _mm_loadu_si128(dp);
      // The destination's share is 255 - a, copied into both halves of the lane and then doubled
      // by the unpacks to cover four channels.
      const __m128i nw = _mm_sub_epi32(c255, a);
      const __m128i nn = _mm_or_si128(nw, _mm_slli_epi32(nw, 16));
      const __m128i lo = Mul255x16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(nn, nn));
      const __m128i hi = Mul255x16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(nn, nn));
      // The source colour is added in full, not scaled by a. With s = 200, d = 100 and a = 128 the
      // share is 50 and the sum 250; larger sums stop at 255.
      out = _mm_adds_epu8(s, _mm_packus_epi16(lo, hi));
      // A pixel of weight 0 may still have colour bytes, which the sum above would have added to
      // the destination.
      if constexpr (SrcAlpha) out = Select(_mm_cmpeq_epi32(a, zero), d, out);
    }
    _mm_storeu_si128(dp, out);
  }
  if (i < n) {
    const ShadeArgs shade{ra.tR, ra.tG, ra.tB, ShadeKind::Plain, 0, 255, 255};
    BlendRowPlain<Mode, Tint, SrcAlpha>(dst + i, src + i, n - i, ra.opacity, shade);
  }
}

template <int Mode, bool Tint, bool SrcAlpha>
KUV_SSE2 void Row(uint32_t* dst, const uint32_t* src, int32_t n, const RowArgs& ra) {
  // Tested once a row, so that the full-opacity loop can drop a multiplication per step.
  if (ra.opacity == 255)
    RowLoop<Mode, Tint, SrcAlpha, true>(dst, src, n, ra);
  else
    RowLoop<Mode, Tint, SrcAlpha, false>(dst, src, n, ra);
}

}  // namespace

// The entries are positional and must follow the [tint][source alpha] order that AxisWorker
// indexes. The 16 is the size of one load, and the static table stays valid for the whole run.
const RowKernels* Sse2RowKernels() {
  static const RowKernels k = {
      {{Row<BLEND_MODE_COPY, false, false>, Row<BLEND_MODE_COPY, false, true>},
       {Row<BLEND_MODE_COPY, true, false>, Row<BLEND_MODE_COPY, true, true>}},
      {{Row<BLEND_MODE_ALPHA, false, false>, Row<BLEND_MODE_ALPHA, false, true>},
       {Row<BLEND_MODE_ALPHA, true, false>, Row<BLEND_MODE_ALPHA, true, true>}},
      16,
  };
  return &k;
}

}  // namespace comp

#else

namespace comp {
const RowKernels* Sse2RowKernels() { return nullptr; }
}  // namespace comp

#endif
