// A reveal wipe in the real Game on an X server of its own, stopped near
// half time: the bands of the mask whose blue is high show the from image's
// colour, those whose blue is low still show the background. Skipped when
// no Xvfb can be started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/clock.h"
#include "tests/support/game_folder.h"
#include "tools/fontwrite/fontwriter.h"

// Last: its macros would break the headers above.
#include "tests/support/xvfb.h"

namespace {

constexpr int kLeft = 320, kTop = 180;  // the 1280 x 720 client area, centred

TEST(MaskWipeOnAScreen, AStoppedRevealShowsTheHighBlueBandsOnly) {
  XvfbServer server(260, 40);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";
  GameFolder game(R"(
    sp_create 0, file(#FF404040), 0, 0, 1280, 720
    sp_set file(FROM), 1, 16, 2
    sp_set file(MASK), 2, 4, 2
    sp_set file(TO), 3, 10, 2
    run 0, 0, 0
    set_action_stop 0, 1
    action_set_mask 0, 1, 2, 3, 2000
    action_run 0, 5000
    wait 1000, 0
    action_clear 0
    wait 500, 0
    set_action_stop 0, 0
    wait 1500, 0
    end
  )");
  // Mask bands of 16 columns: blue 255, 240, 30, 0 (invisible: alpha 0). The
  // first is fully shown from an eighth of the time on, the second from about
  // a fifth, the third only after nine tenths, the last never before the end.
  std::vector<uint32_t> from(64 * 32, 0xFFFF0000), mask(64 * 32), to(64 * 32, 0xFF00FF00);
  const uint32_t blues[4] = {255, 240, 30, 0};
  for (int i = 0; i < 64 * 32; ++i) mask[size_t(i)] = blues[(i % 64) / 16];
  std::string error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File("from.png"), from.data(), 64, 32, true, &error)) << error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File("mask.png"), mask.data(), 64, 32, true, &error)) << error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File("to.png"), to.data(), 64, 32, true, &error)) << error;
  const pid_t pid = game.Start({"KUV_TRACE=1", "DISPLAY=" + server.DisplayName(), "SDL_VIDEODRIVER=x11"}, "/DIB");
  // Frames have been shown for half a second of the game's time since the
  // stop when the stop flag is cleared again.
  ASSERT_TRUE(game.WaitForOutput("set_action_stop 0 0", 15000)) << game.Output();
  host::SleepMs(200);
  std::vector<uint32_t> shot;
  ASSERT_TRUE(CaptureRoot(server.DisplayName(), kLeft, kTop, 1280, 720, shot));
  EXPECT_EQ(GameFolder::Wait(pid), 0) << game.Output();
  auto at = [&](int x, int y) { return shot[size_t(y) * 1280 + size_t(x)]; };
  const uint32_t background = at(10, 10), shown = 0xFC0000u;
  // The to image at (608, 688): bands at x 608, 624, 640, 656.
  for (int y = 690; y < 720; y += 7) {
    EXPECT_EQ(at(612, y), shown) << y;
    EXPECT_NE(at(628, y), background) << y;  // shown, or on its way when the machine is slow
    EXPECT_EQ(at(644, y), background) << y;
    EXPECT_EQ(at(660, y), background) << y;
  }
}

}  // namespace
