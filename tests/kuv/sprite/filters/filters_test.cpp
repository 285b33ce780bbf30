// The option word and the two-sprite filters on the software device: each
// option and its undoing, the box blur against a plain reference, the other
// blurs, the tinted alpha copy, the swirl, the wall spring, hostile sizes,
// and the render lock given up on the work thread while a filter computes.
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <thread>

#include "host/error.h"
#include "host/thread.h"
#include "kuv/core/system_core.h"
#include "kuv/core/test_seams.h"
#include "kuv/render/pixel/pixel.h"
#include "kuv/render/render_list.h"
#include "kuv/sprite/filters/filters.h"
#include "kuv/sprite/sprite.h"
#include "tests/kuv/sprite/sprite_fixture.h"
#include "tests/support/pixel_buffer.h"

namespace sprite_test {
namespace {

constexpr uint32_t kBack = 0x11223344u;

class FilterTest : public PixelSpriteTest {};

// Box blur as written: per pass the rows with rx, then the columns with ry,
// each channel the rounded-down mean of the clamped window.
std::vector<uint32_t> BoxReference(std::vector<uint32_t> px, int w, int h, int rx, int ry, int passes) {
  auto blur = [&](bool rows, int r) {
    std::vector<uint32_t> out(px.size());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t v = 0;
        for (int c = 0; c < 32; c += 8) {
          uint32_t sum = 0;
          for (int k = -r; k <= r; ++k) {
            const int xx = rows ? std::clamp(x + k, 0, w - 1) : x, yy = rows ? y : std::clamp(y + k, 0, h - 1);
            sum += (px[static_cast<size_t>(yy) * w + xx] >> c) & 255u;
          }
          v |= (sum / static_cast<uint32_t>(2 * r + 1)) << c;
        }
        out[static_cast<size_t>(y) * w + x] = v;
      }
    }
    px = out;
  };
  for (int p = 0; p < passes; ++p) {
    blur(true, rx);
    blur(false, ry);
  }
  return px;
}

