#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>

#include "tests/support/fake_kuv.h"
#include "tests/support/game_folder.h"
#include "tests/support/temp_folder.h"
#include "program/kuvapi/kuv_api.h"

namespace fs = std::filesystem;

namespace {

std::string RunCapture(const std::string& command, int* exitCode) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(Binding, GameWithoutItsLibraryShowsTheMessageAndExitsWithOne) {
  TempFolder folder("kuvgame");
  const std::string& dir = folder.path();
  ASSERT_FALSE(dir.empty());
  fs::copy_file(std::string(KUV_RUN_DIR) + "/Game", dir + "/Game");
  fs::permissions(dir + "/Game", fs::perms::owner_all);
  int code = 0;
  // A library in the current folder must not be picked up instead.
  std::string out = RunCapture("cd " + std::string(KUV_RUN_DIR) + " && SDL_VIDEODRIVER=offscreen " + dir + "/Game", &code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("kuv_d.dll が見つかりません"), std::string::npos) << out;
  EXPECT_NE(out.find("DLL NOT FOUND"), std::string::npos) << out;
}

TEST(Binding, ALibraryLackingOneExportIsRefusedBeforeAnyCall) {
  GameFolder game("end");
  // The same library with one export renamed in its symbol names.
  std::string lib = game.Read("dll/libkuv.so");
  const std::string name("KuvDebugDump\0", 13), other("KuvDebugDumq\0", 13);
  size_t renamed = 0;
  for (size_t at = 0; (at = lib.find(name, at)) != std::string::npos; at += name.size(), ++renamed)
    lib.replace(at, name.size(), other);
  ASSERT_GT(renamed, 0u);
  game.Write("dll/libkuv.so", lib);
  EXPECT_EQ(game.Run(), 1);
  const std::string out = game.Output();
  EXPECT_NE(out.find("kuv_d.dll が見つかりません"), std::string::npos) << out;
  EXPECT_NE(out.find("KuvDebugDump"), std::string::npos) << "the missing export is named: " << out;
  EXPECT_FALSE(game.Exists("save")) << "nothing of the game ran";
}

TEST(Binding, GameStartsAndEndsCleanlyWithItsLibrary) {
  // A game folder and a home of its own: the save folder and the
  // single-instance lock are not shared with other tests that run the game
  // at the same time. Its script shows one frame and ends.
  GameFolder game(R"(
    wait_yield
    end
  )");
  EXPECT_EQ(game.Run(), 0) << game.Output();
}

TEST(Binding, ExportsBindOnTheirFirstCall) {
  std::string lib = std::string(KUV_RUN_DIR) + "/dll/libkuv.so";
  std::string error;
  ASSERT_TRUE(KuvApiLoad(lib, &error)) << error;
  void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  void* real = dlsym(handle, "KuvDefaultCreate");
  EXPECT_NE(reinterpret_cast<void*>(Kuv().KuvDefaultCreate), real);  // still the binder
  StartupParams p{};
  Kuv().KuvDefaultCreate(&p);
  EXPECT_EQ(p.fps, 60);
  EXPECT_EQ(p.flags, 0x441Bu);
  EXPECT_EQ(reinterpret_cast<void*>(Kuv().KuvDefaultCreate), real);  // bound now
  EXPECT_EQ(Kuv().KuvDebugPrintf(10, "", "%s %d", "x", 1), 1);  // variadic binder formats and forwards
  EXPECT_EQ(reinterpret_cast<void*>(Kuv().KuvDebugPrintf), dlsym(handle, "KuvDebugPrintf"));
  dlclose(handle);
}

TEST(Binding, FakeTableRecordsCallsAndTraces) {
  FakeKuv fake;
  StartupParams p{};
  Kuv().KuvDefaultCreate(&p);
  EXPECT_EQ(Kuv().KuvInit(&p), 0);
  Kuv().KuvDebugPrintf(10, "col", "btn_init %d, %d, %d", 1, 2, 3);
  Kuv().KuvErrorLogPrintf("[%d]memory allocate error DataEntry", 7);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"KuvDefaultCreate", "KuvInit", "KuvDebugPrintf", "KuvErrorLogPrintf"}));
  EXPECT_EQ(fake.TraceTexts(10), std::vector<std::string>{"btn_init 1, 2, 3"});
  EXPECT_EQ(fake.errorLog, std::vector<std::string>{"[7]memory allocate error DataEntry"});
  fake.table.KuvInit = [](StartupParams*) { return 1; };
  EXPECT_EQ(Kuv().KuvInit(&p), 1);
}

}  // namespace
