// The built program on a game folder made by the fixture builder: it runs
// the script frame by frame to its end, exits 0 and keeps system.dat and
// config.dat, which the next run reads back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/engine_fixture.h"
#include "host/file.h"
#include "program/engine/system/system_files.h"

namespace {

namespace fs = std::filesystem;

int RunGame(const std::string& folder, const std::string& home, std::string* output) {
  std::string command = "cd " + folder + " && HOME=" + home + " XDG_RUNTIME_DIR=" + home + " XDG_DATA_HOME=" + home +
                        " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy KUV_TRACE=1 ./Game 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output->append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int32_t SystemMemoryWord(const std::string& systemDat, int n) {
  constexpr size_t kMemoryAt = kSystemFileFixedBytes - 4 * kSystemMemorySize;
  return int32_t(Le32(systemDat, kMemoryAt + 4 * size_t(n)));
}

TEST(RealGame, RunsABuiltScriptToItsEndAndReadsItsSystemFileBackNextTime) {
  TempFolder game;
  TempFolder home;
  fs::path folder = game.path();
  fs::copy_file(fs::path(KUV_RUN_DIR) / "Game", folder / "Game");
  fs::create_directories(folder / "dll");
  fs::copy_file(fs::path(KUV_RUN_DIR) / "dll" / "libkuv.so", folder / "dll" / "libkuv.so");
  fs::create_directories(folder / "data");
  { std::FILE* f = std::fopen((folder / "data" / "archive.dat").c_str(), "wb"); std::fclose(f); }
  BuildInto(game.path(), R"(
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
    std::string out;
    ASSERT_EQ(RunGame(game.path(), home.path(), &out), 0) << out;
    std::string system, config;
    ASSERT_TRUE(host::ReadWholeFile(game.path() + "/save/system.dat", system)) << out;
    ASSERT_GE(system.size(), kSystemFileFixedBytes);
    EXPECT_EQ(SystemMemoryWord(system, 0), run) << "each run counts itself on top of the last";
    EXPECT_EQ(SystemMemoryWord(system, 1), 3) << "the last-process routine ran at the exit";
    ASSERT_TRUE(host::ReadWholeFile(game.path() + "/save/config.dat", config));
    EXPECT_EQ(config.size(), 36u);
  }
}

}  // namespace
