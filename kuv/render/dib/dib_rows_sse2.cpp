// The SSE2 set of the software device's rows.
#include "kuv/render/dib/dib_rows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Must come before the include, as the shared header marks its row functions with it.
#define V_ATTR __attribute__((target("sse2")))
#include "kuv/render/dib/dib_rows_simd.h"

namespace kuv {
namespace {

// Offers the operations the row template asks for, with replacements built where SSE2 lacks an
// instruction. The type sits in an unnamed namespace, so the rows made from it belong to this file
// alone.
struct Sse2 {
  using Reg = __m128i;
  static constexpr int kLanes = 4;
  V_ATTR static Reg Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  V_ATTR static void Store(void* p, Reg v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  V_ATTR static Reg Zero() { return _mm_setzero_si128(); }
  V_ATTR static Reg Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  V_ATTR static Reg Set16(uint32_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
  V_ATTR static Reg Set64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  V_ATTR static Reg And(Reg a, Reg b) { return _mm_and_si128(a, b); }
  V_ATTR static Reg Or(Reg a, Reg b) { return _mm_or_si128(a, b); }
  V_ATTR static Reg Lo8(Reg a, Reg z) { return _mm_unpacklo_epi8(a, z); }
  V_ATTR static Reg Hi8(Reg a, Reg z) { return _mm_unpackhi_epi8(a, z); }
  V_ATTR static Reg Lo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
  V_ATTR static Reg Hi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
  // Unsigned saturation leaves 0 to 255 unchanged, which is the range Srl8 gives.
  V_ATTR static Reg Pack16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
  V_ATTR static Reg Mul16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
  V_ATTR static Reg Add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  V_ATTR static Reg Sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  V_ATTR static Reg Srl8(Reg a) { return _mm_srli_epi16(a, 8); }
  V_ATTR static Reg Sll16(Reg a) { return _mm_slli_epi32(a, 16); }
  V_ATTR static Reg Add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
  V_ATTR static Reg AddSat8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
  V_ATTR static Reg Eq32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
  // SSE2 has no blend, so the two sides are masked and joined. This works bit by bit: the mask
  // lanes must be all ones or all zeros, as Eq32 makes them.
  V_ATTR static Reg Select(Reg mask, Reg a, Reg b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
  // SSE2 has no signed 32-bit minimum. With a = 7 and b = 6 the comparison sets the mask and b is
  // taken.
  V_ATTR static Reg Min32(Reg a, Reg b) { return Select(_mm_cmpgt_epi32(a, b), b, a); }
  // Each zero lane compares to all ones and gives four set bits, so 0xFFFF means that all four
  // lanes are zero.
  V_ATTR static bool AllZero(Reg a) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF; }
  V_ATTR static Reg AlphaLanes(Reg a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
  // SSE2 has no gather, so the indices go through memory; the aligned store needs the array's
  // 16-byte alignment.
  V_ATTR static Reg Gather(const uint32_t* base, Reg idx) {
    alignas(16) int32_t k[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(k), idx);
    // The arguments run from the highest lane down, hence k[3] first and pixel 0 in the lowest
    // lane.
    return _mm_set_epi32(static_cast<int>(base[k[3]]), static_cast<int>(base[k[2]]), static_cast<int>(base[k[1]]),
                         static_cast<int>(base[k[0]]));
  }
};

}  // namespace

const DibRows* DibSse2Rows() { return dibsimd::Rows<Sse2>::Table(); }

}  // namespace kuv

#else

namespace kuv {
const DibRows* DibSse2Rows() { return nullptr; }
}  // namespace kuv

#endif
