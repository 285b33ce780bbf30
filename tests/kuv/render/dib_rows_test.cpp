// The vector rows of the software device against the plain rows, over random
// images with transparent, opaque and mixed runs, every width from 1 to 33
// and a few long ones, at every start offset within a vector; and the
// present's stretch through each set.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kuv/render/dib/dib_rows.h"
#include "kuv/render/dib/present.h"

namespace {

using kuv::DibIsa;
using kuv::DibRows;

// A set for which DibRowsOf gives null is left out, so callers may dereference its result
// unchecked. If both are left out, the comparison loops below have nothing to run.
std::vector<DibIsa> VectorSets() {
  std::vector<DibIsa> sets;
  for (DibIsa isa : {DibIsa::Sse2, DibIsa::Avx2})
    if (kuv::DibRowsOf(isa)) sets.push_back(isa);
  return sets;
}

// Pixels in runs: transparent, opaque, or any alpha, so that the vector
// rows' whole-step shortcuts and their mixed steps are both taken.
std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t n) {
  std::vector<uint32_t> v(n);
  size_t i = 0;
  while (i < n) {
    const int kind = static_cast<int>(rng() % 3);
    // Runs of 1 to 12 pixels can fill a whole step of 4 or 8, yet are short enough that steps also
    // straddle two kinds.
    const size_t run = 1 + rng() % 12;
    for (size_t k = 0; k < run && i < n; ++k, ++i) {
      uint32_t p = rng();
      if (kind == 0) p &= 0x00FFFFFFu;
      if (kind == 1) p |= 0xFF000000u;
      v[i] = p;
    }
  }
  return v;
}

// 1 to 33 gives every remainder after steps of 4 or 8, with none to four whole 8-pixel steps
// before it. The long widths mix too: 1283 is 160 steps of 8 and 3 left over.
std::vector<int> Widths() {
  std::vector<int> w;
  for (int i = 1; i <= 33; ++i) w.push_back(i);
  for (int i : {64, 255, 1283}) w.push_back(i);
  return w;
}

TEST(DibRows, BlendRowsGiveThePlainRowsBytes) {
  std::mt19937 rng(29);
  const DibRows& plain = kuv::DibPlainRows();
  const uint32_t colours[] = {0xFFFFFFFFu, 0xA0FFFFFFu, 0x01FFFFFFu, 0x00FFFFFFu, 0x80C04020u, 0xFF000000u};
  for (DibIsa isa : VectorSets()) {
    const DibRows& v = *kuv::DibRowsOf(isa);
    const struct {
      const char* name;
      kuv::DibBlendRow ref, vec;
    } modes[] = {{"alpha", plain.alpha, v.alpha}, {"add", plain.add, v.add}, {"multiply", plain.multiply, v.multiply}};
    for (const auto& m : modes)
      for (int n : Widths())
        for (int offset = 0; offset < 8; ++offset) {
          // The XOR touches only the low 24 bits, so the alpha stays one from the table:
          // 0x00FFFFFF may change its colour but keeps alpha 0.
          const uint32_t c = colours[rng() % std::size(colours)] ^ (rng() % 2 ? 0 : (rng() & 0x00FFFFFFu));
          // Eight spare pixels cover both shifts: the target starts at offset, the source at 7 -
          // offset, so the two starts always differ and neither row passes index n + 6.
          const auto src = RandomPixels(rng, n + 8), dst = RandomPixels(rng, n + 8);
          // Blending reads the target, so both rows must begin from the same pixels. Comparing
          // whole buffers afterwards also shows a write outside the n pixels.
          auto want = dst, got = dst;
          m.ref(want.data() + offset, src.data() + (7 - offset), n, c);
          m.vec(got.data() + offset, src.data() + (7 - offset), n, c);
          ASSERT_EQ(want, got) << m.name << " set " << int(isa) << " width " << n << " offset " << offset
                               << " colour " << std::hex << c;
        }
  }
}

