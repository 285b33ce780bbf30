// The built program on game folders made as a user makes them, then damaged
// as a user or an attacker would: every run ends by itself, a failure ends
// non-zero with its message, and save data is never lost unasked.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/game_folder.h"

namespace {

// Counts each start in system memory 0, waits a tenth of a second and ends.
constexpr const char* kCountingScript = R"(
  mov W2, 0
  add S[W2], 1
  wait 100, 0
  end
)";

TEST(RealGame, ConfigDatIsWrittenAndASizeTheDesktopCannotHoldFallsBackToTheDefault) {
  GameFolder game(kCountingScript);
  ASSERT_EQ(game.Run(), 0) << game.Output();
  std::string config = game.Read("save/config.dat");
  ASSERT_EQ(config.size(), 36u);
  EXPECT_NE(Le32(config, 16) & 8u, 0u) << "the Direct3D bit is stored set";

  // A 100000 x 100000 window fails every start unless it is refused.
  game.Put32("save/config.dat", 8, 100000);
  game.Put32("save/config.dat", 12, 100000);
  ASSERT_EQ(game.Run(), 0) << game.Output();
  config = game.Read("save/config.dat");
  EXPECT_EQ(Le32(config, 8), 1280u);
  EXPECT_EQ(Le32(config, 12), 720u);
  EXPECT_EQ(SystemMemoryWord(game.Read("save/system.dat"), 0), 2);
}

TEST(RealGame, AChangedScriptThatNobodyCanBeAskedAboutKeepsTheSaveData) {
  GameFolder game(kCountingScript);
  ASSERT_EQ(game.Run(), 0) << game.Output();
  game.Write("save/save000.dat", "keep");
  game.Put32("Script.src", 4, 0x1234);  // another build of the script
  EXPECT_EQ(game.Run(), 1) << game.Output();
  EXPECT_NE(game.Output().find("スクリプトファイルが更新されています"), std::string::npos) << game.Output();
  EXPECT_EQ(game.Read("save/save000.dat"), "keep");
  EXPECT_TRUE(game.Exists("save/system.dat"));
}

