// The real Game on an X server of its own, on the software device: an image
// set on a layer appears at its grid place after run, and the background
// comes back after sp_cls and run. Skipped when no Xvfb can be started.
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

TEST(LayerImagesOnAScreen, TheImageAppearsAfterRunAndGoesAfterSpClsAndRun) {
  XvfbServer server(260, 40);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";
  GameFolder game(R"(
    sp_create 0, file(#FF404040), 0, 0, 1280, 720
    sp_set file(CHARA), 1, 10, 2
    run 0, 0, 0
    wait 1500, 0
    sp_cls 1
    run 0, 0, 0
    wait 1500, 0
    end
  )");
  std::vector<uint32_t> pixels(64 * 32, 0xFFFF0000);
  std::string error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File("chara.png"), pixels.data(), 64, 32, true, &error)) << error;
  const pid_t pid = game.Start({"KUV_TRACE=1", "DISPLAY=" + server.DisplayName(), "SDL_VIDEODRIVER=x11"}, "/DIB");
  auto at = [&](const std::vector<uint32_t>& shot, int x, int y) { return shot[size_t(y) * 1280 + x]; };
  std::vector<uint32_t> shown, cleared;
  ASSERT_TRUE(game.WaitForOutput("run  0, 0", 15000)) << game.Output();
  host::SleepMs(500);
  ASSERT_TRUE(CaptureRoot(server.DisplayName(), kLeft, kTop, 1280, 720, shown));
  ASSERT_TRUE(game.WaitForOutput("sp_cls  1", 15000)) << game.Output();
  host::SleepMs(500);
  ASSERT_TRUE(CaptureRoot(server.DisplayName(), kLeft, kTop, 1280, 720, cleared));
  EXPECT_EQ(GameFolder::Wait(pid), 0) << game.Output();
  const uint32_t background = at(cleared, 10, 10);
  // The software device's alpha formula over black: 0x40 -> 0x3E, 0xFF -> 0xFC.
  EXPECT_EQ(background, 0x3E3E3Eu);
  // The 64 x 32 image at (608, 688), exactly, and nothing around it.
  for (int y = 688; y < 720; ++y)
    for (int x = 608; x < 672; ++x) ASSERT_EQ(at(shown, x, y), at(shown, 608, 700)) << x << ", " << y;
  EXPECT_EQ(at(shown, 608, 700), 0xFC0000u);
  EXPECT_EQ(at(shown, 607, 700), background);
  EXPECT_EQ(at(shown, 672, 700), background);
  EXPECT_EQ(at(shown, 608, 687), background);
  // After sp_cls and run the background is back where the image was.
  for (int x = 608; x < 672; x += 9) EXPECT_EQ(at(cleared, x, 700), background) << x;
}

}  // namespace