TEST(DibRows, FillAndPresentRowsGiveThePlainRowsBytes) {
  std::mt19937 rng(7);
  const DibRows& plain = kuv::DibPlainRows();
  for (DibIsa isa : VectorSets()) {
    const DibRows& v = *kuv::DibRowsOf(isa);
    for (int n : Widths())
      for (int offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(testing::Message() << "set " << int(isa) << " width " << n << " offset " << offset);
        const uint32_t value = rng();
        // The two buffers carry over from one row function to the next. Each assert proves them
        // equal first, so a later mismatch belongs to the call just made.
        std::vector<uint32_t> want(n + 16, 1u), got(n + 16, 1u);
        plain.fill(want.data() + offset, n, value);
        v.fill(got.data() + offset, n, value);
        ASSERT_EQ(want, got);

        const auto s0 = RandomPixels(rng, n + 8), s1 = RandomPixels(rng, n + 8);
        plain.opaqueCopy(want.data() + offset, s0.data() + 1, n);
        v.opaqueCopy(got.data() + offset, s0.data() + 1, n);
        ASSERT_EQ(want, got);

        // Columns anywhere in the row, the last one among them.
        const int32_t last = n + 7;
        std::vector<int32_t> col(n);
        std::vector<uint32_t> frac(n);
        for (int i = 0; i < n; ++i) {
          // About a quarter of the columns are forced to the last pixel, where col + 1 would lie
          // outside the source. That is why bilinear is also given last.
          col[i] = rng() % 4 == 0 ? last : static_cast<int32_t>(rng() % (last + 1));
          frac[i] = rng() & 0xFFu;
        }
        plain.nearest(want.data() + offset, s0.data(), col.data(), n);
        v.nearest(got.data() + offset, s0.data(), col.data(), n);
        ASSERT_EQ(want, got);
        const uint32_t fy = rng() & 0xFFu;
        plain.bilinear(want.data() + offset, s0.data(), s1.data(), col.data(), frac.data(), fy, last, n);
        v.bilinear(got.data() + offset, s0.data(), s1.data(), col.data(), frac.data(), fy, last, n);
        ASSERT_EQ(want, got);
      }
  }
}

// StretchInto takes no set argument, so the choice is state shared by the whole process. The
// destructor puts back the previous set even when a failed ASSERT returns early.
struct IsaScope {
  explicit IsaScope(DibIsa isa) : previous(kuv::DibSetIsa(isa)) {}
  ~IsaScope() { kuv::DibSetIsa(previous); }
  DibIsa previous;
};

TEST(DibRows, StretchThroughEachSetGivesThePlainBytesAndEqualSizeIsACopyWithAlphaSet) {
  std::mt19937 rng(3);
  constexpr int kSw = 37, kSh = 21;
  const auto src = RandomPixels(rng, kSw * kSh);
  struct Case {
    int dw, dh;
    int32_t rect[4];
  };
  // In the second case the target is 42 x 24 and the rect {-3, 2, 34, 23}: target column 0 shows
  // source column 3, while columns 34 to 41 and rows 0, 1 and 23 are border.
  const Case cases[] = {
      {kSw, kSh, {0, 0, kSw, kSh}},              // equal size
      {kSw + 5, kSh + 3, {-3, 2, kSw - 3, kSh + 2}},  // equal size, partly outside
      {101, 53, {0, 0, 101, 53}},                // up
      {60, 40, {4, 3, 57, 37}},                  // up, borders
      {23, 13, {0, 0, 23, 13}},                  // down
  };
  for (const Case& c : cases)
    for (bool halftone : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh << (halftone ? " half-tone" : " nearest"));
      const int pitch = c.dw + 3;  // an odd pitch
      // The three padding pixels of each row start as 5 in both buffers, so the full comparison
      // also catches a row written past dw.
      std::vector<uint32_t> want(static_cast<size_t>(pitch) * c.dh, 5u);
      {
        IsaScope plain(DibIsa::Plain);
        kuv::StretchInto(want.data(), c.dw, c.dh, pitch, c.rect, src.data(), kSw, kSh, halftone);
      }
      for (DibIsa isa : VectorSets()) {
        IsaScope scope(isa);
        std::vector<uint32_t> got(want.size(), 5u);
        kuv::StretchInto(got.data(), c.dw, c.dh, pitch, c.rect, src.data(), kSw, kSh, halftone);
        ASSERT_EQ(want, got) << "set " << int(isa);
      }
      // Only the two equal-size cases have a rect 37 wide. There half-tone must also give exact
      // source pixels, so one expectation serves both filters.
      if (c.rect[2] - c.rect[0] == kSw)
        for (int y = 0; y < c.dh; ++y)
          for (int x = 0; x < c.dw; ++x) {
            const int sx = x - c.rect[0], sy = y - c.rect[1];
            const uint32_t expect =
                sx >= 0 && sy >= 0 && sx < kSw && sy < kSh ? src[sy * kSw + sx] | 0xFF000000u : 0xFF000000u;
            ASSERT_EQ(want[static_cast<size_t>(y) * pitch + x], expect) << x << "," << y;
          }
    }
}

}  // namespace
