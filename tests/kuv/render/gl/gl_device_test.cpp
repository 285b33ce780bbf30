// The GPU device's record, targets, compose and texture table, and the
// context rule between threads.
#include <atomic>
#include <thread>

#include "host/sjis.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/core/debug/trace.h"
#include "kuv/image/image.h"
#include "tests/kuv/render/gl/gl_fixture.h"

namespace {

class GlDeviceTest : public DeviceTest {
 protected:
  static bool Traced(const std::string& line) {
    for (const std::string& l : kuv::TraceLines(kuv::kDebuggerWindow))
      if (l == line) return true;
    return false;
  }
  // Runs fn on a thread of its own, as a work-thread job runs, and waits for it.
  static void OnWorkThread(const std::function<void()>& fn) { std::thread(fn).join(); }
};

TEST_F(GlDeviceTest, TargetsAreSizedByTheVirtualScreenAndThePowerOfTwoFlag) {
  StartOn(true, [](StartupParams& p) {
    p.virtualWidth = 800;
    p.virtualHeight = 600;
    p.width = 800;
    p.height = 600;
  });
  kuv::GlDevice* d = Gl();
  EXPECT_EQ(d->render.width, 800);
  EXPECT_EQ(d->render.height, 800);
  EXPECT_EQ(d->temp.width, 1024);
  EXPECT_EQ(d->effect[1].width, 800);
  EXPECT_FLOAT_EQ(d->composeQuad[0][2], 0.0f);
  EXPECT_FLOAT_EQ(d->composeQuad[0][3], 100.0f / 800.0f);
  KuvSetPow(1);
  Draw(Params(Solid(800, 600, 0xFF336699u), 0, 0));
  const Image img = FrameAndScreen();  // the targets are rebuilt on the drawing thread
  EXPECT_EQ(d->render.width, 1024);
  EXPECT_EQ(d->render.height, 1024);
  EXPECT_FLOAT_EQ(d->composeQuad[0][2], 112.0f / 1024.0f);
  EXPECT_FLOAT_EQ(d->composeQuad[2][2], 912.0f / 1024.0f);
  EXPECT_EQ(img.At(0, 0), 0xFF336699u);
  EXPECT_EQ(img.At(799, 599), 0xFF336699u);
  // The temporary target's side by the table, else the next power of two.
  const int sides[][2] = {{800, 1024},  {1024, 2048}, {1280, 2048}, {1440, 2048}, {1680, 2048},
                          {1920, 2560}, {2048, 2560}, {2560, 3840}, {640, 1024},  {1000, 1024}};
  for (const auto& s : sides) EXPECT_EQ(kuv::GlTempTargetSide(s[0], s[0] / 2), s[1]) << s[0];
}

TEST_F(GlDeviceTest, FullScreenInAspectMode1LeavesBlackBandsAboveAndBelow) {
  // The window covers a 1920 x 1200 monitor; 1280 x 720 fits at 1920 x 1080.
  KuvSetDesktopRect(1, 1920, 1200);
  StartOn(true, [](StartupParams& p) {
    p.width = 1920;
    p.height = 1200;
    p.aspect = 1;
  });
  KuvSetDesktopRect(0, 0, 0);
  const int32_t monitor[4] = {0, 0, 1920, 1200};
  ASSERT_EQ(ops_->switchMode(KuvGetCore(), 1, monitor), 1);
  int32_t rect[4];
  ops_->aspectRect(KuvGetCore(), rect);
  EXPECT_EQ(rect[1], 60);
  EXPECT_EQ(rect[3], 1140);
  Draw(Params(Solid(1280, 720, 0xFFFFFFFFu), 0, 0));
  Frame();
  const Image win = Window();
  ASSERT_EQ(win.width, 1920);
  ASSERT_EQ(win.height, 1200);
  for (int y : {0, 59, 1140, 1199})
    for (int x : {0, 960, 1919}) EXPECT_EQ(win.At(x, y) & 0xFFFFFF, 0u) << x << ", " << y;
  // The first and last rows of the picture take some of the render target's
  // clear colour under the linear filter of the defaults.
  for (int y : {62, 600, 1137})
    for (int x : {0, 960, 1919}) EXPECT_EQ(win.At(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << ", " << y;
}

// In full screen, filter 3 composes through the bicubic program; when that
// cannot be made, the trace says so and the compose samples by point.
TEST_F(GlDeviceTest, Filter3ComposesASmoothRampOrFallsBackToPointWithItsTrace) {
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken);
    kuv::TraceClear();
    kuv::test::SetFailPoint([broken](kuv::test::FailPoint f) {
      return broken && f == kuv::test::FailPoint::BicubicEffect;
    });
    StartOn(true, [](StartupParams& p) {
      p.flags |= 1u << 11;  // filter 3
      p.virtualWidth = 320;
      p.virtualHeight = 180;
      p.aspect = 0;
    });
    const int32_t monitor[4] = {0, 0, 1280, 720};
    ASSERT_EQ(ops_->switchMode(KuvGetCore(), 1, monitor), 1);
    EXPECT_EQ(Gl()->filter, 3);
    // Steps of 8 levels a texel across 32 texels, four times over.
    Draw(Params(Surface(320, 180, [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x % 32 * 8) << 8; }), 0,
                0));
    Frame();
    const Image win = Window();
    EXPECT_EQ(Traced("Load Library Error : FX.dll \n"), broken);
    // Four window pixels a texel: within one ramp (window x 16 .. 110),
    // point gives steps of 8 every fourth pixel, bicubic steps of about 2.
    int biggest = 0;
    for (int x = 17; x < 110; ++x) {
      const int a = static_cast<int>((win.At(x - 1, 300) >> 8) & 0xFF), b = static_cast<int>((win.At(x, 300) >> 8) & 0xFF);
      EXPECT_GE(b, a) << x;
      biggest = std::max(biggest, b - a);
    }
    if (broken)
      EXPECT_EQ(biggest, 8);
    else
      EXPECT_LE(biggest, 3);
    Stop();
  }
}

