// The platform's pixel routines give the pixel library's results, on random
// images of odd sizes with pitches wider than the rows and random scales.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kuv/render/pixel/pixel.h"
#include "pixel/filters.h"
#include "pixel/scale.h"
#include "tests/support/pixel_buffer.h"

namespace kuv {
namespace {

// Feeds the same random input to a platform routine and to its pixel library counterpart, then
// requires the two output buffers to be equal word for word, with no tolerance. In-place filters
// start from two copies of one image. Routines with a separate destination start from two buffers
// filled with this marker, so a pixel written by only one side shows up as a difference.
constexpr uint32_t kUntouched = 0xDEADBEEFu;

PixelBuffer RandomImage(Rng& rng, int w, int h, int extraPitch) {
  PixelBuffer img(w, h, 0, extraPitch);
  for (auto& v : img.px) v = rng.pixel();
  return img;
}

// Gives an odd number from 1 up to below an even most: 40 gives 1 to 39. A most below 2 would make
// the modulus zero.
int OddSize(Rng& rng, int most) { return 1 + 2 * static_cast<int>(rng.next() % (most / 2)); }

TEST(PixelAgreement, FiltersMatchThePixelLibrary) {
  Rng rng(20);
  for (int run = 0; run < 200; ++run) {
    const int w = OddSize(rng, 40), h = OddSize(rng, 40), extra = static_cast<int>(rng.next() % 3);
    const PixelBuffer img = RandomImage(rng, w, h, extra);
    const int pitch = img.pitch;
    std::vector<uint32_t> table(256);
    for (auto& t : table) t = rng.next();
    // The null pass checks plain grey, the second the lookup through 256 random words, which the
    // library reads as bytes.
    for (const uint32_t* tb : {static_cast<const uint32_t*>(nullptr), static_cast<const uint32_t*>(table.data())}) {
      PixelBuffer a = img, b = img;
      ASSERT_EQ(PixelGreyRow(a.px.data(), w, h, tb), 1);
      pixel::GrayToneMap(b.px.data(), w, h, reinterpret_cast<const uint8_t*>(tb));
      EXPECT_EQ(a.px, b.px) << "grey " << w << "x" << h;
    }
    PixelBuffer a = img, b = img;
    ASSERT_EQ(PixelInvertRect(a.px.data(), w, h, pitch), 1);
    pixel::InvertColor(b.px.data(), w, h, pitch);
    EXPECT_EQ(a.px, b.px) << "invert " << w << "x" << h;
    for (int level = 0; level < 8; ++level) {
      PixelBuffer oa(w, h, kUntouched, extra), ob(w, h, kUntouched, extra);
      ASSERT_EQ(PixelBlur16(oa.px.data(), img.px.data(), w, h, pitch, level), 1);
      pixel::BlurSeparable16(ob.px.data(), img.px.data(), w, h, pitch, 0, level);
      EXPECT_EQ(oa.px, ob.px) << "blur " << level << " " << w << "x" << h;
    }
    // Sizes are odd, so this leaves out only a width or height of 1; PixelSmooth5 returns 0 for
    // images too small to have an inner pixel.
    if (w >= 3 && h >= 3) {
      a = img, b = img;
      ASSERT_EQ(PixelSmooth5(a.px.data(), w, h, pitch), 1);
      // Source and destination are the same buffer because PixelSmooth5 works in place and reads
      // left and upper neighbours it has already smoothed.
      pixel::BlurCross5(b.px.data(), b.px.data(), w, h, pitch);
      EXPECT_EQ(a.px, b.px) << "smooth " << w << "x" << h;
    }
  }
}

// The size of the scale runs from 1/60 to 60 and is never zero; about one in eight is negative.
float RandomScale(Rng& rng) {
  const float s = static_cast<float>(1 + rng.next() % 60) / static_cast<float>(1 + rng.next() % 60);
  return rng.next() % 8 == 0 ? -s : s;
}

TEST(PixelAgreement, ScalersMatchThePixelLibrary) {
  Rng rng(21);
  for (int run = 0; run < 2000; ++run) {
    const int sw = OddSize(rng, 38), sh = OddSize(rng, 38), dw = OddSize(rng, 80), dh = OddSize(rng, 80);
    const float sx = RandomScale(rng), sy = RandomScale(rng);
    const PixelBuffer src = RandomImage(rng, sw, sh, 0);
    std::vector<uint8_t> src8(src.px.size());
    // Keeps bits 5 to 12 of each pixel, so the byte mixes two channels.
    for (size_t i = 0; i < src8.size(); ++i) src8[i] = static_cast<uint8_t>(src.px[i] >> 5);
    PixelBuffer a(dw, dh, kUntouched), b(dw, dh, kUntouched);
    const int drawn = PixelScaleNearest(a.px.data(), dw, dh, src.px.data(), sw, sh, sx, sy);
    // Compared with the library's answer instead of 1, so a scale that one side refuses must be
    // refused by both.
    EXPECT_EQ(drawn, pixel::ScaleNearest(b.px.data(), dw, dh, src.px.data(), sw, sh, sx, sy) ? 1 : 0);
    EXPECT_EQ(a.px, b.px) << "nearest " << sw << "x" << sh << " by " << sx << "," << sy;
    a = PixelBuffer(dw, dh, kUntouched), b = PixelBuffer(dw, dh, kUntouched);
    PixelScaleBilinear(a.px.data(), dw, dh, src.px.data(), sw, sh, sx, sy);
    // The platform truncates after each weighting, so 63 + 127 gives 190 where an exact blend
    // gives 191; Staged is the library rounding held to that.
    pixel::ScaleBilinear(b.px.data(), dw, dh, src.px.data(), sw, sh, sx, sy, pixel::BilinearRounding::Staged);
    EXPECT_EQ(a.px, b.px) << "bilinear " << sw << "x" << sh << " by " << sx << "," << sy;
    std::vector<uint8_t> a8(static_cast<size_t>(dw * dh), 0xAB), b8 = a8;
    PixelScaleBilinear8(a8.data(), dw, dh, src8.data(), sw, sh, sx, sy);
    pixel::ScaleBilinear8(b8.data(), dw, dh, src8.data(), sw, sh, sx, sy);
    EXPECT_EQ(a8, b8) << "bilinear8 " << sw << "x" << sh << " by " << sx << "," << sy;
  }
}

}  // namespace
}  // namespace kuv
