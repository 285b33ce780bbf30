// Pages in the real Game, headless: three pages advanced by the script's
// own advance requests from an "always" system button.
#include "tests/support/game_folder.h"

namespace {

// Runs a whole script in the real Game, then judges it by exit code, trace output and the system
// memory left behind. The script copies the final page mode and visibility through W1 and W2 into
// S[0] and S[1], which the test reads as memory[0] and memory[1].
TEST(PagesInTheRealGame, ThreePagesEndInOrderOnAdvanceRequests) {
  GameFolder game(R"(
    text_init 24, 10, 20, 301, 100, 0, 0, 0
    system_btn_set 21, @advance, 0
    text none, none, "One", 50
    text none, none, "Two", 50
    text none, none, "Three", 50
    system_btn_release 0xFFFF
    text_get_mode -> W1
    is_text_visible -> W2
    mov W0, 0
    mov S[W0], W1
    mov W0, 1
    mov S[W0], W2
    end
  @advance:
    text_request_advance
    ret
  )");
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=17"}), 0) << game.Output();
  const std::vector<int32_t> memory = game.SystemMemory();
  ASSERT_FALSE(memory.empty()) << game.Output();
  EXPECT_EQ(memory[0], 0);
  EXPECT_EQ(memory[1], 1);
  const std::string& out = game.Output();
  size_t at = 0;
  // Each search starts where the last one matched, so the trace must show One, its clear, Two, its
  // clear, and so on; a page that began before the previous one's clear would fail.
  for (const char* page : {"text  One", "text  Two", "text  Three"}) {
    at = out.find(page, at);
    ASSERT_NE(at, std::string::npos) << page << "\n" << out;
    at = out.find("*action_clear_reserve()", at);
    ASSERT_NE(at, std::string::npos) << page << "\n" << out;
  }
  EXPECT_EQ(out.find("AdvTextWaitUpdate : not built"), std::string::npos);
}

}  // namespace
