// The GPU device in a real window on an X server of its own (Xvfb): the
// window shows the scene that the offscreen driver reads back, keeps
// drawing through a switch to full screen and back. Skipped when no Xvfb
// can be started or the server gives no GL.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/msgbox.h"
#include "kuv/core/test_seams.h"
#include "kuv/include/kuv.h"
#include "kuv/render/device.h"
#include "kuv/render/render_list.h"
#include "tests/support/ppm.h"
#include "tests/support/sprite_params.h"

// Last: its macros would break the headers above.
#include "tests/support/xvfb.h"

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080, kVw = 1280, kVh = 720;
std::string g_display;

bool Capture(int x0, int y0, int w, int h, std::vector<uint32_t>& out) {
  return CaptureRoot(g_display, x0, y0, w, h, out);
}

int Diff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int((a >> (8 * k)) & 0xFF) - int((b >> (8 * k)) & 0xFF)));
  return worst;
}

struct Item {
  SpriteSurface* surface;
  int x, y, mode, rotation;
};

int DrawItem(void* device, void* object) {
  const Item& it = *static_cast<Item*>(object);
  SpriteDrawParams p = SpriteParams(it.surface, static_cast<float>(it.x), static_cast<float>(it.y), it.mode, 0xFFFFFFFF);
  p.rotationZ = static_cast<float>(it.rotation);
  kuv::CurrentDeviceOps()->drawSprite(device, p);
  return 1;
}

// The scene on the current device, in a new active list.
struct Scene {
  std::vector<Item> items;
  KuvHandle list = 0;
  Scene() {
    const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
    auto make = [&](int w, int h, uint32_t fill) {
      SpriteSurface* s = ops->createSurface(KuvGetCore(), w, h);
      int pitch = 0, rows = 0;
      uint32_t* px = ops->lockSurface(KuvGetCore(), s, &pitch, &rows);
      for (int i = 0; i < pitch * rows; ++i) px[i] = fill;
      return s;
    };
    items = {{make(kVw, kVh, 0xFF404040), 0, 0, 1, 0},    {make(300, 200, 0xFFFF0000), 100, 100, 1, 0},
             {make(300, 200, 0xFF00FF00), 500, 100, 1, 0}, {make(500, 120, 0x800000FF), 250, 250, 1, 0},
             {make(200, 200, 0xFFFFFF00), 900, 400, 2, 0}, {make(300, 40, 0xFFFFFFFF), 300, 550, 1, 64}};
    list = KuvRenderInit();
    KuvRenderSetActive(list);
    for (size_t i = 0; i < items.size(); ++i) KuvRenderInsert(list, &items[i], DrawItem, 100 - static_cast<int>(i));
  }
  ~Scene() {
    KuvRenderSetActive(0);
    KuvRenderUninit(list);
    for (Item& it : items) {
      kuv::CurrentDeviceOps()->releaseSurface(KuvGetCore(), it.surface->slot);
      KuvMemoryFree(it.surface);
    }
  }
};

std::vector<uint32_t> g_expected;  // the offscreen read-back, 0xRRGGBB
std::vector<uint32_t> g_windowed, g_full, g_back;
std::atomic<int> g_frames{0}, g_step{0}, g_framesInFull{0};

bool CaptureWindowed(std::vector<uint32_t>& out) { return Capture(320, 180, kVw, kVh, out); }

void MainFrame(void*) {
  ++g_frames;
  switch (g_step.load()) {
    case 0:
      if (g_frames < 20) break;
      host::SleepMs(100);  // the server draws asynchronously
      CaptureWindowed(g_windowed);
      if (KuvWindowChangeMode(1)) g_step = 1;
      break;
    case 1:
      if (!KuvCheckWindowMode()) break;
      if (++g_framesInFull < 20) break;
      host::SleepMs(100);
      Capture(0, 0, kScreenW, kScreenH, g_full);
      KuvWindowChangeMode(0);
      g_step = 2;
      break;
    case 2:
      if (KuvCheckWindowMode()) break;
      if (++g_framesInFull < 40) break;
      host::SleepMs(100);
      CaptureWindowed(g_back);
      g_step = 3;
      KuvEnd();
      break;
    default:
      break;
  }
}
int StartMain() { return KuvTaskCreate(MainFrame, nullptr, 16, nullptr, 1, 0, "StartFunc") ? 1 : 0; }
int StartNothing() { return 1; }