TEST_F(FilterTest, EdgeCases) {
  const EdgeCase cases[] = {
      {"option 0 without an option: ERROR_INVALID_HANDLE and 1",
       [](PixelSpriteTest& t) {
         KuvHandle s = t.Noise(5, 4, 1);
         host::SetLastError(host::kErrorSuccess);
         EXPECT_EQ(KuvSpriteSetOption(s, 0), 1);
         EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
       }},
      {"option 1 then 0 gives back the pixels byte for byte",
       [](PixelSpriteTest& t) {
         KuvHandle s = t.Noise(9, 7, 2);
         const std::vector<uint32_t> before = t.Pixels(s);
         EXPECT_EQ(KuvSpriteSetOption(s, 1), 1);
         EXPECT_NE(t.Pixels(s), before);
         EXPECT_EQ(KuvSpriteSetOption(s, 0), 1);
         EXPECT_EQ(host::GetLastError(), host::kErrorSuccess);
         EXPECT_EQ(t.Pixels(s), before);
       }},
      {"box radius 0 reproduces the source",
       [](PixelSpriteTest& t) {
         KuvHandle src = t.Noise(11, 6, 3), dst = t.Filled(11, 6, kBack);
         EXPECT_EQ(KuvBoxBlurFilter(dst, src, 0, 0, 1), 1);
         EXPECT_EQ(t.Pixels(dst), t.Pixels(src));
       }},
      {"a lone white pixel, radius x 1 and y 0, spreads over three pixels of 85",
       [](PixelSpriteTest& t) {
         std::vector<uint32_t> px(7 * 3, 0);
         px[1 * 7 + 3] = 0xFFFFFFFFu;
         KuvHandle src = t.Filled(7, 3, px), dst = t.Filled(7, 3, kBack);
         EXPECT_EQ(KuvBoxBlurFilter(dst, src, 1, 0, 1), 1);
         std::vector<uint32_t> want(7 * 3, 0);
         want[1 * 7 + 2] = want[1 * 7 + 3] = want[1 * 7 + 4] = 0x55555555u;
         EXPECT_EQ(t.Pixels(dst), want);
       }},
      {"opacity 0 clears",
       [](PixelSpriteTest& t) {
         KuvHandle src = t.Noise(6, 5, 4), dst = t.Noise(6, 5, 5);
         EXPECT_EQ(KuvAlphaCopyFilter(dst, src, 0), 1);
         EXPECT_EQ(t.Pixels(dst), std::vector<uint32_t>(30, 0));
       }},
      {"wall spring strength 1 moves at most 1% of the pixels, by one pixel",
       [](PixelSpriteTest& t) {
         const int w = 120, h = 90;
         std::vector<uint32_t> px(w * h);
         for (int k = 0; k < w * h; ++k) px[k] = static_cast<uint32_t>(k);  // each pixel its own index
         KuvHandle src = t.Filled(w, h, px), dst = t.Filled(w, h, kBack);
         EXPECT_EQ(KuvSpriteWallSpringEffect(dst, src, 60, 45, 1.0f, 123.0f), 1);
         const std::vector<uint32_t> out = t.Pixels(dst);
         int moved = 0;
         for (int k = 0; k < w * h; ++k) {
           if (out[k] == px[k]) continue;
           ++moved;
           const int dx = static_cast<int>(out[k]) % w - k % w, dy = static_cast<int>(out[k]) / w - k / w;
           EXPECT_LE(std::abs(dx), 1);
           EXPECT_LE(std::abs(dy), 1);
         }
         EXPECT_LE(moved, w * h / 100);
       }},
      {"cell sizes that differ: 0 and the destination untouched, but the swirl",
       [](PixelSpriteTest& t) {
         KuvHandle src = t.Noise(8, 8, 6), dst = t.Filled(8, 8, kBack);
         KuvSpriteSetOffsetRect(src, 8, 7);
         EXPECT_EQ(KuvBoxBlurFilter(dst, src, 1, 1, 1), 0);
         EXPECT_EQ(KuvGaussianBlurFilter(dst, src, 2), 0);
         EXPECT_EQ(KuvAlphaCopyFilter(dst, src, 255), 0);
         EXPECT_EQ(KuvMotionBlurFilter(dst, src, 2, 0.5, 2), 0);
         EXPECT_EQ(KuvSpriteWallSpringEffect(dst, src, 4, 4, 2.0f, 0.0f), 0);
         EXPECT_EQ(t.Pixels(dst), std::vector<uint32_t>(64, kBack));
         const KuvRect r{0, 0, 4, 4};
         KuvSpriteSwirlBlur(dst, src, &r, 0.0f, 0.0f);
         EXPECT_NE(t.Pixels(dst), std::vector<uint32_t>(64, kBack));
       }},
  };
  RunEdgeCases(*this, cases);
}

