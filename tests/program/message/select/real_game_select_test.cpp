// A choice in the real Game, headless: three pages, then a block built from
// a QIM image and two captions that waits on end_select while a script
// thread watches it. With no cursor over the screen nothing is hovered; the
// cursor put onto item 1 makes its hover hook run and end the game.
#include "program/engine/state/game_state.h"
#include "tests/support/game_folder.h"
#include "tools/qimwrite/qimwriter.h"

namespace {

TEST(ChoicesInTheRealGame, ThreePagesThenABlockWhoseHoverHookRunsWhenTheCursorIsPutOnAnItem) {
  GameFolder game(R"(
.entry @main
@watch:
    add W30, 1
    mov W2, W30
    lt W2, 10
    jz @late, W2
    ret
@late:
    mov W2, W30
    eq W2, 10
    jz @hold, W2
    get_select_on_key -> W3
    get_select_push_key -> W4
    get_select_pull_key -> W5
    mov W0, 4
    mov S[W0], W3
    mov W0, 5
    mov S[W0], W4
    mov W0, 6
    mov S[W0], W5
    set_cursor_pos 132, 308   ; the centre of item 1's 64 x 16 cell at (100, 300)
    ret
@hold:
    mov W2, W30
    lt W2, 300
    jz @late_end, W2
    ret
@late_end:
    end
@main:
    text_init 24, 10, 20, 301, 100, 0, 0, 0
    system_btn_set 21, @advance, 0
    text none, none, "One", 50
    text none, none, "Two", 50
    push 50
    push "Three"
    push none
    push none
@third:
    call text
    system_btn_release 0xFFFF
    history_get_count -> W1
    history_get_text 0, $s0, $s1, $s2 -> W2
    mov W0, 0
    mov S[W0], W1
    mov W0, 1
    mov S[W0], W2
    select_init file(CHOICE), 0x202020, 0x808080, 0
    select_set_process @hover, 0, 0
    create_thread @watch
    select_begin 0
    select "Yes", @chosen, 100, 200, 3, 0
    select "No", @chosen, 100, 300, 3, 0
    end_select
@hover:
    get_select_on_key -> W3
    mov W0, 2
    mov S[W0], W3
    end
@chosen:
    mov W0, 3
    mov S[W0], 99
    end
@advance:
    text_request_advance
    ret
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
  EXPECT_EQ(memory[0], 3) << "three backlog lines";
  EXPECT_EQ(memory[1], int32_t(kCodeBase + game.image.labelOffsets.at("third")))
      << "entry 0 is the newest line, the third page's own call";
  EXPECT_EQ(memory[2], 1) << "the hover hook saw item 1 under the cursor\n" << game.Output();
  EXPECT_EQ(memory[3], 0) << "nothing was decided";
  EXPECT_EQ(memory[4], -1) << "before the cursor moved nothing was hovered";
  EXPECT_EQ(memory[5], -1);
  EXPECT_EQ(memory[6], -1);
  for (const char* name : {"AdvSelectRelease", "AdvSelectSpritesRelease"})
    EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace
