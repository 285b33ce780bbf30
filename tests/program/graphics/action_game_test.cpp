// The action commands in the real Game on the stepped frame clock (20 ms),
// results kept in the SystemMemory of system.dat.
#include <vector>

#include "program/engine/vm/command_list.h"
#include "tests/support/game_folder.h"
#include "tools/fontwrite/fontwriter.h"

namespace {

TEST(ActionsInTheRealGame, TheCommandsEdgeCasesAsOneScript) {
  GameFolder game(R"(
    ; a sync list holds the script for its limit
    wait_sync_begin
    action_set_wait 0, 5000
    action_sync_run 0, 400
    wait_sync_get_time -> W1
    mov W0, 0
    mov S[W0], W1

    ; a loop list of one pass lasts as long as its drawn wait
    action_set_wait_random 0, 300, 100
    action_loop_run 0, 1
    wait_sync_begin
  @random:
    wait_yield
    is_action_run 0 -> W2
    jz @drawn, W2
    jmp @random
  @drawn:
    wait_sync_get_time -> W1
    mov W0, 1
    mov S[W0], W1
    action_set_wait_random 0, 200, 200
    action_loop_run 0, 1
    wait_yield
    is_action_run 0 -> W1
    mov W0, 2
    mov S[W0], W1

    ; only moves answer is_action_layer; a refused adder leaves no argument
    action_set_fade 0, 5, 10, 1000
    action_run -1, 2000
    is_action_layer 5 -> W1
    mov W0, 3
    mov S[W0], W1
    action_set_straight 1, 6, 1, 0, 0, 1000
    is_action_layer 6 -> W1
    mov W0, 4
    mov S[W0], W1
    action_set_straight 60, 6, 1, 2, 3, 4
    set_active_action 3 -> W1
    get_active_action -> W2
    add W1, W2
    mov W0, 5
    mov S[W0], W1
    set_active_action 0 -> W1
    set_action_ease_range 800, 200
    set_action_ease_range -5, 2000
    action_clear 0

    ; run with limit 0 ends in its first frame
    action_set_wait 0, 1000
    action_run -1, 0
    wait_yield
    is_action_run 0 -> W1
    mov W0, 6
    mov S[W0], W1
    end
  )");
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=20"}), 0) << game.Output();
  const std::vector<int32_t> m = game.SystemMemory();
  ASSERT_FALSE(m.empty()) << game.Output();
  // The list ends in the frame 400 ms after its start; the script goes on in
  // the next.
  EXPECT_EQ(m[0], 420);
  EXPECT_GE(m[1], 100);
  EXPECT_LE(m[1], 320);
  EXPECT_EQ(m[2], 0);
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[4], 1);
  EXPECT_EQ(m[5], 3);
  EXPECT_EQ(m[6], 0);
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  for (size_t i = 0; i < count; ++i) {
    if (list[i].group != CMD_GROUP_ACTION) continue;
    EXPECT_EQ(game.Output().find(std::string(list[i].name) + " : not built"), std::string::npos) << list[i].name;
  }
  for (const char* name : {"AdvActionUpdate", "AdvActionSyncIs", "AdvActionRelease", "AdvActionUninitAll"})
    EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
}

// A stopped straight move of layer 0 ended halfway: the fold keeps what it
// had reached; a run with limit 0 then commits a whole move at once. The
// positions are read through TempMemory.
TEST(ActionsInTheRealGame, AStoppedMoveEndsWhereItsTimeBroughtIt) {
  GameFolder game(R"(
    sp_set file(CHARA), 0, 10, 2
    run 0, 0, 0
    sp_get_pos 0, 10, -1, -1
    set_action_stop 0, 1
    action_set_straight 0, 0, 100, 0, 0, 1000
    action_run 0, 1000
    wait 500, 0
    action_clear 0
    sp_get_pos 0, 11, -1, -1
    is_action_run 0 -> W3
    action_set_straight 0, 0, 30, 0, 0, 1000
    action_run -1, 0
    wait_yield
    sp_get_pos 0, 12, -1, -1
    mov W20, 12
    mov W4, T[W20]
    mov W20, 11
    sub W4, T[W20]
    mov W0, 2
    mov S[W0], W4
    mov W20, 10
    mov W1, T[W20]
    mov W20, 11
    mov W2, T[W20]
    sub W2, W1
    mov W0, 0
    mov S[W0], W2
    mov W0, 1
    mov S[W0], W3
    end
  )");
  std::vector<uint32_t> pixels(64 * 32, 0xFF2080E0);
  std::string error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File("chara.png"), pixels.data(), 64, 32, true, &error)) << error;
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=20"}), 0) << game.Output();
  const std::vector<int32_t> m = game.SystemMemory();
  ASSERT_FALSE(m.empty()) << game.Output();
  // wait 500 is over in the frame 500 ms after the start and the script goes
  // on in the next one: action_clear stops the move at 520 ms.
  EXPECT_EQ(m[0], 52);  // trunc(100.5 x 520 / 1000)
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[2], 30) << "a run with limit 0 commits its move in its first frame";
}

}  // namespace