TEST_F(FilterTest, OptionsApplyTheirRoutineToTheCurrentPixels) {
  KuvHandle s = Noise(13, 9, 7);
  const std::vector<uint32_t> original = Pixels(s);
  std::vector<uint32_t> want = original;
  struct Step {
    int option;
    std::function<void(uint32_t*)> routine;
  };
  const Step steps[] = {
      {2, [](uint32_t* p) { kuv::PixelGreyRow(p, 13, 9, nullptr); }},
      {4, [](uint32_t* p) { kuv::PixelInvertRect(p, 13, 9, 13); }},
      {3, [](uint32_t* p) { kuv::PixelSmooth5(p, 13, 9, 13); }},
      {1, [](uint32_t* p) { kuv::PixelGreyRow(p, 13, 9, kuv::ToneTable()); }},
      {0x9999, [](uint32_t*) {}},  // stored, nothing changed
  };
  for (const Step& st : steps) {
    EXPECT_EQ(KuvSpriteSetOption(s, st.option), 1);
    st.routine(want.data());  // on the result of the option before
    EXPECT_EQ(Pixels(s), want) << "option " << st.option;
    EXPECT_EQ(kuv::SpriteFromHandle(s)->option, st.option);
  }
  EXPECT_EQ(KuvSpriteSetOption(s, 0), 1);
  EXPECT_EQ(Pixels(s), original);
  EXPECT_EQ(kuv::SpriteFromHandle(s)->backup, nullptr);

  // The blur levels: halved, blurred with row n - 1, doubled back; an odd
  // last column keeps its pixels.
  for (int n = 1; n <= 8; ++n) {
    KuvSpriteSetBuffer(s, original.data(), 13, 9);
    std::vector<uint32_t> half(6 * 4), blurred(6 * 4), whole = original;
    kuv::PixelScaleNearest(half.data(), 6, 4, original.data(), 13, 9, 0.5f, 0.5f);
    kuv::PixelBlur16(blurred.data(), half.data(), 6, 4, 6, n - 1);
    kuv::PixelScaleBilinear(whole.data(), 13, 9, blurred.data(), 6, 4, 2.0f, 2.0f);
    EXPECT_EQ(KuvSpriteSetOption(s, n << 8 | 5), 1);
    EXPECT_EQ(Pixels(s), whole) << "level " << n;
    EXPECT_EQ(KuvSpriteSetOption(s, 0), 1);
  }
  KuvHandle sizeOnly = KuvSpriteInfoCreate("x.png", 4, 4, 0);
  EXPECT_EQ(KuvSpriteSetOption(sizeOnly, 1), 0);
  EXPECT_EQ(KuvSpriteSetOption(0, 1), 0);
  KuvSpriteRelease(list_, sizeOnly);
}

TEST_F(FilterTest, TheToneTableRunsThroughItsFixedPoints) {
  std::vector<uint32_t> greys(256);
  for (uint32_t g = 0; g < 256; ++g) greys[g] = 0xFF000000u | g * 0x010101u;  // grey level g
  KuvHandle s = Filled(256, 1, greys);
  EXPECT_EQ(KuvSpriteSetOption(s, 1), 1);
  const std::vector<uint32_t> out = Pixels(s);
  // The entry's low byte becomes red: the table 0x00RRGGBB lands as B, G, R.
  auto entry = [&](int g) {
    const uint32_t p = out[g];
    return ((p & 255u) << 16) | (p & 0xFF00u) | ((p >> 16) & 255u);
  };
  const std::pair<int, uint32_t> stops[] = {{0, 0x00000C},   {32, 0x142744},  {64, 0x2F4D70}, {128, 0x6D92B1},
                                            {192, 0xB4CCDD}, {240, 0xEDF3F7}, {255, 0xFFFFFF}};
  for (auto [g, c] : stops) EXPECT_EQ(entry(g), c) << g;
  EXPECT_EQ(entry(16), 0x0A1428u);  // halfway: 19.5 rounds to 20
  EXPECT_EQ(out[0] >> 24, 255u);
}

TEST_F(FilterTest, RestoringIntoAResizedStoreDropsTheBackup) {
  KuvHandle s = Noise(6, 6, 8);
  EXPECT_EQ(KuvSpriteSetOption(s, 4), 1);
  const std::vector<uint32_t> inverted = Pixels(s);
  kuv::SpriteFromHandle(s)->backupWidth = 7;  // as if a texture load had resized the store
  host::SetLastError(host::kErrorSuccess);
  EXPECT_EQ(KuvSpriteSetOption(s, 0), 1);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
  EXPECT_EQ(Pixels(s), inverted);
  EXPECT_EQ(kuv::SpriteFromHandle(s)->backup, nullptr);
}