TEST_F(GlDeviceTest, WithoutAContextStartUpFailsWithBothBoxesAndNoSoftwareDevice) {
  kuv::test::SetFailPoint([](kuv::test::FailPoint f) { return f == kuv::test::FailPoint::GlContext; });
  StartupParams p = Defaults();
  EXPECT_EQ(KuvInit(&p), 0);
  const std::vector<CapturedBox> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "IDirect3DDevice9のインターフェイスの取得に失敗。");
  EXPECT_EQ(boxes[0].caption, "初期化エラー");
  EXPECT_EQ(boxes[1].text, "DirectX9.0c の初期化に失敗しました。");
  EXPECT_EQ(kuv::CurrentDevice(), nullptr);
}

TEST_F(GlDeviceTest, TheTableRefusesTheSurfaceAfterItsLastEntryAndSizesOfZero) {
  StartOn(true);
  kuv::GlDevice* d = Gl();
  ASSERT_EQ(d->capacity, 256);
  std::vector<SpriteSurface*> made;
  while (d->live.load() < d->capacity) {
    SpriteSurface* s = ops_->createSurface(d, 2, 2);
    ASSERT_NE(s, nullptr);
    made.push_back(s);
  }
  EXPECT_EQ(ops_->createSurface(d, 2, 2), nullptr);
  ops_->releaseSurface(d, made.back()->slot);
  KuvMemoryFree(made.back());
  made.pop_back();
  EXPECT_EQ(ops_->createSurface(d, 0, 10), nullptr);
  EXPECT_EQ(ops_->createSurface(d, 10, -1), nullptr);
  EXPECT_EQ(ops_->createSurface(d, d->maxTexture + 1, 1), nullptr);
  EXPECT_EQ(d->live.load(), d->capacity - 1);  // the refused ones gave their slot back
  for (SpriteSurface* s : made) {
    ops_->releaseSurface(d, s->slot);
    KuvMemoryFree(s);
  }
}

