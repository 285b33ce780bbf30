// The text-entry dialog in a real window over the game window (Xvfb),
// opened from another thread as the game thread opens it, answered by
// events and read back; the screen is written as PPM beside the temporary
// files. Skipped when no Xvfb can be started.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "host/clock.h"
#include "host/sjis.h"
#include "kuv/core/window/window.h"
#include "kuv/dialog/dialog.h"
#include "kuv/dialog/text_entry.h"
#include "tests/kuv/dialog/entry_rule.h"
#include "tests/support/core_fixture.h"
#include "tests/support/sdl_events.h"

// Last: its macros would break the headers above.
#include "tests/support/xvfb.h"
#include <X11/Xutil.h>

namespace {

constexpr int kScreenW = 1280, kScreenH = 720;

class TextEntryX11Test : public CoreTest {};

TEST_F(TextEntryX11Test, TheEntryShowsItsJapaneseTitleFieldAndCounterAndAnswersTheWaitingThread) {
  XvfbServer server(170, 20);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";
  setenv("DISPLAY", server.DisplayName().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  host::ClearTestClock();
  StartupParams p = Defaults();
  p.x = 0;
  p.y = 0;
  p.width = 640;
  p.height = 360;
  p.virtualWidth = 640;
  p.virtualHeight = 360;
  ASSERT_EQ(KuvInit(&p), 1);

  const std::string title = host::Utf8ToSjis("文字を入力してください。");
  char text[1025] = {};
  std::snprintf(text, sizeof text, "%s", host::Utf8ToSjis("あいうえおか").c_str());
  int maximum = 10;
  KuvTextEntry entry{title.c_str(), text, sizeof text, EntryRule, &maximum};
  std::atomic<int> result{-2};
  std::thread game([&] { result = KuvDialogTextEntry(&entry); });

  kuv::dialog::TextEntryDialog* dialog = nullptr;
  uint32_t start = host::NowMs();
  int settle = 30;
  while (settle > 0 && host::NowMs() - start < 5000) {
    kuv::PumpOne(5);
    dialog = kuv::dialog::test::OpenEntry();
    if (dialog && dialog->Window().Shown()) --settle;
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Counter(), "12/10(over 2)");
  EXPECT_FALSE(dialog->OkEnabled());
  kuv::dialog::Geometry g = dialog->Window().GetGeometry();
  EXPECT_EQ(g.x, (640 - g.w) / 2) << "centred over the game window";
  char caption[256];
  std::snprintf(caption, sizeof caption, "%s", SDL_GetWindowTitle(dialog->Window().Window()));
  EXPECT_EQ(std::string(caption), "文字を入力してください。");
  std::string shot = (std::filesystem::temp_directory_path() / "kuv_text_entry.ppm").string();
  WriteRootPpm(server.DisplayName(), kScreenW, kScreenH, shot);
  std::printf("screen written to %s\n", shot.c_str());
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(dialog->Window().ReadPixels(&px, &w, &h));
  EXPECT_GT(std::set<uint32_t>(px.begin(), px.end()).size(), 8u) << "field, counter and buttons are drawn";

  // Shortened by one character, then OK: the waiting thread gets the text.
  const uint32_t id = dialog->Window().WindowId();
  for (const SDL_Event& e : {Key(id, true, SDL_SCANCODE_END), Key(id, false, SDL_SCANCODE_END),
                             Key(id, true, SDL_SCANCODE_BACKSPACE), Key(id, false, SDL_SCANCODE_BACKSPACE)}) {
    kuv::dialog::Route(e);
    dialog->Window().Frame();
  }
  EXPECT_EQ(dialog->Counter(), "10/10");
  const int* ok = dialog->OkRect();
  const int x = ok[0] + ok[2] / 2, y = ok[1] + ok[3] / 2;
  for (const SDL_Event& e : {Motion(id, x, y), MouseButton(id, true, x, y, 1), MouseButton(id, false, x, y, 1)}) {
    kuv::dialog::Route(e);
    dialog->Window().Frame();
  }
  start = host::NowMs();
  while (result.load() == -2 && host::NowMs() - start < 5000) kuv::PumpOne(5);
  game.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(std::string(text), host::Utf8ToSjis("あいうえお"));
  EXPECT_EQ(kuv::dialog::test::OpenEntry(), nullptr);
  KuvUninit();
}

}  // namespace