TEST_F(FilterTest, BoxBlurMatchesThePlainWindowMean) {
  for (auto [rx, ry, passes] : {std::tuple{2, 3, 2}, std::tuple{0, 5, 1}, std::tuple{40, 1, 1}}) {
    KuvHandle src = Noise(23, 17, 9), dst = Filled(23, 17, kBack);
    EXPECT_EQ(KuvBoxBlurFilter(dst, src, rx, ry, passes), 1);
    EXPECT_EQ(Pixels(dst), BoxReference(Pixels(src), 23, 17, rx, ry, passes)) << rx << " " << ry << " " << passes;
  }
  KuvHandle src = Noise(8, 8, 10), dst = Filled(8, 8, kBack);
  EXPECT_EQ(KuvBoxBlurFilter(dst, src, -1, 0, 1), 0);
  EXPECT_EQ(KuvBoxBlurFilter(dst, src, 0, INT_MIN, 1), 0);
  EXPECT_EQ(KuvBoxBlurFilter(dst, src, INT_MAX, 1, 1), 0);  // its division table cannot be had
  kuv::test::FailAllocationsAfter(2);                       // the copy and one buffer, no table
  EXPECT_EQ(KuvBoxBlurFilter(dst, src, 1, 1, 1), 0);
  kuv::test::FailAllocationsAfter(-1);
  EXPECT_EQ(Pixels(dst), std::vector<uint32_t>(64, kBack));
}

TEST_F(FilterTest, GaussianAndMotionBlurs) {
  KuvHandle src = Noise(15, 10, 11), dst = Filled(15, 10, kBack);
  EXPECT_EQ(KuvGaussianBlurFilter(dst, src, 3), 1);
  std::vector<uint32_t> want(150), from = Pixels(src);
  kuv::PixelBlur16(want.data(), from.data(), 15, 10, 15, 3);
  EXPECT_EQ(Pixels(dst), want);
  EXPECT_EQ(KuvGaussianBlurFilter(dst, src, 8), 0);
  EXPECT_EQ(KuvGaussianBlurFilter(dst, src, -1), 0);

  // Length 1, one sample per step, angle 0: each pixel takes the samples at
  // x - 1 and x, and the alpha is the alpha sum over the two.
  std::vector<uint32_t> dot(7, 0);
  dot[3] = 0xFFFFFFFFu;
  KuvHandle one = Filled(7, 1, dot), out = Filled(7, 1, kBack);
  EXPECT_EQ(KuvMotionBlurFilter(out, one, 1, 0.0, 1), 1);
  EXPECT_EQ(Pixels(out), (std::vector<uint32_t>{0, 0, 0, 0x7FFFFFFFu, 0x7FFFFFFFu, 0, 0}));
  // No samples at all: the destination gets the source.
  for (auto [length, samples] : {std::pair{0, 3}, std::pair{4, 0}}) {
    KuvSpriteSetBuffer(out, std::vector<uint32_t>(7, kBack).data(), 7, 1);
    EXPECT_EQ(KuvMotionBlurFilter(out, one, length, 1.0, samples), 1);
    EXPECT_EQ(Pixels(out), dot);
  }
}

TEST_F(FilterTest, AlphaCopyTintsByTheSourceColour) {
  KuvHandle src = Filled(3, 1, {0xFFFF8040u, 0x80FF8040u, 0x00FFFFFFu}), dst = Filled(3, 1, kBack);
  KuvSpriteSetColor(src, 0xFF80FFFFu);              // red halved
  EXPECT_EQ(KuvAlphaCopyFilter(dst, src, 300), 1);  // 300 is taken as 255
  // kR = 128, kG = kB = 255: opaque (c x k + 255) >> 8; alpha 128 then x a.
  const uint32_t r = (255 * 128 + 255) >> 8, g = (0x80 * 255 + 255) >> 8, b = (0x40 * 255 + 255) >> 8;
  EXPECT_EQ(Pixels(dst),
            (std::vector<uint32_t>{
                0xFF000000u | r << 16 | g << 8 | b,
                0x80000000u | ((r * 128 + 255) >> 8) << 16 | ((g * 128 + 255) >> 8) << 8 | ((b * 128 + 255) >> 8), 0}));
  KuvSpriteSetColor(src, 0x00FFFFFFu);  // a colour without alpha clears
  EXPECT_EQ(KuvAlphaCopyFilter(dst, src, 255), 1);
  EXPECT_EQ(Pixels(dst), std::vector<uint32_t>(3, 0));
}

