// Every (S, D, a) byte triple of every mode against the reference formulas.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "program/compositor/blend_simd.h"
#include "program/compositor/compositor.h"
#include "tests/program/compositor/blend_reference.h"
#include "tests/program/compositor/test_util.h"

using namespace comp;

namespace {

// Sanitizer builds check every 8th weight (and 1 and 255) to keep the suite
// quick; the release build covers all 2^24 triples of every mode.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kWeightStride = 8;
#else
constexpr int kWeightStride = 1;
#endif

std::vector<int> Weights() {
  std::vector<int> out;
  for (int a = 0; a < 256; ++a)
    if (a % kWeightStride == 0 || a == 1 || a == 255) out.push_back(a);
  return out;
}

// Row r of the images holds weight Weights()[r]: the source alpha at opacity 255, so
// a == P.A, and a == 0 must leave the destination untouched. Along a row the
// 65536 (S.c, D.c) pairs are dealt out three per pixel, one to each colour
// channel, and Da runs through all bytes, so every triple is met once.
constexpr int kCols = (65536 + 2) / 3;

struct Planes {
  std::vector<int> weights = Weights();
  Image src{kCols, int(weights.size())}, base{kCols, int(weights.size())};
  Planes() {
    for (int row = 0; row < src.h; ++row) {
      const int a = weights[size_t(row)];
      for (int col = 0; col < kCols; ++col) {
        int s[3], d[3];
        for (int ch = 0; ch < 3; ++ch) {
          const int k = (3 * col + ch) & 0xFFFF;
          s[ch] = k & 255;
          d[ch] = k >> 8;
        }
        src.at(col, row) = Argb(a, s[0], s[1], s[2]);
        base.at(col, row) = Argb(col & 255, d[0], d[1], d[2]);
      }
    }
  }
};

const Planes& SharedPlanes() {
  static const Planes planes;
  return planes;
}

// Mode, and the instruction set whose kernels run (a set the processor
// lacks runs the plain loop again).
class Exhaustive : public ::testing::TestWithParam<std::tuple<int, BlendIsa>> {};

TEST_P(Exhaustive, MatchesReferenceForAllTriples) {
  const int mode = std::get<0>(GetParam());
  const BlendIsa previous = SetBlendIsa(std::get<1>(GetParam()));
  struct Restore {
    BlendIsa isa;
    ~Restore() { SetBlendIsa(isa); }
  } restore{previous};
  const Planes& planes = SharedPlanes();
  Image src = planes.src, dst = planes.base;
  BlendParams p = DefaultParams();
  p.mode = mode;
  BlendTransfer(dst.view(), src.view(), 0, 0, p);
  int failures = 0;
  for (int row = 0; row < src.h && failures < 10; ++row) {
    const int a = planes.weights[size_t(row)];
    const uint32_t* s = &src.at(0, row);
    const uint32_t* base = &planes.base.px[size_t(row) * kCols];
    const uint32_t* got = &dst.at(0, row);
    for (int col = 0; col < kCols; ++col) {
      const uint32_t want =
          a == 0 ? base[col] : ref::Pack(ref::Blend(mode, ref::Unpack(s[col]), a, ref::Unpack(base[col])));
      if (got[col] != want) {
        ADD_FAILURE() << "mode " << mode << " a=" << a << std::hex << " src " << s[col] << " dst " << base[col]
                      << " got " << got[col] << " want " << want;
        if (++failures >= 10) break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, Exhaustive,
                         ::testing::Combine(::testing::Range(0, kBlendModeCount),
                                            ::testing::Values(BlendIsa::Plain, BlendIsa::Sse2, BlendIsa::Avx2)));

}  // namespace
