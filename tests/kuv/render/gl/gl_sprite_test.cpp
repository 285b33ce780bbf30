// Sprite drawing on the GPU device: rotation resolution, blend modes and
// their restores, the temporary target's placement, sampler filters and
// address modes, skew. Pixels are read back from the render target.
#include <atomic>
#include <cmath>
#include <thread>

#include "tests/kuv/render/gl/gl_fixture.h"

namespace {

constexpr uint32_t kGrey = 0xFF808080u;

class GlSpriteTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    StartOn(true);
  }
  void Background() { Draw(Params(Solid(1280, 720, kGrey), 0, 0)); }
  static int Chan(uint32_t p, int k) { return static_cast<int>((p >> (8 * k)) & 0xFF); }
};

TEST_F(GlSpriteTest, RotationUsesTheResolutionOnlyWhenItIs512Or360) {
  // 100 x 50 at (200, 200), left half red, right half blue; centre (250, 225).
  SpriteSurface* s = Surface(100, 50, [](int x, int) { return x < 50 ? 0xFFFF0000u : 0xFF0000FFu; });
  struct Case {
    float resolution, rotation, turns;  // turns: the expected fraction of a turn
  };
  const Case cases[] = {{360, 90, 0.25f}, {400, 90, 90.0f / 512.0f}, {512, 128, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    ClearNodes();
    SpriteDrawParams p = Params(s, 200, 200);
    p.rotationZ = c.rotation;
    p.rotateResolution = c.resolution;
    Draw(p);
    const Image img = FrameAndScreen();
    // Each corner, turned anticlockwise on the screen around the centre:
    // drawn 3 pixels inside it along the diagonal, not drawn 3 pixels out.
    const double a = c.turns * 2 * 3.14159265358979;
    const int corners[4][2] = {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}};
    for (const auto& k : corners) {
      const double len = std::hypot(k[0], k[1]);
      for (double reach : {len - 3, len + 3}) {
        const double dx = k[0] * reach / len, dy = k[1] * reach / len;
        const int x = static_cast<int>(std::floor(250 + dx * std::cos(a) + dy * std::sin(a)));
        const int y = static_cast<int>(std::floor(225 - dx * std::sin(a) + dy * std::cos(a)));
        const uint32_t expected = reach > len ? 0xFF000000u : k[0] < 0 ? 0xFFFF0000u : 0xFF0000FFu;
        EXPECT_EQ(img.At(x, y), expected) << "corner " << k[0] << ", " << k[1] << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(GlSpriteTest, BlendModesFollowTheTableAndTheNextNormalSpriteBlendsAgain) {
  // Over grey (128), an opaque source (R 64, G 128, B 192) in each mode,
  // each followed by a half-transparent white probe in mode 1.
  struct Case {
    int mode;
    int r, g, b;
  };
  const Case cases[] = {
      {1, 64, 128, 192},  {2, 192, 255, 255}, {3, 32, 64, 96},    {5, 32, 64, 96},
      {4, 64, 64, 64},    {6, 160, 192, 224}, {7, 64, 128, 128},  {8, 128, 128, 192},
      {9, 192, 255, 255}, {10, 64, 0, 0},     {11, 64, 128, 192}, {12, 64, 128, 192},
  };
  Background();
  SpriteSurface* src = Solid(20, 20, 0xFF4080C0u);
  SpriteSurface* probe = Solid(20, 20, 0x80FFFFFFu);
  int i = 0;
  for (const Case& c : cases) {
    Draw(Params(src, static_cast<float>(40 * i), 10, c.mode));
    Draw(Params(probe, static_cast<float>(40 * i), 40));
    ++i;
  }
  const Image img = FrameAndScreen();
  i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const uint32_t got = img.At(40 * i + 10, 20);
    EXPECT_NEAR(Chan(got, 2), c.r, 1);
    EXPECT_NEAR(Chan(got, 1), c.g, 1);
    EXPECT_NEAR(Chan(got, 0), c.b, 1);
    EXPECT_NEAR(Chan(img.At(40 * i + 10, 50), 0), 192, 1);  // 128 + (255 - 128) / 2: blending normally again
    ++i;
  }
}

TEST_F(GlSpriteTest, Mode11DrawsTheTextureOpaqueButStillDropsAlphaZero) {
  Background();
  Draw(Params(Surface(20, 10, [](int x, int) { return x < 10 ? 0x40FF0000u : 0x00FF0000u; }), 100, 100, 11));
  Draw(Params(Solid(20, 10, 0x800000FFu), 200, 100));
  const Image img = FrameAndScreen();
  EXPECT_EQ(img.At(105, 105), 0xFFFF0000u);  // alpha 64 ignored
  EXPECT_EQ(img.At(115, 105), kGrey);        // alpha 0 fails the alpha test
  EXPECT_NEAR(Chan(img.At(205, 105), 0), 192, 1);
  EXPECT_NEAR(Chan(img.At(205, 105), 2), 64, 1);
}

TEST_F(GlSpriteTest, SecondFilterTwoSamplesByPointAtScaleOneAndLinearlyWhenScaled) {
  ASSERT_EQ(Gl()->secondFilter, 2);  // start-up flags bit 14 of the defaults
  SpriteSurface* checker = Surface(40, 40, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
  for (float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    ClearNodes();
    SpriteDrawParams p = Params(checker, 100, 100);
    p.scaleX = p.scaleY = scale;
    Draw(p);
    const Image img = FrameAndScreen();
    int mid = 0, crisp = 0;
    for (int y = 100; y < 140; ++y)
      for (int x = 100; x < 140; ++x) {
        const int v = Chan(img.At(x, y), 1);
        (v > 40 && v < 215 ? mid : crisp) += 1;
      }
    if (scale == 1.0f) {
      EXPECT_EQ(mid, 0);
      EXPECT_EQ(img.At(100, 100), 0xFF000000u);
      EXPECT_EQ(img.At(101, 100), 0xFFFFFFFFu);
    } else {
      EXPECT_GT(mid, 800);
    }
  }
}

TEST_F(GlSpriteTest, WrapRepeatsARectPastTheTextureAndClampStretchesItsEdge) {
  SpriteSurface* s = Surface(4, 4, [](int x, int) { return x < 2 ? 0xFFFF0000u : 0xFF0000FFu; });
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    ClearNodes();
    SpriteDrawParams p = Params(s, 100, 100);
    p.srcRight = 8;
    p.addressMode = mode;
    Draw(p);
    const Image img = FrameAndScreen();
    EXPECT_EQ(img.At(101, 101), 0xFFFF0000u);
    EXPECT_EQ(img.At(103, 101), 0xFF0000FFu);
    EXPECT_EQ(img.At(105, 101), mode == 1 ? 0xFFFF0000u : 0xFF0000FFu);
    EXPECT_EQ(img.At(107, 101), 0xFF0000FFu);
    EXPECT_EQ(img.At(108, 101), 0xFF000000u);
  }
}

TEST_F(GlSpriteTest, SkewXOf64UnitsShearsByHalfTheHeightEachWay) {
  SpriteDrawParams p = Params(Solid(100, 100, 0xFFFFFFFFu), 300, 300);
  p.skewX = 64;  // 45 degrees: x moves by y
  Draw(p);
  const Image img = FrameAndScreen();
  auto firstLit = [&](int y) {
    for (int x = 200; x < 500; ++x)
      if (img.At(x, y) != 0xFF000000u) return x;
    return -1;
  };
  EXPECT_NEAR(firstLit(301), 300 + 49, 1);  // the top row goes right
  EXPECT_NEAR(firstLit(350), 300, 1);
  EXPECT_NEAR(firstLit(398), 300 - 48, 1);
}

// The transitions' entry: a normal alpha draw of a rect of the surface.
TEST_F(GlSpriteTest, DrawSurfaceDrawsARectScaledAndBlendedNormally) {
  Background();
  SpriteSurface* s = Surface(20, 20, [](int x, int) { return x < 10 ? 0xFFFF0000u : 0x800000FFu; });
  nodes_.push_back(std::make_unique<Node>());
  nodes_.back()->draw = [this, s] {
    const float pos[3] = {100, 100, 0}, scale[2] = {2, 2}, rotation[3] = {0, 0, 0};
    const int32_t rect[4] = {5, 0, 15, 10};
    return kuv::GlDrawSurface(Gl(), s, pos, rect, scale, rotation, 0xFFFFFFFFu);
  };
  ASSERT_NE(KuvRenderInsert(list_, nodes_.back().get(), RunNode, 0), nullptr);
  const Image img = FrameAndScreen();
  // The 10 x 10 rect doubled about its centre (105, 105): 95 .. 115.
  EXPECT_EQ(img.At(96, 96), 0xFFFF0000u);
  EXPECT_NEAR(Chan(img.At(114, 114), 0), 192, 1);
  EXPECT_EQ(img.At(94, 96), kGrey);
  EXPECT_EQ(img.At(116, 114), kGrey);
  EXPECT_EQ(kuv::GlDrawSurface(Gl(), nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(GlSpriteTest, TheCameraMovesEverySpriteDrawnAfterIt) {
  Draw(Params(Solid(10, 10, 0xFFFFFFFFu), 600, 300));
  EXPECT_EQ(FrameAndScreen().At(605, 305), 0xFFFFFFFFu);
  // Half a clip unit to the right: the picture moves a quarter of the
  // 1280-pixel target to the left.
  ASSERT_EQ(kuv::MatrixSetCamera(Gl(), {0.5f, 0, -5}, {0.5f, 0, 0}, {0, 1, 0}), 1);
  const Image moved = FrameAndScreen();
  EXPECT_EQ(moved.At(605 - 320, 305), 0xFFFFFFFFu);
  EXPECT_EQ(moved.At(605, 305), 0xFF000000u);
  EXPECT_EQ(kuv::MatrixSetCamera(nullptr, {0, 0, -5}, {0, 0, 0}, {0, 1, 0}), 0);
}

// A sprite in the target render list lands on the same virtual pixel in the
// temporary target as in the render target; a hidden one is drawn only there.
TEST_F(GlSpriteTest, TheTargetListDrawsItsSpritesAtTheirVirtualPixelsHiddenOnesToo) {
  KuvHandle shown = KuvSpriteCreate(list_, 30, 20, 10), hidden = KuvSpriteCreate(list_, 30, 20, 10);
  ASSERT_TRUE(shown && hidden);
  KuvRect all{0, 0, 30, 20};
  KuvSpritePaint(shown, &all, 0xFFFF0000u);
  KuvSpritePaint(hidden, &all, 0xFF00FF00u);
  KuvSpriteSetPos(shown, 100, 50, 0);
  KuvSpriteSetPos(hidden, 300, 60, 0);
  KuvSpriteViewCtrl(shown, 1);
  KuvSpriteViewCtrl(hidden, 0);
  const Image screen = FrameAndScreen();
  EXPECT_EQ(screen.At(100, 50), 0xFFFF0000u);
  EXPECT_EQ(screen.At(99, 50), 0xFF000000u);
  EXPECT_EQ(screen.At(300, 60), 0xFF000000u);

  KuvTargetRenderListAdd(shown);
  KuvTargetRenderListAdd(hidden);
  KuvRenderLockEnter();
  EXPECT_EQ(KuvTargetRenderListDraw(), 1);
  kuv::GlDevice* d = Gl();
  ASSERT_TRUE(kuv::GlBind(d));
  EXPECT_EQ(d->temp.width, 2048);  // 1280 wide
  EXPECT_EQ(d->tempActive.load(), 0);
  // The virtual screen's area, centred in the temporary target.
  Image temp{1280, 720, std::vector<uint32_t>(1280 * 720)};
  glBindFramebuffer(GL_FRAMEBUFFER, d->temp.fbo);
  glReadPixels((2048 - 1280) / 2, (2048 - 720) / 2, 1280, 720, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, temp.px.data());
  KuvRenderLockLeave();
  KuvTargetRenderListClear();
  EXPECT_EQ(temp.At(100, 50), 0xFFFF0000u);
  EXPECT_EQ(temp.At(129, 69), 0xFFFF0000u);
  EXPECT_EQ(temp.At(99, 50), 0x00000000u);  // cleared to transparent black
  EXPECT_EQ(temp.At(130, 69), 0x00000000u);
  EXPECT_EQ(temp.At(300, 60), 0xFF00FF00u);
  KuvSpriteRelease(list_, shown);
  KuvSpriteRelease(list_, hidden);
}

// The list drawn into the temporary target and copied into a screen-sized
// sprite: drawn again, the sprite shows the target's pixels (its texture
// follows the copy), and the next list draw starts from a cleared target.
TEST_F(GlSpriteTest, ARenderCopyShowsTheListOnTheScreenAndTheNextDrawReplacesIt) {
  KuvHandle red = KuvSpriteCreate(list_, 30, 20, 10), layer = KuvSpriteCreate(list_, 1280, 720, 20);
  ASSERT_TRUE(red && layer);
  KuvRect small{0, 0, 30, 20}, all{0, 0, 1280, 720};
  KuvSpritePaint(red, &small, 0xFFFF0000u);
  KuvSpritePaint(layer, &all, kGrey);
  KuvSpriteSetPos(red, 100, 50, 0);
  KuvSpriteViewCtrl(red, 0);
  KuvSpriteViewCtrl(layer, 1);
  EXPECT_EQ(FrameAndScreen().At(100, 50), kGrey) << "the layer's texture holds the grey";

  auto drawAndCopy = [&] {
    KuvTargetRenderListClear();
    KuvTargetRenderListAdd(red);
    KuvRenderLockEnter();
    EXPECT_EQ(KuvTargetRenderListDraw(), 1);
    KuvRenderLockLeave();
    EXPECT_EQ(KuvSpriteRenderCopy(layer), 1);
  };
  drawAndCopy();
  Image img = FrameAndScreen();
  EXPECT_EQ(img.At(100, 50), 0xFFFF0000u);
  EXPECT_EQ(img.At(129, 69), 0xFFFF0000u);
  // Transparent in the target, so the black behind the layer shows.
  EXPECT_EQ(img.At(99, 50), 0xFF000000u);
  EXPECT_EQ(img.At(130, 69), 0xFF000000u);
  EXPECT_EQ(img.At(640, 400), 0xFF000000u);

  KuvSpriteSetPos(red, 300, 200, 0);
  drawAndCopy();
  img = FrameAndScreen();
  EXPECT_EQ(img.At(100, 50), 0xFF000000u) << "the earlier list's pixels are gone";
  EXPECT_EQ(img.At(300, 200), 0xFFFF0000u);
  EXPECT_EQ(img.At(329, 219), 0xFFFF0000u);
  EXPECT_EQ(img.At(330, 220), 0xFF000000u);
  KuvTargetRenderListClear();
  KuvSpriteRelease(list_, red);
  KuvSpriteRelease(list_, layer);
}

// The list draw takes the render lock, as a frame does: while another
// thread holds it (and the context) the draw waits, rather than finding the
// context taken and drawing nothing.
TEST_F(GlSpriteTest, AListDrawWaitsForARenderLockHeldByAnotherThread) {
  KuvHandle red = KuvSpriteCreate(list_, 30, 20, 10), layer = KuvSpriteCreate(list_, 1280, 720, 20);
  ASSERT_TRUE(red && layer);
  KuvRect small{0, 0, 30, 20};
  KuvSpritePaint(red, &small, 0xFFFF0000u);
  KuvSpriteSetPos(red, 100, 50, 0);
  KuvTargetRenderListAdd(red);
  std::atomic<int> held{0};
  std::thread holder([&] {
    KuvRenderLockEnter();
    kuv::GlBind(Gl());
    held = 1;
    host::SleepMs(100);
    KuvRenderLockLeave();
  });
  while (!held.load()) host::SleepMs(1);
  EXPECT_EQ(KuvTargetRenderListDraw(), 1);
  holder.join();
  EXPECT_EQ(KuvSpriteRenderCopy(layer), 1);
  KuvTargetRenderListClear();
  int pitch = 0, rows = 0;
  const uint32_t* px = KuvSpriteLock(layer, &pitch, &rows);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[50 * pitch + 100], 0xFFFF0000u);
  EXPECT_EQ(px[50 * pitch + 99], 0u);
  KuvSpriteUnlock(layer);
  KuvSpriteRelease(list_, red);
  KuvSpriteRelease(list_, layer);
}

}  // namespace
