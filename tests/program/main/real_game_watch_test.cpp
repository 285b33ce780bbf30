// The demo as a user runs it, with a platform library in front of the real
// one that notes the render list and the render lock (kuv_watch).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "tests/program/main/startup_fixture.h"

namespace {

TEST(RealGame, TheDemoDrawsOnItsRenderListAndItsBackgroundRunTakesTheRenderLock) {
  TempFolder game;
  TempFolder runtime;
  const fs::path run(KUV_RUN_DIR), folder(game.path());
  fs::copy_file(run / "Game", folder / "Game");
  for (const char* f : {"Script.src", "File.dat", "Text.dat", "Mem.dat", "Point.dat"}) fs::copy_file(run / f, folder / f);
  fs::create_directories(folder / "data");
  fs::copy_file(run / "data" / "archive.dat", folder / "data" / "archive.dat");
  fs::create_directories(folder / "dll");
  fs::copy_file(KUV_WATCH_LIBRARY, folder / "dll" / "libkuv.so");
  fs::copy_file(run / "dll" / "libkuv.so", folder / "dll" / "libkuv_real.so");
  const std::string report = runtime.path() + "/report.txt";

  std::string command = "HOME=" + runtime.path() + " XDG_RUNTIME_DIR=" + runtime.path() + " XDG_DATA_HOME=" +
                        runtime.path() + " KUV_WATCH_REPORT=" + report +
                        " KUV_TRACE=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + game.path() + "/Game 2>&1";
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;

  std::map<std::string, long> notes;
  std::istringstream lines(ReadBytes(report));
  for (std::string name; lines >> name;) lines >> notes[name];
  EXPECT_NE(notes["created"], 0) << "the main task made its render list";
  EXPECT_EQ(notes["activated"], notes["created"]) << "and made it the active one";
  EXPECT_EQ(notes["releasedWhileActive"], 1) << "and released it at the end";
  EXPECT_EQ(notes["fontSizeAtRenderInit"], 24) << "the font defaults are in place";
  // mov, mov, work_process_clear: one lock per instruction, each one taken.
  EXPECT_EQ(notes["workLockEnters"], 3);
  EXPECT_EQ(notes["workLocksTaken"], 3);
  EXPECT_EQ(notes["workLockLeaves"], 3);
  EXPECT_EQ(out.find("Present : Error"), std::string::npos) << "every frame reaches the window\n" << out;

  std::string system = ReadBytes(game.path() + "/save/system.dat");
  ASSERT_GE(system.size(), kSystemFileFixedBytes);
  constexpr size_t kMemoryAt = kSystemFileFixedBytes - 4 * kSystemMemorySize;
  EXPECT_EQ(Le32At(system, kMemoryAt + 4), 5u) << "five frames counted";
  EXPECT_EQ(Le32At(system, kMemoryAt + 8), 5u) << "the background run stored the count";
}

}  // namespace
