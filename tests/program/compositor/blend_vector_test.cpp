// The vector kernels against the plain loop, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/compositor/blend_simd.h"
#include "program/compositor/compositor.h"
#include "tests/program/compositor/test_util.h"

using namespace comp;

namespace {

// Selects an instruction set for the enclosing block and puts the previous one back at its end,
// also when a failed ASSERT returns early, so later tests don't inherit the choice.
class IsaScope {
 public:
  explicit IsaScope(BlendIsa isa) : previous_(SetBlendIsa(isa)) {}
  ~IsaScope() { SetBlendIsa(previous_); }

 private:
  BlendIsa previous_;
};

// Unsupported sets are left out because they would run the plain loop and compare it with itself.
std::vector<BlendIsa> VectorIsas() {
  std::vector<BlendIsa> out;
  for (BlendIsa isa : {BlendIsa::Sse2, BlendIsa::Avx2})
    if (BlendIsaSupported(isa)) out.push_back(isa);
  return out;
}

struct Settings {
  int mode;
  uint32_t tint;
  int srcAlpha;
  int opacity;
};

std::vector<Settings> AllSettings() {
  std::vector<Settings> out;
  // Each mode gets 3 tints, 2 alpha settings and 4 opacities, 24 settings in all.
  for (int mode = 0; mode < kBlendModeCount; ++mode)
    for (uint32_t tint : {0xFFFFFFu, 0x80C0FFu, 0x123456u})
      for (int srcAlpha = 0; srcAlpha < 2; ++srcAlpha)
        for (int opacity : {255, 254, 128, 1}) out.push_back({mode, tint, srcAlpha, opacity});
  return out;
}

std::string Name(const Settings& s, BlendIsa isa) {
  // The tint prints in decimal: 0x80C0FF appears as 8438015.
  return "isa " + std::to_string(int(isa)) + " mode " + std::to_string(s.mode) + " tint " + std::to_string(s.tint) +
         " srcAlpha " + std::to_string(s.srcAlpha) + " opacity " + std::to_string(s.opacity);
}

BlendParams ParamsFor(const Settings& s) {
  BlendParams p = DefaultParams();
  p.mode = s.mode;
  p.tint = s.tint;
  p.useSourceAlpha = uint8_t(s.srcAlpha);
  p.opacity = uint8_t(s.opacity);
  return p;
}

TEST(VectorKernels, MatchPlainOnRandomImages) {
  const auto isas = VectorIsas();
  if (isas.empty()) GTEST_SKIP() << "no vector kernels on this processor";
  // The fixed seed makes a failure repeatable.
  Rng rng(42);
  // Odd widths and offsets exercise the scalar tails and unaligned rows.
  struct Geometry {
    // Width 7 is less than the 8 pixels of an AVX2 register. Width 100 exceeds the source's 77
    // columns, and dstX = -3 drops three more, leaving 74.
    int srcX, srcY, w, h, dstX, dstY;
  } geometries[] = {{0, 0, 0, 0, 0, 0}, {3, 1, 37, 5, 5, 2}, {1, 0, 7, 3, 0, 9}, {0, 0, 100, 1, -3, 4}};
  Image src(77, 13), base(81, 15);
  for (auto& v : src.px) v = rng.pixel();
  for (auto& v : base.px) v = rng.pixel();
  for (const Settings& s : AllSettings()) {
    for (const Geometry& g : geometries) {
      BlendParams p = ParamsFor(s);
      p.srcX = g.srcX;
      p.srcY = g.srcY;
      p.srcWidth = g.w;
      p.srcHeight = g.h;
      Image want = base;
      {
        // The inner block ends the plain selection before the vector sets are tried.
        IsaScope plain(BlendIsa::Plain);
        BlendTransfer(want.view(), src.view(), g.dstX, g.dstY, p);
      }
      for (BlendIsa isa : isas) {
        IsaScope scope(isa);
        Image got = base;
        BlendTransfer(got.view(), src.view(), g.dstX, g.dstY, p);
        ASSERT_EQ(got.px, want.px) << Name(s, isa);
      }
    }
  }
}

TEST(VectorKernels, MatchPlainOnOverlappingSameImage) {
  const auto isas = VectorIsas();
  if (isas.empty()) GTEST_SKIP() << "no vector kernels on this processor";
  Rng rng(7);
  Image base(45, 6);
  for (auto& v : base.px) v = rng.pixel();
  for (const Settings& s : AllSettings()) {
    for (int dy = -1; dy <= 1; ++dy) {
      // In one row with dx = 1 the plain loop reads the pixel it has just written, which a kernel
      // loading several pixels at once would miss. Shifts up to 17 go past two 8-pixel registers
      // both ways, and the outer ones are also clipped: 9 - 17 = -8.
      for (int dx = -17; dx <= 17; ++dx) {
        BlendParams p = ParamsFor(s);
        p.srcX = 9;
        p.srcY = 1;
        p.srcWidth = 27;
        p.srcHeight = 4;
        Image want = base;
        {
          IsaScope plain(BlendIsa::Plain);
          BlendTransfer(want.view(), want.view(), 9 + dx, 1 + dy, p);
        }
        for (BlendIsa isa : isas) {
          IsaScope scope(isa);
          // A fresh copy is needed each time because the call overwrites its own source.
          Image got = base;
          BlendTransfer(got.view(), got.view(), 9 + dx, 1 + dy, p);
          ASSERT_EQ(got.px, want.px) << Name(s, isa) << " shift " << dx << "," << dy;
        }
      }
    }
  }
}

TEST(VectorKernels, UnsupportedChoiceFallsBackToPlain) {
  IsaScope scope(BlendIsa::Plain);
  EXPECT_EQ(ActiveBlendIsa(), BlendIsa::Plain);
  // The plain loop has no row kernels, so users of this pointer must expect null.
  EXPECT_EQ(ActiveRowKernels(), nullptr);
}

}  // namespace
