// The button module in the real Game, headless: a group built from a
// two-row image, a press made by the script, and an "always" system button
// held back by its 50 ms lock.
#include "tests/support/game_folder.h"
#include "tools/qimwrite/qimwriter.h"

namespace {

TEST(ButtonsInTheRealGame, AScriptedPressClicksOnceAndAnAlwaysEntryFiresEveryThirdFrame) {
  GameFolder game(R"(
    btn_init 1, none, none
    btn_set 1, 0, file(KNOB), @clicked, 0, 0, 1
    run 0, 0, 0
    btn_get_status 1, 0 -> W12
    and W12, 0xFE
    get_tick -> W14
    system_btn_set 21, @always, 0
    mov W1, 0
    mov W10, 0
    mov W11, 0
  @frame:
    wait_yield
    add W1, 1
    mov W2, W1
    eq W2, 10
    jz @counted, W2
    btn_set_hit 1, 0
  @counted:
    mov W2, W1
    lt W2, 60
    jz @done, W2
    jmp @frame
  @done:
    system_btn_release 0xFFFF
    get_tick -> W15
    sub W15, W14
    mov W0, 4
    mov S[W0], W15
    mov W0, 0
    mov S[W0], W10
    mov W0, 1
    mov S[W0], W11
    mov W0, 2
    mov S[W0], W12
    btn_get_push 1 -> W13
    mov W0, 3
    mov S[W0], W13
    end
  @clicked:
    add W10, 1
    ret
  @always:
    add W11, 1
    ret
  )");
  qimwrite::Picture picture{32, 16, std::vector<uint32_t>(32 * 16, 0xFF2040A0u)};
  for (int i = 32 * 8; i < 32 * 16; ++i) picture.pixels[size_t(i)] = 0xFFA04020u;
  qimwrite::BaseOptions options;
  options.cellWidth = 32;
  options.cellHeight = 8;
  std::string file, error;
  ASSERT_TRUE(qimwrite::WriteBase(picture, options, &file, &error)) << error;
  game.Write("KNOB.qim", file);
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=17"}), 0) << game.Output();
  const std::vector<int32_t> memory = game.SystemMemory();
  ASSERT_FALSE(memory.empty()) << game.Output();
  EXPECT_EQ(memory[0], 1) << game.Output();
  EXPECT_EQ(memory[2], 0) << "a plain, shown button after the run (input locked by it)";
  EXPECT_EQ(memory[3], 0) << "the click was button 0";
  // Every third frame of 17 ms, but for those of the click and its 100 ms
  // lock (a frame that fires runs only the label, so the loop takes longer).
  const int frames = memory[4] / 17;
  EXPECT_GE(frames, 80) << game.Output();
  EXPECT_GE(memory[1], frames / 3 - 4) << frames;
  EXPECT_LE(memory[1], frames / 3 + 1) << frames;
  for (const char* name : {"AdvButtonUpdate", "AdvSystemButtonUpdate", "AdvButtonObject", "AdvButtonReleaseAll"})
    EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace

#include "program/engine/vm/command_table.h"
#include "program/main/modules.h"
#include "tests/support/fake_kuv.h"

namespace {

TEST(ButtonCommandGroups, EveryCommandOfTheButtonAndSystemButtonGroupsIsBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  int built = 0;
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  for (size_t i = 0; i < count; ++i) {
    const CommandInfo& c = list[i];
    if (c.group != CMD_GROUP_BUTTON && c.group != CMD_GROUP_SYSTEM_BUTTON) continue;
    EXPECT_NE(AdvCommandTable().Find(c.code), AdvCommandNotBuilt) << c.name;
    ++built;
  }
  EXPECT_EQ(built, 48 + 3);
}

}  // namespace
