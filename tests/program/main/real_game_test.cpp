// The built program, started as a user starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "host/instance_lock.h"
#include "tests/program/main/startup_fixture.h"

namespace {

int RunGame(const std::string& runtimeDir, std::string* output, const std::string& args = "") {
  std::string command = "HOME=" + runtimeDir + " XDG_RUNTIME_DIR=" + runtimeDir +
                        " KUV_TRACE=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + std::string(KUV_RUN_DIR) +
                        "/Game " + args + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) output->append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RealGame, RunsWritesConfigDatAndKeepsToOneInstance) {
  TempFolder runtime;
  std::string out;
  ASSERT_EQ(RunGame(runtime.path(), &out), 0) << out;
  std::string config = ReadBytes(std::string(KUV_RUN_DIR) + "/save/config.dat");
  ASSERT_EQ(config.size(), 36u);
  EXPECT_NE(Le32At(config, 16) & 8u, 0u) << "the Direct3D bit is stored set";

  host::InstanceLock running;
  ASSERT_EQ(running.Acquire(runtime.path() + "/" + KUV_PRODUCT + ".lock"), host::InstanceLock::Result::kAcquired);
  out.clear();
  EXPECT_EQ(RunGame(runtime.path(), &out), 1) << out;
}

// The default start-up asks for the GPU device, which draws the game over
// GL (the device has no fall-back: a start without it fails); "/DIB" takes
// the software device.
TEST(RealGame, StartsOnTheGpuDeviceByDefaultAndOnTheSoftwareDeviceWithDib) {
  TempFolder runtime;
  std::string out;
  ASSERT_EQ(RunGame(runtime.path(), &out), 0) << out;
  EXPECT_NE(out.find("Direct3D mode -> OK"), std::string::npos) << out;
  out.clear();
  ASSERT_EQ(RunGame(runtime.path(), &out, "/DIB"), 0) << out;
  EXPECT_EQ(out.find("Direct3D mode -> OK"), std::string::npos) << out;
}

}  // namespace