// Pixels of the window's picture that differ from the read-back by more
// than 4 in a channel.
int Mismatches(const std::vector<uint32_t>& shot) {
  int bad = 0;
  for (size_t i = 0; i < shot.size() && i < g_expected.size(); ++i) bad += Diff(shot[i], g_expected[i]) > 4;
  return bad;
}

TEST(RealWindowGpu, ShowsTheOffscreenSceneAndKeepsDrawingThroughFullScreen) {
  host::SetMessageBoxHook([](const host::MessageBoxRequest& r) { return host::DefaultAnswer(r.style); });
  kuv::test::SetPacingSleep([](uint32_t) { host::SleepMs(5); });
  StartupParams p;
  {
    // The scene read back with the offscreen driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    KuvDefaultCreate(&p);
    p.startCallback = StartNothing;
    ASSERT_EQ(KuvInit(&p), 1);
    Scene scene;
    std::vector<uint32_t> px(static_cast<size_t>(kVw) * kVh);
    for (int i = 0; i < 2000 && kuv::RenderFrame() != 1; ++i) host::SleepMs(1);
    KuvRenderLockEnter();
    ASSERT_EQ(kuv::CurrentDeviceOps()->readBack(KuvGetCore(), px.data(), kVw, kVh), 1);
    KuvRenderLockLeave();
    for (uint32_t v : px) g_expected.push_back(v & 0xFFFFFF);
  }
  KuvUninit();

  XvfbServer server(140, 60);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";
  g_display = server.DisplayName();
  setenv("DISPLAY", g_display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  KuvDefaultCreate(&p);  // 1280 x 720 at (320, 180), the GPU device
  p.startCallback = StartMain;
  p.aspect = 1;
  if (KuvInit(&p) != 1) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GTEST_SKIP() << "the X server gave no window or no GL 3.3 context";
  }
  {
    Scene scene;
    EXPECT_EQ(KuvRun(), 0);
  }
  KuvUninit();
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  host::SetMessageBoxHook(nullptr);
  ASSERT_EQ(g_step.load(), 3);

  ASSERT_EQ(g_windowed.size(), g_expected.size());
  EXPECT_EQ(Mismatches(g_windowed), 0);
  std::printf("screenshot: %s\n", WritePpm(g_windowed, kVw, kVh, "gl_x11_windowed").c_str());
  // Full screen: 1280 x 720 scaled by 1.5 onto the whole 1920 x 1080 screen.
  ASSERT_EQ(g_full.size(), static_cast<size_t>(kScreenW) * kScreenH);
  std::printf("screenshot: %s\n", WritePpm(g_full, kScreenW, kScreenH, "gl_x11_fullscreen").c_str());
  auto full = [](int vx, int vy) { return g_full[static_cast<size_t>(vy * 3 / 2) * kScreenW + vx * 3 / 2]; };
  EXPECT_LE(Diff(full(150, 150), 0xFF0000), 4);
  EXPECT_LE(Diff(full(600, 150), 0x00FF00), 4);
  EXPECT_LE(Diff(full(10, 10), 0x404040), 4);
  EXPECT_LE(Diff(full(1000, 500), g_expected[500 * kVw + 1000]), 4);
  // Back in the window, the same picture as before.
  ASSERT_EQ(g_back.size(), g_expected.size());
  EXPECT_EQ(Mismatches(g_back), 0);
}

}  // namespace
