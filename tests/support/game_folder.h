// A game folder of the built program, as a new user makes one: Game,
// dll/libkuv.so, an empty data/archive.dat and a script built by the fixture
// builder, run headless in a home of its own with nothing else of the
// environment, so that runs of other tests cannot meet it. Images, .pac
// archives and graphic.dat are added with the project's own writers (a test
// that uses WritePac or WriteGraphicDat links pacwriter or graphicdatwriter).
// KUV_TEST_FRAME_MS=n in a run's settings steps the frame clock by n ms a
// frame.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program/engine/system/system_files.h"
#include "tests/support/engine_fixture.h"
#include "tools/graphicdat/graphicdat_writer.h"
#include "tools/kuvpack/pacwriter.h"

// Word n of the SystemMemory in the bytes of a system.dat, or -1 when the
// file is too short to hold it.
inline int32_t SystemMemoryWord(const std::string& systemDat, int n) {
  constexpr size_t kMemoryAt = kSystemFileFixedBytes - 4 * kSystemMemorySize;
  return systemDat.size() < kSystemFileFixedBytes ? -1 : int32_t(Le32(systemDat, kMemoryAt + 4 * size_t(n)));
}

class GameFolder {
 public:
  // A run that did not end by itself within its time is killed: kHung.
  static constexpr int kHung = -2;

  explicit GameFolder(const std::string& source) {
    namespace fs = std::filesystem;
    const fs::path run(KUV_RUN_DIR), folder(dir_.path());
    fs::copy_file(run / "Game", folder / "Game");
    fs::create_directories(folder / "dll");
    fs::copy_file(run / "dll" / "libkuv.so", folder / "dll" / "libkuv.so");
    Write("data/archive.dat", "");
    image = BuildInto(dir_.path(), source);
  }

  const std::string& path() const { return dir_.path(); }
  const std::string& home() const { return home_.path(); }
  std::string File(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string Save(const std::string& name) const { return File("save/" + name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
    std::ofstream f(File(name), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(File(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Overwrites one little-endian word of a file.
  void Put32(const std::string& name, size_t offset, uint32_t value) const {
    std::string bytes = Read(name);
    ASSERT_GE(bytes.size(), offset + 4) << name;
    host::StoreLe32(bytes.data() + offset, value);
    Write(name, bytes);
  }

  // A .pac archive of the files, beside the game (name without extension);
  // it is searched once data/archive.dat lists it.
  void WritePac(const std::string& name, const std::vector<kuvpack::PacFile>& files) const {
    std::string bytes, error;
    ASSERT_TRUE(kuvpack::BuildPac(files, &bytes, &error)) << error;
    Write(name + ".pac", bytes);
  }
  // graphic.dat from its readable source.
  void WriteGraphicDat(const std::string& source, bool scramble = false) const {
    std::string bytes, error;
    ASSERT_TRUE(graphicdat::Build(source, scramble, &bytes, &error)) << error;
    Write("graphic.dat", bytes);
  }
  // The SystemMemory words that the last run kept in system.dat (empty when
  // the file is missing or short).
  std::vector<int32_t> SystemMemory() const {
    const std::string system = Read("save/system.dat");
    std::vector<int32_t> words;
    if (system.size() < kSystemFileFixedBytes) return words;
    for (int n = 0; n < kSystemMemorySize; ++n) words.push_back(SystemMemoryWord(system, n));
    return words;
  }

  // Starts Game in its folder; extra holds NAME=value settings added to (or
  // replacing) the headless environment, argument its command line (one
  // word or none). Standard output and error go to a file that Output reads.
  pid_t Start(const std::vector<std::string>& extra = {}, const std::string& argument = "") {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin",          "HOME=" + home(),
                                    "XDG_RUNTIME_DIR=" + home(),    "XDG_DATA_HOME=" + home() + "/data",
                                    "SDL_VIDEODRIVER=offscreen",    "SDL_AUDIODRIVER=dummy",
                                    "ASAN_OPTIONS=detect_leaks=0"};
    for (const std::string& e : extra) {
      const std::string key = e.substr(0, e.find('=') + 1);
      std::erase_if(env, [&](const std::string& have) { return have.rfind(key, 0) == 0; });
      env.push_back(e);
    }
    const std::string out = home() + "/output" + std::to_string(runs_++);
    outputs_.push_back(out);
    // Everything is made before the fork: the child only switches and runs.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char game[] = "./Game";
    std::string word = argument;
    char* argv[] = {game, word.empty() ? nullptr : word.data(), nullptr};
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid = fork();
    if (pid == 0) {
      if (fd < 0 || chdir(path().c_str()) != 0) _exit(126);
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
      execve(game, argv, envp.data());
      _exit(127);
    }
    if (fd >= 0) close(fd);
    return pid;
  }
  // Waits for a started Game: its exit code, 128 + the signal that ended it,
  // or kHung (then it is killed).
  static int Wait(pid_t pid, int timeoutMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
      }
      if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return kHung;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int Run(const std::vector<std::string>& extra = {}, const std::string& argument = "") {
    return Wait(Start(extra, argument));
  }
  // What the last started run wrote to standard output and error.
  std::string Output() const {
    std::ifstream f(outputs_.empty() ? std::string() : outputs_.back(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  // Waits until the last started run has written text (up to timeoutMs).
  bool WaitForOutput(const std::string& text, int timeoutMs = 20000) const {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  scriptbuild::Image image;

 private:
  TempFolder dir_, home_;
  int runs_ = 0;
  std::vector<std::string> outputs_;
};
