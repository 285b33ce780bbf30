// The AVX2 set of the software device's rows.
#include "kuv/render/dib/dib_rows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Must be defined before the include below, since the shared header puts it on its row functions.
// The attribute lets just the functions that carry it use AVX2 instructions.
#define V_ATTR __attribute__((target("avx2")))
#include "kuv/render/dib/dib_rows_simd.h"

namespace kuv {
namespace {

// The byte and 32-bit unpacks, the pack and the word shuffles work within each 128-bit half. Lo8
// thus widens pixels 0, 1, 4, 5 and Hi8 pixels 2, 3, 6, 7, and Pack16 of the two restores the
// order 0 to 7. A replacement that crosses the halves would mix up the pixels.
struct Avx2 {
  using Reg = __m256i;
  static constexpr int kLanes = 8;
  V_ATTR static Reg Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  V_ATTR static void Store(void* p, Reg v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  V_ATTR static Reg Zero() { return _mm256_setzero_si256(); }
  V_ATTR static Reg Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  V_ATTR static Reg Set16(uint32_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  V_ATTR static Reg Set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  V_ATTR static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  V_ATTR static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  V_ATTR static Reg Lo8(Reg a, Reg z) { return _mm256_unpacklo_epi8(a, z); }
  V_ATTR static Reg Hi8(Reg a, Reg z) { return _mm256_unpackhi_epi8(a, z); }
  V_ATTR static Reg Lo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
  V_ATTR static Reg Hi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
  V_ATTR static Reg Pack16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  V_ATTR static Reg Mul16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  V_ATTR static Reg Add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  V_ATTR static Reg Sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  V_ATTR static Reg Srl8(Reg a) { return _mm256_srli_epi16(a, 8); }
  V_ATTR static Reg Sll16(Reg a) { return _mm256_slli_epi32(a, 16); }
  V_ATTR static Reg Add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
  V_ATTR static Reg AddSat8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
  V_ATTR static Reg Eq32(Reg a, Reg b) { return _mm256_cmpeq_epi32(a, b); }
  // The intrinsic takes its second operand where the mask is set, so b goes first to give a under
  // the mask.
  V_ATTR static Reg Select(Reg mask, Reg a, Reg b) { return _mm256_blendv_epi8(b, a, mask); }
  V_ATTR static Reg Min32(Reg a, Reg b) { return _mm256_min_epi32(a, b); }
  V_ATTR static bool AllZero(Reg a) { return _mm256_testz_si256(a, a); }
  // 0xFF picks word 3 of each four, so a pixel's B G R A becomes A A A A.
  V_ATTR static Reg AlphaLanes(Reg a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
  // All eight lanes are read, so each index must lie within the row; the scale of 4 turns indices
  // into byte offsets.
  V_ATTR static Reg Gather(const uint32_t* base, Reg idx) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), idx, 4);
  }
};
}  // namespace

const DibRows* DibAvx2Rows() { return dibsimd::Rows<Avx2>::Table(); }

}  // namespace kuv

#else

namespace kuv {
// Keeps the symbol defined on other architectures.
const DibRows* DibAvx2Rows() { return nullptr; }
}  // namespace kuv

#endif
