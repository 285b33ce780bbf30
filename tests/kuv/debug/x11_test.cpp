// The debug windows as real X windows beside the game window (Xvfb): the
// screen is read back and written as PPM beside the temporary files.
// Skipped when no Xvfb can be started.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "host/clock.h"
#include "host/sjis.h"
#include "kuv/core/window/window.h"
#include "kuv/debug/view.h"
#include "kuv/dialog/dialog.h"
#include "tests/kuv/debug/debug_fixture.h"

// Last: its macros would break the headers above.
#include "tests/support/xvfb.h"
#include <X11/Xutil.h>

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;

// Top-level windows that are mapped, by their position.
std::set<std::pair<int, int>> MappedTopLevels(Display* d) {
  std::set<std::pair<int, int>> out;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 1)
      out.insert({a.x, a.y});
  }
  if (children) XFree(children);
  return out;
}

TEST_F(DebugTest, DebugWindowsAreRealWindowsBesideTheGameWindow) {
  XvfbServer server(190, 100);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";
  setenv("DISPLAY", server.DisplayName().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  host::ClearTestClock();
  StartupParams p = DebugDefaults();
  p.x = 0;
  p.y = 0;
  p.width = 640;
  p.height = 360;
  p.virtualWidth = 640;
  p.virtualHeight = 360;
  ASSERT_EQ(KuvInit(&p), 1);
  ASSERT_EQ(KuvDebugWindowCreate(10, "history", 1), 1);
  for (int i = 0; i < 20; ++i) KuvDebugPrintf(10, "", "trace line %d", i);
  KuvDebugPrintf(0, "", "%s", SJ("システムの行").c_str());
  Tick();
  kuv::dialog::Dialog* list = kuv::debug::test::ViewOf(10);
  kuv::dialog::Dialog* main = kuv::debug::test::ViewOf(kuv::debug::kMainView);
  ASSERT_TRUE(list && main);
  list->SetGeometry({700, 400, 300, 230});
  main->SetGeometry({700, 0, 320, 330});
  Display* d = XOpenDisplay(server.DisplayName().c_str());
  ASSERT_NE(d, nullptr);
  // Until the server shows all three (at most 5 s), and a little longer so
  // that the last frames are drawn.
  std::set<std::pair<int, int>> windows;
  uint32_t start = host::NowMs();
  int settle = 20;
  while (settle > 0 && host::NowMs() - start < 5000) {
    kuv::PumpOne(5);
    Tick();
    windows = MappedTopLevels(d);
    if (windows.count({0, 0}) && windows.count({700, 0}) && windows.count({700, 400})) --settle;
  }
  EXPECT_TRUE(windows.count({0, 0})) << "the game window";
  EXPECT_TRUE(windows.count({700, 0})) << "the main debug window";
  EXPECT_TRUE(windows.count({700, 400})) << "the list window";
  std::string shot = (std::filesystem::temp_directory_path() / "kuv_debug_windows.ppm").string();
  WriteRootPpm(server.DisplayName(), kScreenW, kScreenH, shot);
  XCloseDisplay(d);
  std::printf("screen written to %s\n", shot.c_str());

  // The status rows were drawn: the window is not one colour.
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(main->ReadPixels(&px, &w, &h));
  std::set<uint32_t> colours(px.begin(), px.end());
  EXPECT_GT(colours.size(), 4u);
  End();
}

}  // namespace