TEST_F(FilterTest, SwirlWorksAtHalfResolutionInsideTheClippedRect) {
  std::vector<uint32_t> px(10 * 8);
  for (int k = 0; k < 80; ++k) px[k] = 0x40000000u | static_cast<uint32_t>(k) * 0x030201u;
  KuvHandle src = Filled(10, 8, px), dst = Filled(10, 8, kBack);
  // Without swirl or blur the rect becomes its every second pixel doubled,
  // opaque; the rest is the source. The rect runs past the image.
  const KuvRect r{4, 2, 40, 6};
  KuvSpriteSwirlBlur(dst, src, &r, 0.0f, 0.0f);
  std::vector<uint32_t> want = px;
  for (int y = 2; y < 6; ++y)
    for (int x = 4; x < 10; ++x) want[y * 10 + x] = 0xFF000000u | px[(2 + (y - 2) / 2 * 2) * 10 + 4 + (x - 4) / 2 * 2];
  EXPECT_EQ(Pixels(dst), want);
  // A real swirl changes the inside only; a smaller destination gets what fits.
  KuvHandle small = Filled(4, 3, kBack);
  const KuvRect all{0, 0, 10, 8};
  KuvSpriteSwirlBlur(small, src, &all, 3.0f, 0.5f);
  EXPECT_EQ(At(small, 0, 0) >> 24, 255u);
  KuvSpriteSwirlBlur(dst, src, nullptr, 1.0f, 1.0f);  // nothing, no crash
}

TEST_F(FilterTest, WallSpringStrengths) {
  KuvHandle src = Noise(31, 21, 12), a = Filled(31, 21, kBack), b = Filled(31, 21, kBack);
  for (float s : {0.0f, NAN, INFINITY}) {
    EXPECT_EQ(KuvSpriteWallSpringEffect(a, src, 15, 10, s, 0.0f), 1);
    EXPECT_EQ(Pixels(a), Pixels(src)) << s;
  }
  // 0.5 takes 1 / 0.5 like -2 takes -(-2).
  EXPECT_EQ(KuvSpriteWallSpringEffect(a, src, 15, 10, 0.5f, 0.0f), 1);
  EXPECT_EQ(KuvSpriteWallSpringEffect(b, src, 15, 10, -2.0f, 0.0f), 1);
  EXPECT_EQ(Pixels(a), Pixels(b));
  EXPECT_NE(Pixels(a), Pixels(src));
  EXPECT_EQ(At(a, 15, 10), At(src, 15, 10));  // the centre stays
  EXPECT_EQ(At(a, 0, 0), At(src, 0, 0));      // outside the radius
}

