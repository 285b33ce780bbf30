// Screen and pixel effects of the real Game on an X server of its own, on
// the software device: falling flakes show on the screen, and the hole wind
// cuts a disc out of a layer. Skipped when no Xvfb can be started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/clock.h"
#include "tests/support/game_folder.h"
#include "tools/fontwrite/fontwriter.h"

// Last: its macros would break the headers above.
#include "tests/support/xvfb.h"

namespace {

// The window's client area on the 1920 x 1080 root: 1280 x 720, centred.
constexpr int kLeft = 320, kTop = 180;

TEST(EffectsOnAScreen, SnowShowsFlakesAndHoleWindCutsADisc) {
  XvfbServer server(300, 40);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";
  GameFolder game(R"(
    sp_create 0, file(#FF000000), 0, 0, 1280, 720
    run 0, 0, 0
    snow file(FLAKE), 0, 10, 255
    wait 2500, 0
    effect_stop 4, 0
    sp_create 1, file(#FFFF0000), 440, 160, 400, 400
    run 0, 0, 0
    sp_hole_wind_init 1, 200, 200, 100, 0, 100
    sp_hole_wind_update 100
    wait 1500, 0
    end
  )");
  std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFF);
  std::string error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File("flake.png"), pixels.data(), 16, 16, true, &error)) << error;
  const pid_t pid = game.Start({"KUV_TRACE=1", "DISPLAY=" + server.DisplayName(), "SDL_VIDEODRIVER=x11"}, "/DIB");
  std::vector<uint32_t> snow, hole;
  // The flakes start above the screen and fall about 100 pixels a second.
  ASSERT_TRUE(game.WaitForOutput("snow FLAKE", 15000)) << game.Output();
  host::SleepMs(1800);
  ASSERT_TRUE(CaptureRoot(server.DisplayName(), kLeft, kTop, 1280, 720, snow));
  ASSERT_TRUE(game.WaitForOutput("sp_create 1, ", 15000)) << game.Output();
  host::SleepMs(700);
  ASSERT_TRUE(CaptureRoot(server.DisplayName(), kLeft, kTop, 1280, 720, hole));
  EXPECT_EQ(GameFolder::Wait(pid), 0) << game.Output();
  auto at = [](const std::vector<uint32_t>& shot, int x, int y) { return shot[size_t(y) * 1280 + x] & 0xFFFFFFu; };
  int white = 0;
  for (uint32_t p : snow) white += (p & 0xFFFFFFu) >= 0xF0F0F0u;
  EXPECT_GT(white, 16 * 16 * 4) << "flakes on the screen";
  // The disc of radius 100 at the square's centre (640, 360) is cut: the
  // black behind shows; the square's corners stay red.
  EXPECT_EQ(at(hole, 640, 360), at(hole, 5, 5));
  EXPECT_EQ(at(hole, 640 + 90, 360), at(hole, 5, 5));
  EXPECT_GT(at(hole, 445, 165) & 0xFF0000u, 0xE00000u);
  EXPECT_GT(at(hole, 640 + 150, 360) & 0xFF0000u, 0xE00000u);
}

}  // namespace
