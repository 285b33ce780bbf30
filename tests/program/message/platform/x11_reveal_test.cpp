// The script's reveal task in the real Game on an X server of its own, on a
// stepped clock: at the middle of the reveal the left of the line has ink
// and its right none, once it is complete all of it. Skipped when no Xvfb can
// be started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_folder.h"

// Last: its macros would break the headers above.
#include "tests/support/xvfb.h"

namespace {

constexpr int kLeft = 320, kTop = 180;  // the 1280 x 720 client area, centred
constexpr int kLineX = 100, kLineY = 300, kLineHeight = 30;

TEST(RevealOnAScreen, TheMiddleFrameInksTheLeftOfTheLineAndTheEndAllOfIt) {
  XvfbServer server(330, 30);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";
  // Over a grey ground. Text speed 50 (the default): the line takes
  // (length / 24) x 50 ms, about 800 ms, then holds for longer than the rest
  // of the run.
  GameFolder game(R"(
    sp_create 0, file(#FF404040), 0, 0, 1280, 720
    run 0, 0, 0
    text_init 24, 0, 0, 480, 64, 0, 0, 0
    text_start_reveal_task "The cat sat on the mat today", 100, 300, 480, 64
    wait 340, 0
    text_set_icon_mode 0
    wait 760, 0
    text_set_icon_mode 1
    wait 100, 0
    end
  )");
  // 8 ms of game time a frame: the middle lasts a good many frames.
  const pid_t pid = game.Start(
      {"KUV_TRACE=1", "KUV_TEST_FRAME_MS=8", "DISPLAY=" + server.DisplayName(), "SDL_VIDEODRIVER=x11"}, "/DIB");
  std::vector<uint32_t> middle, end;
  ASSERT_TRUE(game.WaitForOutput("text_set_icon_mode 0", 15000)) << game.Output();
  ASSERT_TRUE(CaptureRoot(server.DisplayName(), kLeft, kTop, 1280, 720, middle));
  ASSERT_TRUE(game.WaitForOutput("text_set_icon_mode 1", 15000)) << game.Output();
  ASSERT_TRUE(CaptureRoot(server.DisplayName(), kLeft, kTop, 1280, 720, end));
  EXPECT_EQ(GameFolder::Wait(pid), 0) << game.Output();
  const uint32_t background = end[5 * 1280 + 5];
  // Inked pixels of the line's rows in columns [x0, x1).
  const auto ink = [&](const std::vector<uint32_t>& shot, int x0, int x1) {
    int n = 0;
    for (int y = kLineY; y < kLineY + kLineHeight; ++y)
      for (int x = x0; x < x1; ++x) n += shot[size_t(y) * 1280 + size_t(x)] != background;
    return n;
  };
  // The line's inked extent once it is all shown.
  int first = -1, last = -1;
  for (int x = kLineX; x < kLineX + 512; ++x)
    if (ink(end, x, x + 1)) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, kLineX) << "nothing drawn";
  ASSERT_GT(last - first, 200) << "the line is shorter than expected";
  const int quarter = (last - first) / 4;
  // How far the middle frame's ink reaches, for the failure message.
  int reached = first;
  for (int x = first; x <= last; ++x)
    if (ink(middle, x, x + 1)) reached = x;
  EXPECT_GT(ink(middle, first, first + quarter), 0) << reached;
  EXPECT_EQ(ink(middle, last - quarter, last + 1), 0) << reached << " of " << first << "-" << last;
  EXPECT_GT(ink(end, first, first + quarter), 0);
  EXPECT_GT(ink(end, last - quarter, last + 1), 0);
  // Nothing outside the line's sprite.
  EXPECT_EQ(ink(end, 0, kLineX), 0);
}

}  // namespace