TEST_F(GlDeviceTest, WithThePowerOfTwoFlagAPngGetsARoundedStoreAndKeepsItsImageSize) {
  StartOn(true);
  KuvSetPow(1);
  std::vector<uint32_t> px(100 * 60, 0xFF10A0F0u);
  std::string png;
  ASSERT_TRUE(kuv::PngEncode(kuv::PixelView{px.data(), 100, 60, 100}, true, &png));
  KuvHandle s = KuvSpriteLoadMemory(list_, "pic.png", png.data(), static_cast<int>(png.size()), 10);
  ASSERT_NE(s, 0u);
  SpriteInfo info{};
  ASSERT_EQ(KuvSpriteGetInfo(s, &info), 1);
  EXPECT_EQ(info.imageWidth, 100);
  EXPECT_EQ(info.imageHeight, 60);
  EXPECT_EQ(info.surfaceWidth, 128);
  EXPECT_EQ(info.surfaceHeight, 64);
  KuvSpriteSetPos(s, 10, 10, 0);
  KuvSpriteViewCtrl(s, 1);
  const Image img = FrameAndScreen();
  EXPECT_EQ(img.At(10, 10), 0xFF10A0F0u);
  EXPECT_EQ(img.At(109, 69), 0xFF10A0F0u);
  EXPECT_EQ(img.At(110, 69), 0xFF000000u);  // the store's padding is not drawn
  // Reading the sprite's sizes or testing a hit does not send the store again.
  kuv::TextureSlot* slot = nullptr;
  for (int i = 0; i < Gl()->capacity && !slot; ++i)
    if (std::string(Gl()->slots[i].name) == "pic.png") slot = &Gl()->slots[i];
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(slot->dirty.load());
  KuvSpriteGetInfo(s, &info);
  KuvSpriteHit(s, 20, 20, 1);
  EXPECT_FALSE(slot->dirty.load());
  KuvSpriteLock(s, nullptr, nullptr);
  KuvSpriteUnlock(s);
  EXPECT_TRUE(slot->dirty.load());
  KuvSpriteRelease(list_, s);
}

// Pixels written by the work thread inside the render lock reach the next
// frame; surfaces released there leave no GL texture behind once a frame
// has run on the GL thread.
TEST_F(GlDeviceTest, WorkThreadPaintsShowAndItsReleasesFreeTheGlTextures) {
  StartOn(true);
  kuv::GlDevice* d = Gl();
  Frame();
  const int startTextures = d->glTextures.load();
  KuvHandle s = KuvSpriteCreate(list_, 40, 40, 10);
  KuvRect all{0, 0, 40, 40};
  KuvSpritePaint(s, &all, 0xFF0000FFu);
  KuvSpriteSetPos(s, 20, 20, 0);
  KuvSpriteViewCtrl(s, 1);
  EXPECT_EQ(FrameAndScreen().At(30, 30), 0xFF0000FFu);
  EXPECT_EQ(d->glTextures.load(), startTextures + 1);
  OnWorkThread([s, &all] {
    KuvRenderLockEnter();
    KuvSpritePaint(s, &all, 0xFFFFFF00u);
    KuvRenderLockLeave();
  });
  EXPECT_EQ(FrameAndScreen().At(30, 30), 0xFFFFFF00u);
  OnWorkThread([this, s] {
    KuvRenderLockEnter();
    KuvSpriteRelease(list_, s);
    KuvRenderLockLeave();
  });
  EXPECT_EQ(d->boundThread.load(), 0u);  // the work thread never bound it
  Frame();
  EXPECT_EQ(d->glTextures.load(), startTextures);
}

