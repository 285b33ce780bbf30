// AVX2 rows of the blend modes other than COPY and ALPHA (blend_modes_simd.h).
#include "program/compositor/blend_simd.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Must be defined before the include below, so that the header sees it.
#define V_ATTR __attribute__((target("avx2")))
#include "program/compositor/blend_modes_simd.h"

namespace comp {
namespace {

// The AVX2 operation set given to modesimd::Kernels as a template argument. One register type
// carries bytes, 16-bit and 32-bit integers and floats alike, so the caller must track what a Reg
// holds; the F operations merely reinterpret its bits.
struct Avx2 {
  using Reg = __m256i;
  // Number of 32-bit pixels in one Reg.
  static constexpr int kLanes = 8;
  V_ATTR static Reg Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  V_ATTR static Reg Zero() { return _mm256_setzero_si256(); }
  V_ATTR static Reg Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  // Keeps the low 16 bits, so values up to 65535 pass as bit patterns.
  V_ATTR static Reg Set16(uint32_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  V_ATTR static Reg Set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  V_ATTR static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  V_ATTR static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  // Inverts the first operand: (~a) & b.
  V_ATTR static Reg AndNot(Reg a, Reg b) { return _mm256_andnot_si256(a, b); }
  V_ATTR static Reg Max16(Reg a, Reg b) { return _mm256_max_epi16(a, b); }
  V_ATTR static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
  // With z zero this widens bytes to 16 bits, within each 128-bit half: pixels 0, 1, 4, 5 here and
  // 2, 3, 6, 7 from Hi8. Pack16 of the two restores the order.
  V_ATTR static Reg Lo8(Reg a, Reg z) { return _mm256_unpacklo_epi8(a, z); }
  V_ATTR static Reg Hi8(Reg a, Reg z) { return _mm256_unpackhi_epi8(a, z); }
  V_ATTR static Reg Lo16(Reg a, Reg z) { return _mm256_unpacklo_epi16(a, z); }
  V_ATTR static Reg Hi16(Reg a, Reg z) { return _mm256_unpackhi_epi16(a, z); }
  V_ATTR static Reg Lo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
  V_ATTR static Reg Hi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
  // Reads signed lanes and saturates to a byte: -5 gives 0, 300 gives 255, but 40000 reads as
  // negative and gives 0.
  V_ATTR static Reg Pack16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  // Saturates to signed 16 bits, so 40000 becomes 32767.
  V_ATTR static Reg Packs32(Reg a, Reg b) { return _mm256_packs_epi32(a, b); }
  // Keeps the low half of the product; a byte product up to 65025 survives if later read as
  // unsigned.
  V_ATTR static Reg Mul16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  // Multiplies signed 16-bit pairs and adds neighbours into 32 bits: (3, 4) with (5, 6) gives 15 +
  // 24 = 39.
  V_ATTR static Reg Madd16(Reg a, Reg b) { return _mm256_madd_epi16(a, b); }
  V_ATTR static Reg Add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  V_ATTR static Reg Sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  V_ATTR static Reg Add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
  V_ATTR static Reg Sub32(Reg a, Reg b) { return _mm256_sub_epi32(a, b); }
  V_ATTR static Reg Srl16_8(Reg a) { return _mm256_srli_epi16(a, 8); }
  V_ATTR static Reg Sll16_8(Reg a) { return _mm256_slli_epi16(a, 8); }
  V_ATTR static Reg Srl32_8(Reg a) { return _mm256_srli_epi32(a, 8); }
  V_ATTR static Reg Srl32_24(Reg a) { return _mm256_srli_epi32(a, 24); }
  V_ATTR static Reg Sll32_16(Reg a) { return _mm256_slli_epi32(a, 16); }
  V_ATTR static Reg Sll32_24(Reg a) { return _mm256_slli_epi32(a, 24); }
  V_ATTR static Reg AddSatU8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
  V_ATTR static Reg SubSatU8(Reg a, Reg b) { return _mm256_subs_epu8(a, b); }
  V_ATTR static Reg MaxU8(Reg a, Reg b) { return _mm256_max_epu8(a, b); }
  V_ATTR static Reg MinU8(Reg a, Reg b) { return _mm256_min_epu8(a, b); }
  V_ATTR static Reg Min16(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
  V_ATTR static Reg Eq16(Reg a, Reg b) { return _mm256_cmpeq_epi16(a, b); }
  // Signed comparison: a lane holding 65025 counts as -511.
  V_ATTR static Reg Gt16(Reg a, Reg b) { return _mm256_cmpgt_epi16(a, b); }
  V_ATTR static Reg Eq32(Reg a, Reg b) { return _mm256_cmpeq_epi32(a, b); }
  V_ATTR static Reg Gt32(Reg a, Reg b) { return _mm256_cmpgt_epi32(a, b); }
  // Takes a where the mask is set, hence the swapped operands. The top bit of each mask byte
  // decides, so masks should be whole lanes of ones or zeros, as the comparisons give.
  V_ATTR static Reg Select(Reg mask, Reg a, Reg b) { return _mm256_blendv_epi8(b, a, mask); }
  V_ATTR static Reg CvtF(Reg a) { return _mm256_castps_si256(_mm256_cvtepi32_ps(a)); }
  // A zero divisor gives infinity, or NaN for 0 / 0, and no integer-style trap under the default
  // floating-point settings.
  V_ATTR static Reg DivF(Reg a, Reg b) { return _mm256_castps_si256(_mm256_div_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b))); }
  V_ATTR static Reg SetF(float v) { return _mm256_castps_si256(_mm256_set1_ps(v)); }
  // If either operand is NaN the result is b, so operand order matters after a division.
  V_ATTR static Reg MinF(Reg a, Reg b) { return _mm256_castps_si256(_mm256_min_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b))); }
  V_ATTR static Reg Srl32_16(Reg a) { return _mm256_srli_epi32(a, 16); }
  V_ATTR static Reg Sll32_8(Reg a) { return _mm256_slli_epi32(a, 8); }
  // Truncates toward zero; values outside int32 become 0x80000000, so large quotients need
  // limiting first.
  V_ATTR static Reg CvtI(Reg a) { return _mm256_cvttps_epi32(_mm256_castsi256_ps(a)); }
  V_ATTR static void Store(void* p, Reg v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  // Tests the whole register at once, which lets a caller branch on a block.
  V_ATTR static bool AllZero(Reg a) { return _mm256_testz_si256(a, a); }
};

}  // namespace

const ModeRowKernels* Avx2ModeKernels() { return modesimd::Kernels<Avx2>::Table(); }

}  // namespace comp

#else

namespace comp {
const ModeRowKernels* Avx2ModeKernels() { return nullptr; }
}  // namespace comp

#endif
