// One scene drawn on both devices and read back: the GPU device must give
// the software device's pixels within the stated tolerance.
#include <cmath>

#include "tests/kuv/render/gl/gl_fixture.h"

namespace {

class SceneTest : public DeviceTest {
 protected:
  // Grey background; opaque red and green boxes, the green over the red; a
  // half-transparent blue bar; a yellow square in add mode; a tinted
  // gradient; a white bar turned 45 degrees; an opaque multiply.
  Image DrawScene(bool gpu) {
    StartOn(gpu);
    Draw(Params(Solid(1280, 720, 0xFF808080), 0, 0));
    Draw(Params(Solid(200, 150, 0xFFFF0000), 100, 100));
    Draw(Params(Solid(200, 150, 0xFF00FF00), 250, 180));
    Draw(Params(Solid(600, 80, 0x800000FF), 50, 420));
    Draw(Params(Solid(120, 120, 0xFFFFFF00), 800, 80, 2, 0x80FFFFFF));
    SpriteSurface* ramp = Surface(150, 150, [](int x, int y) {
      return 0xFF000000u | (static_cast<uint32_t>(x * 255 / 149) << 16) | (static_cast<uint32_t>(y * 255 / 149) << 8) |
             0x80u;
    });
    Draw(Params(ramp, 1000, 100, 1, 0xFFFF8040));
    SpriteDrawParams bar = Params(Solid(300, 20, 0xFFFFFFFF), 500, 560);
    bar.rotationZ = 64;
    Draw(bar);
    Draw(Params(Solid(100, 100, 0xFF4080C0), 1100, 500, 3));
    Image img = FrameAndScreen();
    Stop();
    return img;
  }
};

TEST_F(SceneTest, TheGpuDeviceDrawsTheSoftwareDevicesPixels) {
  const Image gpu = DrawScene(true), soft = DrawScene(false);
  ASSERT_EQ(gpu.px.size(), soft.px.size());
  // Along the turned bar's edges the two samplers may pick neighbouring
  // texels: pixels whose 3 x 3 neighbourhood is not uniform in the software
  // picture are left out there.
  auto edgeOfBar = [&](int x, int y) {
    if (x < 480 || x > 820 || y < 400 || y > 740) return false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = std::clamp(x + dx, 0, 1279), ny = std::clamp(y + dy, 0, 719);
        if (soft.At(nx, ny) != soft.At(x, y)) return true;
      }
    return false;
  };
  int bad = 0, worst = 0, wx = 0, wy = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      if (edgeOfBar(x, y)) continue;
      const int d = ChannelDiff(gpu.At(x, y), soft.At(x, y));
      if (d > worst) {
        worst = d;
        wx = x;
        wy = y;
      }
      if (d > 4) ++bad;
    }
  EXPECT_EQ(bad, 0) << "worst " << worst << " at " << wx << ", " << wy << ": gpu " << std::hex << gpu.At(wx, wy)
                    << " software " << soft.At(wx, wy) << "\n"
                    << WritePpm(gpu, "scene_gpu") << "\n"
                    << WritePpm(soft, "scene_software");
  // The scene's parts are where they belong (not a comparison of two empty frames).
  EXPECT_EQ(gpu.At(150, 120), 0xFFFF0000u);
  EXPECT_EQ(gpu.At(300, 200), 0xFF00FF00u);
  EXPECT_EQ(gpu.At(650, 570), 0xFFFFFFFFu);  // the bar's middle
}

}  // namespace
