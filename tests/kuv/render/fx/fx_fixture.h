// A headless system on either device with the frame clock driven by the
// test, sprites painted by a function, and the raster and blur parameters.
#pragma once
#include <functional>
#include <vector>

#include "host/clock.h"
#include "kuv/render/fx/fx.h"
#include "kuv/sprite/sprite.h"
#include "tests/kuv/render/gl/gl_fixture.h"

class FxTest : public DeviceTest {
 protected:
  void TearDown() override { StopAll(); }
  void StopAll() {
    uint32_t screen = 0;
    if (ops_) KuvReleaseFxEffect(&screen, kuv::kFxScreenFlag);
    for (KuvHandle s : sprites_) KuvSpriteRelease(list_, s);
    sprites_.clear();
    DeviceTest::TearDown();
  }
  // KuvInit on a device (flags bit 4 cleared when effects are not wanted),
  // the test clock at 1000 ms and the raster phase not started.
  void Begin(bool gpu, bool effects = true) {
    StartOn(gpu, [effects](StartupParams& p) {
      if (!effects) p.flags &= ~0x10u;
    });
    host::SetTestClock(1000);
    KuvUpdateTime();
    kuv::FxRasterPhaseReset();
  }
  void Advance(uint32_t ms) {
    host::AdvanceTestClock(ms);
    KuvUpdateTime();
  }
  KuvHandle Sprite(int w, int h, const std::function<uint32_t(int, int)>& fill, float x = 0, float y = 0,
                   int priority = 100) {
    KuvHandle s = KuvSpriteCreate(list_, w, h, priority);
    EXPECT_NE(s, 0u);
    int pitch = 0;
    uint32_t* px = KuvSpriteLock(s, &pitch, nullptr);
    EXPECT_NE(px, nullptr);
    for (int y0 = 0; y0 < h; ++y0)
      for (int x0 = 0; x0 < w; ++x0) px[y0 * pitch + x0] = fill(x0, y0);
    KuvSpriteUnlock(s);
    KuvSpriteSetPos(s, x, y, 0);
    KuvSpriteViewCtrl(s, 1);
    sprites_.push_back(s);
    return s;
  }
  // The coordinate-coded scene: blue x, green y, red their high bits.
  static uint32_t Coded(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(((x >> 8) | (y >> 8) << 4) << 16 | (y & 0xFF) << 8 | (x & 0xFF));
  }
  // The coded scene filling the virtual screen, and the screen without an effect.
  Image Scene() {
    Sprite(1280, 720, Coded);
    return FrameAndScreen();
  }
  static kuv::FxRecord* Record(KuvHandle sprite) {
    return static_cast<kuv::FxRecord*>(kuv::SpriteFromHandle(sprite)->fxEffect);
  }

  std::vector<KuvHandle> sprites_;
};

inline std::string DeviceName(const testing::TestParamInfo<bool>& i) { return i.param ? "Gpu" : "Software"; }

inline kuv::FxRasterInput Raster(int period, float ax, float ay) { return {period, ax, ay}; }
inline kuv::FxRadialBlurParams Blur(float level, float x, float y) { return {level, x, y}; }
