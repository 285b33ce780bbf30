// The built program on a game folder made by the fixture builder: it runs
// the script frame by frame to its end, exits 0 and keeps system.dat and
// config.dat, which the next run reads back.
#include <gtest/gtest.h>

#include "tests/support/game_folder.h"
#include "host/file.h"

namespace {

TEST(RealGame, RunsABuiltScriptToItsEndAndReadsItsSystemFileBackNextTime) {
  GameFolder game(R"(
    set_last_process @bye
    mov W2, 0
    add S[W2], 1
  @frame:
    add W3, 1
    wait_yield
    mov W4, W3
    lt W4, 3
    jz @done, W4
    jmp @frame
  @done:
    wait 50, 0
    end
  @bye:
    mov W2, 1
    mov S[W2], W3
    ret
  )");

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
    std::string system, config;
    ASSERT_TRUE(host::ReadWholeFile(game.path() + "/save/system.dat", system)) << game.Output();
    ASSERT_GE(system.size(), kSystemFileFixedBytes);
    EXPECT_EQ(SystemMemoryWord(system, 0), run) << "each run counts itself on top of the last";
    EXPECT_EQ(SystemMemoryWord(system, 1), 3) << "the last-process routine ran at the exit";
    ASSERT_TRUE(host::ReadWholeFile(game.path() + "/save/config.dat", config));
    EXPECT_EQ(config.size(), 36u);
  }
}

}  // namespace