// The context is current only on the thread inside the render lock and
// gone from it once the lock is left; a frame on another thread while a
// thread keeps the context is skipped, not drawn without one.
TEST_F(GlDeviceTest, TheContextFollowsTheRenderLockAndABlockedFrameIsSkipped) {
  StartOn(true);
  kuv::GlDevice* d = Gl();
  Draw(Params(Solid(10, 10, 0xFFFFFFFFu), 0, 0));
  Frame();
  EXPECT_EQ(d->boundThread.load(), 0u);
  KuvRenderLockEnter();
  KuvRenderLockEnter();
  ASSERT_TRUE(kuv::GlBind(d));
  KuvRenderLockLeave();
  EXPECT_EQ(d->boundThread.load(), host::CurrentThreadId());  // still inside the outer hold
  KuvRenderLockLeave();
  EXPECT_EQ(d->boundThread.load(), 0u);

  std::atomic<int> step{0};
  std::thread holder([&] {
    // Bound outside any lock, as an abandoned thread would leave it (once
    // the game thread's frame has given it up).
    while (!kuv::GlBind(d)) host::SleepMs(1);
    step = 1;
    while (step != 2) host::SleepMs(1);
    kuv::GlUnbind(d);
  });
  while (step != 1) host::SleepMs(1);
  int drawn = 0;
  for (int i = 0; i < 200 && !drawn; ++i) drawn = kuv::RenderFrame();
  EXPECT_EQ(drawn, 0);
  step = 2;
  holder.join();
  Frame();
  EXPECT_EQ(Screen().At(5, 5), 0xFFFFFFFFu);
}

TEST_F(GlDeviceTest, GlLosesNoDeviceAndResetsRebuildForTheNewSizes) {
  StartOn(true);
  kuv::TraceClear();
  EXPECT_EQ(ops_->needsRestore(KuvGetCore()), 0);
  EXPECT_EQ(ops_->restore(KuvGetCore()), 0);
  EXPECT_TRUE(Traced("Reset -> start : Kuv3DDeviceRestore\n"));
  EXPECT_TRUE(Traced("Reset -> not lost\n"));
  EXPECT_TRUE(Traced("Reset -> end : Kuv3DDeviceRestore\n"));
  ops_->resize(KuvGetCore(), 640, 360);
  EXPECT_TRUE(Traced("Reset -> start : Kuv3DDeviceReset\n"));
  EXPECT_TRUE(Traced("Reset -> end : Kuv3DDeviceReset\n"));
  EXPECT_EQ(Gl()->windowedFilter, 2);  // the defaults ask for linear; the window is not 1:1
  Draw(Params(Solid(10, 10, 0xFF00FF00u), 0, 0));
  EXPECT_EQ(FrameAndScreen().At(5, 5), 0xFF00FF00u);
  EXPECT_GT(kuv::DeviceTextureMemory(), 0u);
  EXPECT_GT(kuv::DeviceTextureMemoryMb(), 0);  // the debug window's VRAM row
  KuvDeviceCaps caps{};
  ASSERT_EQ(KuvDeviceGetCaps(&caps), 1);  // the script's device queries
  EXPECT_EQ(caps.maxTextureWidth, Gl()->maxTexture);
  EXPECT_GE(caps.maxTextureHeight, 2048);
  EXPECT_EQ(caps.pow2Only, 0);
  // Without the driver's figure both read the free memory, which moves between the two reads.
  EXPECT_NEAR(caps.textureMemoryMiB, kuv::DeviceTextureMemoryMb(), 256);
  // The camera tool's view of the camera, and its move.
  float from[3], at[3], up[3];
  ASSERT_TRUE(kuv::DeviceGetCamera(from, at, up));
  EXPECT_EQ(from[2], -5.0f);
  EXPECT_EQ(up[1], 1.0f);
  const float moved[3] = {1, 0, -5};
  ASSERT_TRUE(kuv::DeviceSetCamera(moved, at, up));
  EXPECT_EQ(Gl()->eye.x, 1.0f);
}

}  // namespace
