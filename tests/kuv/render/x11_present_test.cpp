// The software device presenting into a real window on an X server of its
// own (Xvfb): a scene of coloured surfaces, read back from the root window
// and written to /tmp as PPM. Skipped when no Xvfb can be started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock.h"
#include "kuv/include/kuv.h"
#include "host/msgbox.h"
#include "kuv/render/device.h"
#include "kuv/core/test_seams.h"
#include "tests/support/ppm.h"
#include "tests/support/sprite_params.h"

// Last: its macros would break the headers above.
#include "tests/support/xvfb.h"

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
std::string g_display;

bool Capture(std::vector<uint32_t>& out) { return CaptureRoot(g_display, 0, 0, kScreenW, kScreenH, out); }

struct Item {
  SpriteSurface* surface;
  int x, y, mode;
  uint32_t colour;
  int rotation;
};
std::vector<Item> g_items;

int DrawItem(void* device, void* object) {
  const Item& it = *static_cast<Item*>(object);
  SpriteDrawParams p = SpriteParams(it.surface, static_cast<float>(it.x), static_cast<float>(it.y), it.mode, it.colour);
  p.rotationZ = static_cast<float>(it.rotation);
  kuv::CurrentDeviceOps()->drawSprite(device, p);
  return 1;
}

// The first GL or EGL driver library (or the GL loader) mapped into the
// process, or "".
std::string MappedGlLibrary() {
  std::FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return "";
  char line[1024];
  std::string found;
  while (found.empty() && std::fgets(line, sizeof line, f))
    for (const char* name : {"libGLX", "libEGL", "libGL.so", "_dri.so", "libgallium", "libepoxy"})
      if (std::strstr(line, name)) found = line;
  std::fclose(f);
  return found;
}

std::atomic<int> g_frames{0};
std::vector<uint32_t> g_shot;
bool g_captured = false;
// Read back while the window is up: it goes with KuvRun's end.
void MainFrame(void*) {
  if (++g_frames != 30) return;
  host::SleepMs(100);  // the server draws asynchronously
  g_captured = Capture(g_shot);
  KuvEnd();
}
int StartMain() { return KuvTaskCreate(MainFrame, nullptr, 16, nullptr, 1, 0, "StartFunc") ? 1 : 0; }

TEST(RealWindowPresent, ASceneOfSurfacesReachesTheScreen) {
  XvfbServer server(40, 40);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";
  g_display = server.DisplayName();
  setenv("DISPLAY", g_display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  host::SetMessageBoxHook([](const host::MessageBoxRequest& r) { return host::DefaultAnswer(r.style); });
  kuv::test::SetPacingSleep([](uint32_t) { host::SleepMs(5); });
  StartupParams p;
  KuvDefaultCreate(&p);  // 1280 x 720 at (320, 180)
  p.flags &= ~8u;        // the software device's present
  p.startCallback = StartMain;
  ASSERT_EQ(KuvInit(&p), 1);
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  ASSERT_NE(ops, nullptr);
  auto make = [&](int w, int h, uint32_t fill) {
    SpriteSurface* s = ops->createSurface(KuvGetCore(), w, h);
    int pitch = 0, rows = 0;
    uint32_t* px = ops->lockSurface(KuvGetCore(), s, &pitch, &rows);
    for (int i = 0; i < pitch * rows; ++i) px[i] = fill;
    return s;
  };
  // A grey background, red and green boxes, a half-transparent blue one over
  // both, an added yellow, a turned white bar.
  g_items = {{make(1280, 720, 0xFF404040), 0, 0, 1, 0xFFFFFFFF, 0},
             {make(300, 200, 0xFFFF0000), 100, 100, 1, 0xFFFFFFFF, 0},
             {make(300, 200, 0xFF00FF00), 500, 100, 1, 0xFFFFFFFF, 0},
             {make(500, 120, 0x800000FF), 250, 250, 1, 0xFFFFFFFF, 0},
             {make(200, 200, 0xFFFFFF00), 900, 400, 2, 0xFFFFFFFF, 0},
             {make(300, 40, 0xFFFFFFFF), 300, 550, 1, 0xFFFFFFFF, 64}};
  KuvHandle list = KuvRenderInit();
  KuvRenderSetActive(list);
  for (size_t i = 0; i < g_items.size(); ++i) KuvRenderInsert(list, &g_items[i], DrawItem, 100 - static_cast<int>(i));
  EXPECT_EQ(KuvRun(), 0);
  ASSERT_TRUE(g_captured);
  const std::vector<uint32_t>& shot = g_shot;
  std::printf("screenshot: %s\n", WritePpm(shot, kScreenW, kScreenH, "render_x11_scene").c_str());
  auto at = [&](int x, int y) { return shot[static_cast<size_t>(y) * kScreenW + x]; };
  // The client area starts at (320, 180); nothing is scaled (client = virtual).
  EXPECT_EQ(at(320 + 10, 180 + 10), 0x3E3E3Eu);  // background: the alpha formula on black
  EXPECT_EQ(at(320 + 150, 180 + 150), 0xFC0000u);
  EXPECT_EQ(at(320 + 600, 180 + 150), 0x00FC00u);
  EXPECT_EQ(at(320 + 1000, 180 + 500), 0xFFFF3Eu);  // yellow added to grey
  // Blue at half strength over red.
  uint32_t mixed = at(320 + 300, 180 + 280);
  EXPECT_GT(mixed & 0xFF, 0x60u);
  EXPECT_GT((mixed >> 16) & 0xFF, 0x60u);
  EXPECT_EQ(at(10, 10), 0xFFFFFFu);  // the root outside the window stays white
  // The window surface is plain memory: SDL loaded no GL driver for it.
  EXPECT_EQ(MappedGlLibrary(), "");
  KuvRenderSetActive(0);
  KuvRenderUninit(list);
  for (Item& it : g_items) {
    ops->releaseSurface(KuvGetCore(), it.surface->slot);
    KuvMemoryFree(it.surface);
  }
  KuvUninit();
  host::SetMessageBoxHook(nullptr);
}

}  // namespace
