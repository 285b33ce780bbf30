// One list per action kind in the real Game on the stepped frame clock: the
// folded end transforms, read back with the transform getters into the
// SystemMemory of system.dat.
#include <vector>

#include "tests/support/game_folder.h"
#include "tools/fontwrite/fontwriter.h"

namespace {

// Ten lists run side by side, one kind and one layer to a list, so no two kinds touch the same
// object. The script reads positions before the lists start and again after wait 1200, when the
// 1000 ms limits have passed and the ends are folded, and stores the differences. Where an image
// first stands therefore drops out of the results, except for layer 7, whose movepos target is
// absolute.
TEST(ActionKindsInTheRealGame, EachKindEndsWhereItsTableSays) {
  // The ease range is a setting that stays in force for the commands after it: (0, 500) holds for
  // lists 5 and 6 and goes back to (0, 1000) before list 7. Moving an eased command across either
  // line changes its expected end.
  GameFolder game(R"(
    sp_set file(CHARA), 0, 10, 2
    sp_set file(CHARA), 3, 10, 2
    sp_set file(CHARA), 4, 10, 2
    sp_set file(CHARA), 5, 10, 2
    sp_set file(CHARA), 6, 10, 2
    sp_set file(CHARA), 7, 10, 2
    sp_set file(CHARA), 8, 10, 2
    sp_set file(CHARA), 9, 10, 2
    sp_set file(CHARA), 1, 10, 2
    sp_set file(CHARA), 2, 10, 2
    run 0, 0, 0
    sp_get_pos 0, 0, -1, -1
    sp_get_pos 4, 1, 2, -1
    sp_get_pos 5, 3, -1, -1
    sp_get_pos 8, 4, -1, -1
    set_active_action 0 -> W1
    action_set_straight 0, 0, 10, 0, 0, 400
    action_run -1, 1000
    set_active_action 1 -> W1
    action_set_rotate 0, 1, 0, 0, 30, 400
    action_run -1, 1000
    set_active_action 2 -> W1
    action_set_scale 0, 2, 50, 400
    action_run -1, 1000
    set_active_action 3 -> W1
    action_set_color 0, 3, -100, 0, 0, 400
    action_run -1, 1000
    set_active_action 4 -> W1
    action_set_circle 0, 4, 0, 0, 100, 100, 128, 128, 0, 0, 400, 0
    action_run -1, 1000
    set_action_ease_range 0, 500
    set_active_action 5 -> W1
    action_set_ease_move 0, 5, 100, 0, 0, 22, 400
    action_run -1, 1000
    set_active_action 6 -> W1
    action_set_scale_ex 0, 6, 22, 100, 400
    action_run -1, 1000
    set_action_ease_range 0, 1000
    set_active_action 7 -> W1
    action_set_movepos 0, 7, -1, 0, 400
    action_run -1, 1000
    set_active_action 8 -> W1
    action_set_straight_decele 0, 8, 100, 0, 0, 200, 50, 0, 0, 200
    action_run -1, 1000
    set_active_action 9 -> W1
    action_set_rotate_ex 0, 9, 0, 0, 0, 45, 400
    action_run -1, 1000
    wait 1200, 0
    sp_get_pos 0, 10, -1, -1
    sp_get_pos 4, 11, 12, -1
    sp_get_pos 5, 13, -1, -1
    sp_get_pos 8, 14, -1, -1
    sp_get_pos 7, 15, -1, -1
    mov W20, 10
    mov W1, T[W20]
    mov W20, 0
    sub W1, T[W20]
    mov W0, 0
    mov S[W0], W1
    mov W20, 11
    mov W1, T[W20]
    mov W20, 1
    sub W1, T[W20]
    mov W0, 1
    mov S[W0], W1
    mov W20, 12
    mov W1, T[W20]
    mov W20, 2
    sub W1, T[W20]
    mov W0, 2
    mov S[W0], W1
    mov W20, 13
    mov W1, T[W20]
    mov W20, 3
    sub W1, T[W20]
    mov W0, 3
    mov S[W0], W1
    mov W20, 14
    mov W1, T[W20]
    mov W20, 4
    sub W1, T[W20]
    mov W0, 4
    mov S[W0], W1
    mov W20, 15
    mov W1, T[W20]
    mov W0, 5
    mov S[W0], W1
    sp_get_rotate 1, 2 -> W1
    mov W0, 6
    mov S[W0], W1
    sp_get_scale 2 -> W1
    mov W0, 7
    mov S[W0], W1
    sp_get_color 3 -> W1
    mov W0, 8
    mov S[W0], W1
    sp_get_scale 6 -> W1
    mov W0, 9
    mov S[W0], W1
    sp_get_rotate 9, 2 -> W1
    mov W0, 10
    mov S[W0], W1
    is_action_run 0 -> W1
    mov W0, 11
    mov S[W0], W1
    end
  )");
  // The width of 64 is part of the test: m[5] expects exactly minus that value.
  std::vector<uint32_t> pixels(64 * 32, 0xFF2080E0);
  std::string error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File("chara.png"), pixels.data(), 64, 32, true, &error)) << error;
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=20"}), 0) << game.Output();
  const std::vector<int32_t> m = game.SystemMemory();
  // The script fills S[0] to S[11], so twelve values must be there before m is indexed.
  ASSERT_GE(m.size(), 12u) << game.Output();
  EXPECT_EQ(m[0], 10) << "straight";
  EXPECT_EQ(m[1], 100) << "circle x";
  EXPECT_EQ(m[2], 0) << "circle y";
  // Quad-in turns the window's end of 0.5 into 0.25, so 100 ends at 25. The same quarter on top of
  // 100 percent gives 125 in m[9].
  EXPECT_EQ(m[3], 25) << "ease move: a quarter with window (0, 500) and quad-in";
  EXPECT_EQ(m[4], 150) << "straight_decele";
  EXPECT_EQ(m[5], -64) << "movepos -1: off the left edge by the image's width";
  EXPECT_EQ(m[6], 30) << "rotate";
  EXPECT_EQ(m[7], 150) << "scale";
  // Red falls from 255 to 155, which is 0x9B, while green and blue stay at 0xFF; the value read
  // back holds no alpha.
  EXPECT_EQ(m[8], 0x9BFFFF) << "colour";
  EXPECT_EQ(m[9], 125) << "scale_ex";
  EXPECT_EQ(m[10], 45) << "rotate_ex";
  EXPECT_EQ(m[11], 0);
}

}  // namespace