TEST_F(FilterTest, CellsLargerThanTheStoreAndHostileValuesStayInside) {
  KuvHandle src = Noise(30, 20, 13), dst = Noise(30, 20, 14), sheet = Noise(400, 100, 15), other = Noise(400, 100, 16);
  KuvSpriteSetOffsetRect(src, 5000, 5000);
  KuvSpriteSetOffsetRect(dst, 5000, 5000);
  KuvSpriteSetOffsetRect(sheet, 100, 100);
  KuvSpriteSetOffsetRect(other, 100, 100);
  for (auto [d, s] : {std::pair{dst, src}, std::pair{src, src}, std::pair{sheet, other}}) {
    EXPECT_EQ(KuvBoxBlurFilter(d, s, 3, 2, 2), 1);
    EXPECT_EQ(KuvGaussianBlurFilter(d, s, 7), 1);
    EXPECT_EQ(KuvAlphaCopyFilter(d, s, INT_MAX), 1);
    EXPECT_EQ(KuvMotionBlurFilter(d, s, 3, NAN, 1), 1);
    EXPECT_EQ(KuvMotionBlurFilter(d, s, -2, 1e300, -1), 1);
    EXPECT_EQ(KuvSpriteWallSpringEffect(d, s, INT_MIN, INT_MAX, 0.001f, 0.0f), 1);
    EXPECT_EQ(KuvSpriteWallSpringEffect(d, s, 10, 10, 1e-30f, 0.0f), 1);
    for (const KuvRect& r : {KuvRect{-100, -100, 5000, 5000}, KuvRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                             KuvRect{25, 15, 3, 1}, KuvRect{0, 0, 3, 3}}) {
      KuvSpriteSwirlBlur(d, s, &r, 1e30f, NAN);
      KuvSpriteSwirlBlur(d, s, &r, 2.5f, 0.7f);
    }
    EXPECT_EQ(KuvSpriteSetOption(d, 0x805), 1);
    EXPECT_EQ(KuvSpriteSetOption(d, 3), 1);
    EXPECT_EQ(KuvSpriteSetOption(d, 0), 1);
  }
  // The sheet's cell is the first 100 columns; the rest is untouched.
  const std::vector<uint32_t> before = Pixels(sheet);
  EXPECT_EQ(KuvBoxBlurFilter(sheet, other, 2, 2, 1), 1);
  const std::vector<uint32_t> after = Pixels(sheet);
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 400; ++x) ASSERT_EQ(after[y * 400 + x], before[y * 400 + x]) << x << ", " << y;
}

// A work-thread job holding the render lock runs a filter while the game
// thread keeps rendering: a node of the frame sees the job inside its run
// (which only a lock given up by the filter allows), and the result is the
// game thread's.
struct JobState {
  std::atomic<bool> inside{false};
  std::atomic<int> framesDuring{0};
};

int CountFrameDuringJob(void*, void* object) {
  auto* st = static_cast<JobState*>(object);
  if (st->inside.load()) ++st->framesDuring;
  return 1;
}

TEST_F(FilterTest, OnTheWorkThreadFramesGoOnWhileAFilterComputes) {
  JobState state;
  ASSERT_NE(KuvRenderInsert(list_, &state, CountFrameDuringJob, 0), nullptr);
  const int w = 800, h = 600;
  KuvHandle src = Noise(w, h, 17);
  struct Job {
    const char* name;
    std::function<int(KuvHandle dst, KuvHandle src)> run;
  };
  const Job jobs[] = {
      {"box blur", [](KuvHandle d, KuvHandle s) { return KuvBoxBlurFilter(d, s, 4, 4, 6); }},
      {"option", [](KuvHandle d, KuvHandle) { return KuvSpriteSetOption(d, 0x805); }},
  };
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    KuvHandle here = Filled(w, h, Pixels(src)), there = Filled(w, h, Pixels(src));
    EXPECT_EQ(job.run(here, src), 1);
    state.framesDuring = 0;
    std::atomic<bool> finished{false};
    std::atomic<int> result{0};
    std::thread work([&] {
      kuv::g_workThreadId.store(host::CurrentThreadId());
      KuvRenderLockEnter();  // as a background script run holds it
      state.inside = true;
      result = job.run(there, src);
      state.inside = false;
      KuvRenderLockLeave();
      kuv::g_workThreadId.store(0);
      finished = true;
    });
    while (!finished) kuv::RenderFrame();
    work.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_GT(state.framesDuring.load(), 0);
    EXPECT_EQ(Pixels(there), Pixels(here));
    EXPECT_EQ(KuvRenderLockIsBusy(), 0);
  }
  kuv::RenderNodeRemoveLocked(list_, &state);  // before the state it points at goes
}

}  // namespace
}  // namespace sprite_test
