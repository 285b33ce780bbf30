// A real window on an X server of its own (Xvfb, white root): it opens at
// the configured client size filled with the clear colour, switches to full
// screen over the whole screen and back to the same client area. The root
// window is read back after each step and written beside the test's temp
// files as PPM. Skipped when no Xvfb can be started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "host/clock.h"
#include "kuv/include/kuv.h"
#include "host/msgbox.h"
#include "kuv/core/test_seams.h"

// Last: its macros (None, Bool, Status) would break the headers above.
#include "tests/support/xvfb.h"
#include <X11/Xutil.h>

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;

struct Screen {
  std::string display;
};
Screen g_screen;

// The root window's pixels as 0xRRGGBB.
struct Shot {
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * kScreenW + x]; }
};

bool Capture(Shot& out) {
  Display* d = XOpenDisplay(g_screen.display.c_str());
  if (!d) return false;
  XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, kScreenW, kScreenH, AllPlanes, ZPixmap);
  if (!img) {
    XCloseDisplay(d);
    return false;
  }
  out.px.resize(static_cast<size_t>(kScreenW) * kScreenH);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) out.px[static_cast<size_t>(y) * kScreenW + x] = XGetPixel(img, x, y) & 0xFFFFFF;
  XDestroyImage(img);
  XCloseDisplay(d);
  return true;
}

void WritePpm(const Shot& s, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", kScreenW, kScreenH);
  for (uint32_t p : s.px) {
    unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                            static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// True when exactly the rect (x0, y0)-(x1, y1) (exclusive) is black, checked
// at its corners from both sides.
bool BlackRectOnly(const Shot& s, int x0, int y0, int x1, int y1) {
  auto black = [&](int x, int y) { return s.At(x, y) == 0; };
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < kScreenW && y < kScreenH; };
  const int xs[] = {x0, x1 - 1, (x0 + x1) / 2}, ys[] = {y0, y1 - 1, (y0 + y1) / 2};
  for (int x : xs)
    for (int y : ys)
      if (!black(x, y)) return false;
  const int out[][2] = {{x0 - 1, y0}, {x1, y1 - 1}, {x0, y0 - 1}, {x1 - 1, y1}};
  for (const auto& p : out)
    if (inside(p[0], p[1]) && black(p[0], p[1])) return false;
  return true;
}

// Polls the screen until the picture is as expected (the server draws
// asynchronously), at most 2 s; writes the last capture.
bool WaitForPicture(const std::string& name, int x0, int y0, int x1, int y1) {
  Shot s;
  bool ok = false;
  for (int i = 0; i < 100 && !ok; ++i) {
    ok = Capture(s) && BlackRectOnly(s, x0, y0, x1, y1);
    if (!ok) host::SleepMs(20);
  }
  if (!s.px.empty()) {
    std::string path = testing::TempDir() + "x11_" + name + ".ppm";
    WritePpm(s, path);
    std::printf("screenshot: %s\n", path.c_str());
  }
  return ok;
}

std::function<void(int)> g_onFrame;
void MainFrame(void*) {
  static int frame = 0;
  g_onFrame(++frame);
}
int StartMain() { return KuvTaskCreate(MainFrame, nullptr, 16, nullptr, 1, 0, "StartFunc") ? 1 : 0; }

TEST(RealWindow, OpensAtItsSizeGoesFullScreenAndComesBack) {
  XvfbServer server(90, 100);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";
  g_screen.display = server.DisplayName();
  setenv("DISPLAY", g_screen.display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  host::SetMessageBoxHook([](const host::MessageBoxRequest& r) { return host::DefaultAnswer(r.style); });
  kuv::test::SetPacingSleep([](uint32_t) { host::SleepMs(5); });

  StartupParams p;
  KuvDefaultCreate(&p);
  p.flags &= ~8u;  // the window's own clear fill, shown before any frame
  EXPECT_EQ(p.x, 320);  // centred on the 1920 x 1080 screen
  EXPECT_EQ(p.y, 180);
  p.startCallback = StartMain;
  p.title = "Window";
  static std::atomic<int> step{0};
  static std::atomic<bool> windowed{false}, full{false}, back{false};
  g_onFrame = [](int) {
    switch (step.load()) {
      case 0:
        windowed = WaitForPicture("windowed", 320, 180, 1600, 900);
        if (KuvWindowChangeMode(1)) step = 1;  // refused until KuvRun marks the system running
        break;
      case 1:
        if (!KuvCheckWindowMode()) break;
        full = WaitForPicture("fullscreen", 0, 0, kScreenW, kScreenH);
        KuvWindowChangeMode(0);
        step = 2;
        break;
      case 2:
        if (KuvCheckWindowMode()) break;
        back = WaitForPicture("back", 320, 180, 1600, 900);
        step = 3;
        KuvEnd();
        break;
      default:
        break;
    }
  };
  ASSERT_EQ(KuvInit(&p), 1);
  EXPECT_EQ(KuvRun(), 0);
  EXPECT_TRUE(windowed);
  EXPECT_TRUE(full);
  EXPECT_TRUE(back);
  StartupParams live;
  KuvGetSystemParameters(&live);
  EXPECT_EQ(live.width, 1280);
  EXPECT_EQ(live.height, 720);
  EXPECT_EQ(live.x, 320);
  EXPECT_EQ(live.y, 180);
  KuvUninit();
  host::SetMessageBoxHook(nullptr);
}

}  // namespace
