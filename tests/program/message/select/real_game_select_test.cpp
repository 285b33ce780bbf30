// A choice in the real Game, headless: the block is built from a QIM image
// and two captions and waits on end_select while a script thread watches
// it; with no cursor over the screen nothing is hovered or decided.
#include "tests/support/game_folder.h"
#include "tools/qimwrite/qimwriter.h"

namespace {

TEST(ChoicesInTheRealGame, ABlockWaitsAndAnswersItsQueriesWithNothingUnderTheCursor) {
  GameFolder game(R"(
.entry @main
@watch:
    add W30, 1
    mov W2, W30
    lt W2, 20
    jz @finish, W2
    ret
@finish:
    get_select_on_key -> W3
    get_select_push_key -> W4
    get_select_pull_key -> W5
    mov W0, 0
    mov S[W0], W3
    mov W0, 1
    mov S[W0], W4
    mov W0, 2
    mov S[W0], W5
    mov W0, 3
    mov S[W0], W30
    end
@main:
    select_init file(CHOICE), 0x202020, 0x808080, 0
    select_set_process @hover, 0, 0
    create_thread @watch
    select_begin 0
    select "Yes", @chosen, 100, 200, 3, 0
    select "No", @chosen, 100, 300, 3, 0
    end_select
@hover:
@chosen:
    mov W0, 4
    mov S[W0], 99
    end
  )");
  qimwrite::Picture picture{64, 32, std::vector<uint32_t>(64 * 32, 0xFF2040A0u)};
  qimwrite::BaseOptions options;
  options.cellWidth = 64;
  options.cellHeight = 16;
  std::string file, error;
  ASSERT_TRUE(qimwrite::WriteBase(picture, options, &file, &error)) << error;
  game.Write("CHOICE.qim", file);
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=17"}), 0) << game.Output();
  const std::vector<int32_t> memory = game.SystemMemory();
  ASSERT_FALSE(memory.empty()) << game.Output();
  EXPECT_EQ(memory[0], -1) << game.Output();
  EXPECT_EQ(memory[1], -1);
  EXPECT_EQ(memory[2], -1);
  EXPECT_EQ(memory[3], 20) << "the block held the main script for the thread's 20 frames";
  EXPECT_EQ(memory[4], 0) << "no hook and no item label ran";
  for (const char* name : {"AdvSelectRelease", "AdvSelectSpritesRelease"})
    EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace
