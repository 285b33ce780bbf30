// A short game as a user runs it, with a platform library in front of the
// real one that notes the render list and the render lock (kuv_watch).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "tests/program/main/startup_fixture.h"
#include "tools/scriptbuild/builder.h"

namespace {

// Counts five frames in user memory 0, copies the count into user memory 1
// on the work thread, waits a tenth of a second and ends; the last-process
// routine keeps both counts in system memory 1 and 2.
constexpr const char* kFiveFrames = R"(
  .entry @start
@start:
  set_last_process @at_exit
  mov W2, 0
  mov W3, 0
@frame:
  add W3, 1
  mov U[W2], W3
  wait_yield
  mov W4, W3
  lt W4, 5
  jz @done, W4
  jmp @frame
@done:
  work_process_start
  mov W5, 1
  mov U[W5], W3
  work_process_clear
  wait 100, 0
  end
@at_exit:
  mov W2, 1
  mov W5, 0
  mov S[W2], U[W5]
  mov W2, 2
  mov W5, 1
  mov S[W2], U[W5]
  ret
)";

TEST(RealGame, AGameDrawsOnItsRenderListAndItsBackgroundRunTakesTheRenderLock) {
  TempFolder game;
  TempFolder runtime;
  const fs::path run(KUV_RUN_DIR), folder(game.path());
  fs::copy_file(run / "Game", folder / "Game");
  scriptbuild::Image image;
  std::string error;
  ASSERT_TRUE(scriptbuild::Build(kFiveFrames, &image, &error)) << error;
  ASSERT_TRUE(scriptbuild::WriteImage(image, game.path(), &error)) << error;
  fs::create_directories(folder / "data");
  std::ofstream(folder / "data" / "archive.dat").flush();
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
