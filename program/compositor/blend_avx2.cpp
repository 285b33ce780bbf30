// AVX2 row kernels. Only the functions marked KUV_AVX2 are compiled for AVX2,
// so nothing shared with baseline code (inline helpers, templates) is ever
// emitted with AVX2 instructions.
#include "program/compositor/blend_simd.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "program/compositor/blend_row.h"
#include "program/compositor/compositor.h"

// Needed on the helpers as well as the rows: the intrinsics can be inlined only into functions
// that have AVX2 enabled.
#define KUV_AVX2 __attribute__((target("avx2")))

namespace comp {
namespace {

// mul255 on 16-bit lanes holding bytes: t + (t >> 8) + 128 stays below 65536.
KUV_AVX2 inline __m256i Mul255x16(__m256i x, __m256i y) {
  // Byte products reach 65025, which fits a lane read as unsigned, hence the logical shifts. 128 x
  // 255 = 32640 becomes 32640 + 127 + 128 = 32895, and >> 8 gives 128.
  __m256i t = _mm256_mullo_epi16(x, y);
  t = _mm256_add_epi16(t, _mm256_srli_epi16(t, 8));
  t = _mm256_add_epi16(t, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(t, 8);
}

// Blends one row in three parts: plain pixels up to the alignment boundary, blocks of eight, then
// a plain tail. The vector part must give the same result as BlendRowPlain, or seams would show
// where the parts meet.
template <int Mode, bool Tint, bool SrcAlpha, bool FullOpacity>
KUV_AVX2 inline void RowLoop(uint32_t* dst, const uint32_t* src, int32_t n, const RowArgs& ra) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i rgbMask = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i c255 = _mm256_set1_epi32(255);
  const __m256i op = _mm256_set1_epi32(ra.opacity);
  // One 16-bit factor per channel in the order B, G, R, A of an unpacked pixel; 255 for alpha
  // leaves that byte unchanged.
  const __m256i tint16 =
      _mm256_set1_epi64x(static_cast<long long>((255ull << 48) | (static_cast<uint64_t>(ra.tR) << 32) |
                                                (static_cast<uint64_t>(ra.tG) << 16) | static_cast<uint64_t>(ra.tB)));
  // A plain head brings the destination to a 32-byte boundary, so no
  // store splits a cache line.
  int32_t i = static_cast<int32_t>(((32u - (reinterpret_cast<uintptr_t>(dst) & 31u)) & 31u) / 4u);
  // With dst 12 bytes past a boundary the head is 20 / 4 = 5 pixels; a shorter row is finished by
  // the head alone.
  if (i > n) i = n;
  if (i > 0) {
    const ShadeArgs shade{ra.tR, ra.tG, ra.tB, ShadeKind::Plain, 0, 255, 255};
    BlendRowPlain<Mode, Tint, SrcAlpha>(dst, src, i, ra.opacity, shade);
  }
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i a;
    if constexpr (SrcAlpha) {
      if constexpr (FullOpacity && !Tint) {
        // Opaque runs come out as the source pixels, empty runs as
        // the destination.
        if (_mm256_testc_si256(p, alphaMask)) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), p);
          continue;
        }
        // Nothing is stored for a block of zero alpha, whatever its colour bytes hold.
        if (_mm256_testz_si256(p, alphaMask)) continue;
      }
      a = _mm256_srli_epi32(p, 24);
      // The weights sit in 32-bit lanes, but their upper halves are 0 and multiply to 0, so the
      // 16-bit helper works here too.
      if constexpr (!FullOpacity) a = Mul255x16(a, op);
    } else {
      a = op;
    }
    __m256i s = p;
    if constexpr (Tint) {
      // Unpacking splits the pixels within 128-bit halves, and the pack below joins them the same
      // way, so pixel order is restored.
      const __m256i lo = Mul255x16(_mm256_unpacklo_epi8(p, zero), tint16);
      const __m256i hi = Mul255x16(_mm256_unpackhi_epi8(p, zero), tint16);
      s = _mm256_packus_epi16(lo, hi);
    }
    // Puts the weight in the alpha byte and leaves colour alone. The remaining case already
    // carries its weight there.
    if constexpr (Tint || !SrcAlpha || !FullOpacity)
      s = _mm256_or_si256(_mm256_and_si256(s, rgbMask), _mm256_slli_epi32(a, 24));
    __m256i* dp = reinterpret_cast<__m256i*>(dst + i);
    __m256i out;
    if constexpr (Mode == BLEND_MODE_COPY) {
      out = s;
      // Pixels of weight 0 keep the destination; without source alpha there is no such test, and
      // COPY overwrites even at weight 0.
      if constexpr (SrcAlpha) out = _mm256_blendv_epi8(out, _mm256_loadu_si256(dp), _mm256_cmpeq_epi32(a, zero));
    } else {
      const __m256i d = _mm256_loadu_si256(dp);
      const __m256i nw = _mm256_sub_epi32(c255, a);
      // Copies 255 - a into both halves of the lane; the 32-bit unpacks then double that, giving
      // four equal factors per pixel, one for each channel.
      const __m256i nn = _mm256_or_si256(nw, _mm256_slli_epi32(nw, 16));
      const __m256i lo = Mul255x16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(nn, nn));
      const __m256i hi = Mul255x16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(nn, nn));
      // The saturating add does the work of clamp255: 220 + 50 gives 255 instead of wrapping to
      // 14.
      out = _mm256_adds_epu8(s, _mm256_packus_epi16(lo, hi));
      // Colour bytes under a weight of 0 would otherwise still be added to the destination.
      if constexpr (SrcAlpha) out = _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi32(a, zero));
    }
    _mm256_storeu_si256(dp, out);
  }
  if (i < n) {
    const ShadeArgs shade{ra.tR, ra.tG, ra.tB, ShadeKind::Plain, 0, 255, 255};
    BlendRowPlain<Mode, Tint, SrcAlpha>(dst + i, src + i, n - i, ra.opacity, shade);
  }
}

// Tests the opacity once per row, so the pixel loop is built separately for 255 and can use its
// block shortcuts.
template <int Mode, bool Tint, bool SrcAlpha>
KUV_AVX2 void Row(uint32_t* dst, const uint32_t* src, int32_t n, const RowArgs& ra) {
  if (ra.opacity == 255)
    RowLoop<Mode, Tint, SrcAlpha, true>(dst, src, n, ra);
  else
    RowLoop<Mode, Tint, SrcAlpha, false>(dst, src, n, ra);
}

}  // namespace

// The entries are COPY, then ALPHA, each indexed by tint first and source alpha second; the order
// must match the indexing of RowKernels.
const RowKernels* Avx2RowKernels() {
  static const RowKernels k = {
      {{Row<BLEND_MODE_COPY, false, false>, Row<BLEND_MODE_COPY, false, true>},
       {Row<BLEND_MODE_COPY, true, false>, Row<BLEND_MODE_COPY, true, true>}},
      {{Row<BLEND_MODE_ALPHA, false, false>, Row<BLEND_MODE_ALPHA, false, true>},
       {Row<BLEND_MODE_ALPHA, true, false>, Row<BLEND_MODE_ALPHA, true, true>}},
      32,
  };
  return &k;
}

}  // namespace comp

#else

namespace comp {
const RowKernels* Avx2RowKernels() { return nullptr; }
}  // namespace comp

#endif
