// The built program started again and again on an X server of its own, as a
// user starts it from a desktop: every start must open its window, play a
// short script to its end and exit with 0, with no error box. Skipped when no
// Xvfb can be started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/clock.h"
#include "tests/support/temp_folder.h"
#include "tools/scriptbuild/builder.h"

// Last: its macros would break the headers above.
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int exitCode = -1;  // -1: killed or crashed
  std::string output;
};

// Runs the game folder's Game with exactly these variables (plus PATH and the
// sanitizers' options), its output captured, killed when it outlives the
// deadline: an error box on a working display waits for a click forever.
GameRun RunGame(const std::string& folder, std::vector<std::string> env, uint32_t deadlineMs) {
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = folder + "/Game", log = folder + "/run.log";
  GameRun run;
  pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  const uint32_t start = host::NowMs();
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (host::NowMs() - start > deadlineMs) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.output = "(killed after " + std::to_string(deadlineMs) + " ms) ";
      break;
    }
    host::SleepMs(5);
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  run.output += text.str();
  return run;
}

TEST(X11Start, TwentyStartsInARowAllRunToTheirEnd) {
  XvfbServer server(200, 50);
  if (!server.Ready()) GTEST_SKIP() << "no Xvfb could be started";

  // A game folder of its own, its save folder made by one headless run. Its
  // script counts five frames, hands the count to a background run on the
  // work thread, waits a tenth of a second and ends.
  TempFolder home, game;
  for (const char* item : {"Game", "dll"})
    fs::copy(fs::path(KUV_RUN_DIR) / item, fs::path(game.path()) / item, fs::copy_options::recursive);
  fs::create_directories(fs::path(game.path()) / "data");
  std::ofstream(fs::path(game.path()) / "data" / "archive.dat");
  scriptbuild::Image image;
  std::string error;
  ASSERT_TRUE(scriptbuild::Build(R"(
      mov W3, 0
    @frame:
      add W3, 1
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
  )", &image, &error)) << error;
  ASSERT_TRUE(scriptbuild::WriteImage(image, game.path(), &error)) << error;
  const std::vector<std::string> common = {"HOME=" + home.path(), "XDG_RUNTIME_DIR=" + home.path(),
                                           "SDL_AUDIODRIVER=dummy"};
  std::vector<std::string> headless = common;
  headless.push_back("SDL_VIDEODRIVER=offscreen");
  GameRun first = RunGame(game.path(), headless, 20000);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_TRUE(fs::is_directory(game.path() + "/save"));

  std::vector<std::string> x11 = common;
  x11.push_back("DISPLAY=" + server.DisplayName());
  x11.push_back("SDL_VIDEODRIVER=x11");
  for (int i = 1; i <= 20; ++i) {
    GameRun run = RunGame(game.path(), x11, 10000);
    // A box that cannot reach the display is written to standard error as
    // "[caption] text"; the script itself prints nothing.
    ASSERT_EQ(run.exitCode, 0) << "start " << i << ": " << run.output;
    ASSERT_EQ(run.output, "") << "start " << i;
  }
}

}  // namespace