TEST(RealGame, ScriptDataThatDoesNotLoadEndsNonZeroWithItsErrorAndWritesNoSystemFile) {
  struct Case {
    const char* name;
    void (*damage)(GameFolder&);
    const char* error;
  };
  const Case cases[] = {
      {"Script.src missing", [](GameFolder& g) { std::filesystem::remove(g.File("Script.src")); }, "script load error"},
      {"Script.src cut inside its header", [](GameFolder& g) { g.Write("Script.src", g.Read("Script.src").substr(0, 10)); },
       "script load error"},
      {"File.dat count 0xFFFFFFFF", [](GameFolder& g) { g.Put32("File.dat", 12, 0xFFFFFFFFu); }, "filelist load error"},
      {"Text.dat count 0xFFFFFFFF", [](GameFolder& g) { g.Put32("Text.dat", 12, 0xFFFFFFFFu); }, "textlist load error"},
      {"Point.dat empty", [](GameFolder& g) { g.Write("Point.dat", ""); }, "pointlist load error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game(kCountingScript);
    c.damage(game);
    EXPECT_EQ(game.Run(), 1) << game.Output();
    EXPECT_NE(game.Output().find(c.error), std::string::npos) << game.Output();
    EXPECT_FALSE(game.Exists("save/system.dat"));
    EXPECT_FALSE(game.Exists("save/access.dat"));
  }
}

TEST(RealGame, AScriptThatStopsEndsTheGameNonZeroAndSaysWhy) {
  struct Case {
    const char* name;
    void (*damage)(GameFolder&);
    const char* reason;
  };
  const Case cases[] = {
      // The end goes and the move loses its last word: the stop comes after the wait.
      {"instruction cut off",
       [](GameFolder& g) { g.Write("Script.src", g.Read("Script.src").substr(0, g.Read("Script.src").size() - 8)); },
       "instruction cut off by the end of the script"},
      {"entry at the end of the image",
       [](GameFolder& g) { g.Put32("Script.src", 8, uint32_t(g.Read("Script.src").size())); },
       "end of the script reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game(R"(
      mov W2, 0
      add S[W2], 1
      wait 100, 0
      mov W3, 7
      end
    )");
    ASSERT_EQ(game.Run(), 0) << game.Output();
    c.damage(game);
    EXPECT_EQ(game.Run(), 1) << game.Output();
    EXPECT_NE(game.Output().find(c.reason), std::string::npos) << game.Output();
    EXPECT_TRUE(game.Exists("save/system.dat")) << "a game that ran keeps its system data";
  }
}

TEST(RealGame, OneGamePerSaveFolderAndSigtermIsTheNormalEnd) {
  GameFolder game(R"(
    mov W2, 0
    add S[W2], 1
    wait 20000, 0
    end
  )");
  // The game is in play once its first frame has counted and traced the wait.
  constexpr const char* kInPlay = "wait 20000, 0";
  pid_t first = game.Start({"KUV_TRACE=1"});
  ASSERT_TRUE(game.WaitForOutput(kInPlay)) << game.Output();
  // Another runtime folder and another home do not make a second game.
  TempFolder otherHome;
  EXPECT_EQ(game.Run({"XDG_RUNTIME_DIR=" + otherHome.path(), "HOME=" + otherHome.path()}), 1) << game.Output();

  // SIGTERM ends the game as its window's end would, and what it keeps is
  // written; SIGINT and SIGHUP do the same, each run counting on top.
  kill(first, SIGTERM);
  EXPECT_EQ(GameFolder::Wait(first), 0);
  EXPECT_EQ(SystemMemoryWord(game.Read("save/system.dat"), 0), 1);
  EXPECT_EQ(game.Read("save/config.dat").size(), 36u);
  int count = 1;
  for (int signal : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    pid_t pid = game.Start({"KUV_TRACE=1"});
    ASSERT_TRUE(game.WaitForOutput(kInPlay)) << game.Output();
    kill(pid, signal);
    EXPECT_EQ(GameFolder::Wait(pid), 0);
    EXPECT_EQ(SystemMemoryWord(game.Read("save/system.dat"), 0), ++count);
  }
}

TEST(RealGame, ThousandsOfArchiveNamesStart) {
  GameFolder game(kCountingScript);
  std::string names;
  for (int i = 0; i < 4000; ++i) names += (i ? "|" : "") + std::string("arc") + std::to_string(i);
  game.Write("data/archive.dat", names);
  EXPECT_EQ(game.Run(), 0) << game.Output();
  EXPECT_EQ(SystemMemoryWord(game.Read("save/system.dat"), 0), 1);
}

TEST(RealGame, TraceEchoOnlyForAValueOtherThanZero) {
  GameFolder game(kCountingScript);
  for (const char* value : {"0", ""}) {
    ASSERT_EQ(game.Run({std::string("KUV_TRACE=") + value}), 0);
    EXPECT_EQ(game.Output().find("trace["), std::string::npos) << value;
  }
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0);
  EXPECT_NE(game.Output().find("trace["), std::string::npos);
}

TEST(RealGame, AWindowThatCannotBeMadeEndsTheStartNonZero) {
  GameFolder game(kCountingScript);
  EXPECT_EQ(game.Run({"SDL_VIDEODRIVER=no-such-driver"}), 1) << game.Output();
  EXPECT_NE(game.Output().find("システムの初期化時に問題が生じました"), std::string::npos) << game.Output();
}

// The default start-up asks for the GPU device, which draws the game over
// GL (the device has no fall-back: a start without it fails); "/DIB" takes
// the software device.
TEST(RealGame, StartsOnTheGpuDeviceByDefaultAndOnTheSoftwareDeviceWithDib) {
  GameFolder game(kCountingScript);
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
  EXPECT_NE(game.Output().find("Direct3D mode -> OK"), std::string::npos) << game.Output();
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}, "/DIB"), 0) << game.Output();
  EXPECT_EQ(game.Output().find("Direct3D mode -> OK"), std::string::npos) << game.Output();
  EXPECT_EQ(SystemMemoryWord(game.Read("save/system.dat"), 0), 2);  // both runs played the script
}

}  // namespace
