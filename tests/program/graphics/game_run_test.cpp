// The real Game with the graphics module: its hooks are in place, and the
// stepped frame clock lands the script's ticks on exact values.
#include "tests/support/game_folder.h"

namespace {

TEST(GraphicsInTheRealGame, TicksFollowTheSteppedFrameClockAndNoGraphicsStandInIsLeft) {
  GameFolder game(R"(
    get_tick -> W1
    mov W3, 0
  @frame:
    add W3, 1
    wait_yield
    mov W4, W3
    lt W4, 10
    jz @done, W4
    jmp @frame
  @done:
    get_tick -> W2
    sub W2, W1
    mov W5, 0
    mov S[W5], W2
    end
  )");
  game.WriteGraphicDat("bg 0x2000 BG - 0 0 0 0 100 0 0 0\n", true);
  game.WritePac("images", {{"bg.png", "not an image"}});
  for (int step : {7, 16}) {
    SCOPED_TRACE(step);
    ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=" + std::to_string(step)}), 0) << game.Output();
    std::vector<int32_t> memory = game.SystemMemory();
    ASSERT_FALSE(memory.empty()) << game.Output();
    EXPECT_EQ(memory[0], 10 * step);
    for (const char* name : {"AdvGraphicDataLoad", "AdvGraphicUpdate", "AdvGraphicApplyAll", "AdvGraphicReset",
                             "AdvGraphicClearFrameChannels", "AdvGraphicDataRelease"})
      EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
  }
}

}  // namespace
