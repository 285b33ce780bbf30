// The debug windows on screen (offscreen driver): views follow the model,
// closing hides, and a kind-3 row is edited by a double-click.
#include <gtest/gtest.h>

#include "host/clock.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/debug/view.h"
#include "kuv/dialog/dialog.h"
#include "tests/kuv/debug/debug_fixture.h"

namespace {

using kuv::debug::test::ViewOf;

// The display pump's step after the clock moved on by a frame's time.
void Pump(const SDL_Event* e = nullptr) {
  if (e) {
    SDL_Event copy = *e;
    SDL_PushEvent(&copy);
  }
  host::AdvanceTestClock(40);
  kuv::display::PumpEvents();
}

TEST_F(DebugTest, ViewsFollowTheModel) {
  StartDebug();
  ASSERT_NE(ViewOf(kuv::debug::kMainView), nullptr);
  EXPECT_TRUE(ViewOf(kuv::debug::kMainView)->Shown());
  ASSERT_EQ(KuvDebugWindowCreate(16, "output", 1), 1);
  Pump();
  kuv::dialog::Dialog* list = ViewOf(16);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->Shown());
  // Closing a list window hides it and unchecks its menu item.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = list->WindowId();
  Pump(&close);
  Pump();
  EXPECT_FALSE(Visible(16));
  EXPECT_FALSE(list->Shown());
  KuvDebugWindowToggleControl(16);
  Pump();
  EXPECT_TRUE(list->Shown());
  ASSERT_EQ(KuvDebugWindowDelete(16), 1);
  Pump();
  EXPECT_EQ(ViewOf(16), nullptr);
}

TEST_F(DebugTest, FrozenWindowRepaintsOnlyAfterEndUpdate) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(16, "output", 1), 1);
  Pump();
  std::vector<uint32_t> before, frozen, after;
  int w = 0, h = 0;
  Pump();
  ASSERT_TRUE(ViewOf(16)->ReadPixels(&before, &w, &h));
  ASSERT_EQ(KuvBeginUpdate(16), 1);
  for (int i = 0; i < 5; ++i) KuvDebugPrintf(16, "", "row %d", i);
  for (int i = 0; i < 20; ++i) Pump();
  ASSERT_TRUE(ViewOf(16)->ReadPixels(&frozen, &w, &h));
  EXPECT_EQ(frozen, before);
  KuvEndUpdate();
  for (int i = 0; i < 3; ++i) Pump();
  ASSERT_TRUE(ViewOf(16)->ReadPixels(&after, &w, &h));
  EXPECT_NE(after, before);
}

TEST_F(DebugTest, DoubleClickEditsAWatchedValue) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(11, "memory", 3), 1);
  int values[4] = {10, 11, 12, 13};
  KuvDebugSetData(11, values, 4);
  host::AdvanceTestClock(1000);
  Pump();
  kuv::dialog::Dialog* view = ViewOf(11);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Rows(11)[2].second, "12");
  uint32_t id = view->WindowId();
  // Row 2: under the header, two rows of 18 pixels down.
  const int x = 20, y = 2 + 18 * 3 + 9;
  SDL_Event move = Motion(id, x, y);
  Pump(&move);
  for (int click = 1; click <= 2; ++click) {
    SDL_Event down = MouseButton(id, true, x, y, click), up = MouseButton(id, false, x, y, click);
    Pump(&down);
    Pump(&up);
  }
  Pump();
  {
    kuv::debug::Model& m = kuv::debug::TheModel();
    std::lock_guard<std::mutex> lock(m.mutex);
    ASSERT_TRUE(kuv::debug::FindWindow(m, 11)->editing) << "the edit field is open";
  }
  SDL_Event text = Text(id, "123");
  Pump(&text);
  SDL_Event enter = Key(id, true, SDL_SCANCODE_RETURN), release = Key(id, false, SDL_SCANCODE_RETURN);
  Pump(&enter);
  Pump(&release);
  Pump();
  EXPECT_EQ(values[2], 123);
  EXPECT_EQ(values[1], 11);
  EXPECT_EQ(Rows(11)[2].second, "123");
}

}  // namespace

namespace {

// A click on the main window's menu bar, then on the n-th item of its popup.
void ChooseMenuItem(uint32_t id, int item) {
  for (const auto& [x, y] : {std::pair{20, 10}, std::pair{40, 31 + 18 * item}}) {
    SDL_Event move = Motion(id, x, y);
    Pump(&move);
    SDL_Event down = MouseButton(id, true, x, y, 1), up = MouseButton(id, false, x, y, 1);
    Pump(&down);
    Pump(&up);
    Pump();
  }
}

TEST_F(DebugTest, MainWindowMenuHidesAndShowsTheListWindows) {
  StartDebug();
  ASSERT_EQ(KuvDebugWindowCreate(16, "output", 1), 1);
  Pump();
  kuv::dialog::Dialog* main = ViewOf(kuv::debug::kMainView);
  ASSERT_NE(main, nullptr);
  // Items: output, system, show all, hide all, end.
  ChooseMenuItem(main->WindowId(), 3);
  EXPECT_FALSE(Visible(0));
  EXPECT_FALSE(Visible(16));
  ChooseMenuItem(main->WindowId(), 0);
  EXPECT_TRUE(Visible(16)) << "a window's item toggles it";
  EXPECT_FALSE(Visible(0));
  ChooseMenuItem(main->WindowId(), 2);
  EXPECT_TRUE(Visible(0));
}

}  // namespace
