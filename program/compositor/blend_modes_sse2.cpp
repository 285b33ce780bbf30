// SSE2 rows of the blend modes other than COPY and ALPHA (blend_modes_simd.h).
#include "program/compositor/blend_simd.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

// Defined before the include below, because the templates in that header expand it on their
// functions. The operations and the kernels then carry the same target, which lets the compiler
// inline the one into the other.
#define V_ATTR __attribute__((target("sse2")))
#include "program/compositor/blend_modes_simd.h"

namespace comp {
namespace {

struct Sse2 {
  using Reg = __m128i;
  // This also sets the alignment head and hazardBytes in Kernels, both 4 * L = 16 bytes here.
  static constexpr int kLanes = 4;
  V_ATTR static Reg Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  V_ATTR static Reg Zero() { return _mm_setzero_si128(); }
  V_ATTR static Reg Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  V_ATTR static Reg Set16(uint32_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
  V_ATTR static Reg Set64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  V_ATTR static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
  V_ATTR static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
  V_ATTR static Reg AndNot(Reg a, Reg b) { return _mm_andnot_si128(a, b); }
  V_ATTR static Reg Max16(Reg a, Reg b) { return _mm_max_epi16(a, b); }
  V_ATTR static Reg Xor(Reg a, Reg b) { return _mm_xor_si128(a, b); }
  // With z zero this widens the bytes of the first two pixels to 16-bit lanes, giving Mul255 room
  // for its products.
  V_ATTR static Reg Lo8(Reg a, Reg z) { return _mm_unpacklo_epi8(a, z); }
  V_ATTR static Reg Hi8(Reg a, Reg z) { return _mm_unpackhi_epi8(a, z); }
  V_ATTR static Reg Lo16(Reg a, Reg z) { return _mm_unpacklo_epi16(a, z); }
  V_ATTR static Reg Hi16(Reg a, Reg z) { return _mm_unpackhi_epi16(a, z); }
  // Given the same register twice it doubles each 32-bit lane, so a weight held in both 16-bit
  // halves reaches all four channels of its pixel.
  V_ATTR static Reg Lo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
  V_ATTR static Reg Hi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
  // The first operand fills the low eight bytes, so the Lo8 half must come first to keep the pixel
  // order.
  V_ATTR static Reg Pack16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  V_ATTR static Reg Packs32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
  V_ATTR static Reg Mul16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  // Sums neighbouring products, as Luma needs: blue and red with 29 and 77, then green with 150
  // and alpha with 0. White gives 27030 + 38250 = 65280, which shifts down to 255.
  V_ATTR static Reg Madd16(Reg a, Reg b) { return _mm_madd_epi16(a, b); }
  V_ATTR static Reg Add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  V_ATTR static Reg Sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  V_ATTR static Reg Add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
  V_ATTR static Reg Sub32(Reg a, Reg b) { return _mm_sub_epi32(a, b); }
  V_ATTR static Reg Srl16_8(Reg a) { return _mm_srli_epi16(a, 8); }
  V_ATTR static Reg Sll16_8(Reg a) { return _mm_slli_epi16(a, 8); }
  V_ATTR static Reg Srl32_8(Reg a) { return _mm_srli_epi32(a, 8); }
  V_ATTR static Reg Srl32_24(Reg a) { return _mm_srli_epi32(a, 24); }
  V_ATTR static Reg Sll32_16(Reg a) { return _mm_slli_epi32(a, 16); }
  V_ATTR static Reg Sll32_24(Reg a) { return _mm_slli_epi32(a, 24); }
  V_ATTR static Reg AddSatU8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
  V_ATTR static Reg SubSatU8(Reg a, Reg b) { return _mm_subs_epu8(a, b); }
  V_ATTR static Reg MaxU8(Reg a, Reg b) { return _mm_max_epu8(a, b); }
  V_ATTR static Reg MinU8(Reg a, Reg b) { return _mm_min_epu8(a, b); }
  V_ATTR static Reg Min16(Reg a, Reg b) { return _mm_min_epi16(a, b); }
  V_ATTR static Reg Eq16(Reg a, Reg b) { return _mm_cmpeq_epi16(a, b); }
  // The comparison is signed, which suits OVERLAY because 128 and the widened bytes are all
  // non-negative.
  V_ATTR static Reg Gt16(Reg a, Reg b) { return _mm_cmpgt_epi16(a, b); }
  V_ATTR static Reg Eq32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
  V_ATTR static Reg Gt32(Reg a, Reg b) { return _mm_cmpgt_epi32(a, b); }
  // Works bit by bit, so each mask lane must be all ones or all zeros, as the comparisons produce.
  V_ATTR static Reg Select(Reg mask, Reg a, Reg b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
  // Converts the values, then merely relabels the bits as integers so that one register type
  // serves both kinds of lane.
  V_ATTR static Reg CvtF(Reg a) { return _mm_castps_si128(_mm_cvtepi32_ps(a)); }
  V_ATTR static Reg DivF(Reg a, Reg b) { return _mm_castps_si128(_mm_div_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b))); }
  V_ATTR static Reg SetF(float v) { return _mm_castps_si128(_mm_set1_ps(v)); }
  // The operand order matters: with the limit first, the NaN of 0 / 0 would pass through to CvtI.
  V_ATTR static Reg MinF(Reg a, Reg b) { return _mm_castps_si128(_mm_min_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b))); }
  V_ATTR static Reg Srl32_16(Reg a) { return _mm_srli_epi32(a, 16); }
  V_ATTR static Reg Sll32_8(Reg a) { return _mm_slli_epi32(a, 8); }
  // Truncates whatever the rounding mode. Dodging D = 10 with S = 200 gives 2560 / 55 = 46.5,
  // which must become 46 and not 47.
  V_ATTR static Reg CvtI(Reg a) { return _mm_cvttps_epi32(_mm_castsi128_ps(a)); }
  V_ATTR static void Store(void* p, Reg v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  // A zero lane sets four mask bits, so 0xFFFF means that all four lanes are zero.
  V_ATTR static bool AllZero(Reg a) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF; }
};

}  // namespace

const ModeRowKernels* Sse2ModeKernels() { return modesimd::Kernels<Sse2>::Table(); }

}  // namespace comp

#else

namespace comp {
// Keeps the symbol defined on other processors, with null meaning that the set is not built.
const ModeRowKernels* Sse2ModeKernels() { return nullptr; }
}  // namespace comp

#endif
