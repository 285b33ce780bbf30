// The settings commands in the real Game, headless: skip, auto, the font size
// and the auto speed set, the getters and the stand-in monitor kept in the
// SystemMemory, the settings words in system.dat.
#include "tests/support/game_folder.h"

namespace {

TEST(SettingsInTheRealGame, SettersReachSystemDatAndGettersTheSystemMemory) {
  GameFolder game(R"(
    set_skip_unread 1
    skip_set 1
    auto_set 1
    set_font_size 30 -> W3
    auto_set_time 40
    set_hide_cursor_time 2500
    get_monitor_size 10, 11
    skip_is -> W5
    auto_is -> W6
    auto_get_time -> W7
    get_font_size -> W8
    mov W0, 0
    mov S[W0], W5
    mov W0, 1
    mov S[W0], W6
    mov W0, 2
    mov S[W0], W7
    mov W0, 3
    mov S[W0], W8
    mov W0, 10
    mov W1, T[W0]
    mov W0, 4
    mov S[W0], W1
    mov W0, 11
    mov W1, T[W0]
    mov W0, 5
    mov S[W0], W1
    end
  )");
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
  const std::vector<int32_t> memory = game.SystemMemory();
  ASSERT_FALSE(memory.empty()) << game.Output();
  EXPECT_EQ(memory[0], 1) << game.Output();
  EXPECT_EQ(memory[1], 1);
  EXPECT_EQ(memory[2], 40);
  EXPECT_EQ(memory[3], 30);
  EXPECT_EQ(memory[4], 1920);
  EXPECT_EQ(memory[5], 1080);
  const std::string system = game.Read("save/system.dat");
  ASSERT_GE(system.size(), kSystemFileFixedBytes);
  EXPECT_EQ(int32_t(Le32(system, 2 + 4 * 7)), 40);
  EXPECT_EQ(int32_t(Le32(system, 2 + 4 * 9)), 2500);
  EXPECT_EQ(int32_t(Le32(system, 2 + 4 * 3)), 1);
  for (const char* name : {"skip_set", "auto_set", "set_font_size", "get_monitor_size", "AdvAllMosaicIs"})
    EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace
