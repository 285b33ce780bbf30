// The demo game, as built into the run folder, plays itself through in the
// real Game on each render device: autoplay.txt beside it makes the script
// run in auto mode (skip mode over one page), press its own buttons, save
// on the way, open the backlog and jump back to the choice, write the frame
// read back from the device at fixed points, and on its second visit to the
// title load the save and end in the loaded scene. The choice is taken by
// clicks posted through KUV_TEST_INPUT: the second item, then after the
// jump the first. The frames are compared with references made by the
// software device (tests/demo/data/shotNN.png) within a budget of differing
// pixels; a failing frame is written beside its difference image.
//
// KUV_DEMO_REFERENCES=<folder> writes the software device's frames there
// instead of comparing them (to renew the references after a change of the
// demo).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "tools/fontwrite/fontwriter.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The demo's script from its source, with its archives from the run folder.
class DemoFolder : public GameFolder {
 public:
  DemoFolder() : GameFolder(ReadText(fs::path(KUV_DEMO_DIR) / "script.txt")) {
    for (const auto& entry : fs::directory_iterator(KUV_RUN_DIR))
      if (entry.path().extension() == ".pac") fs::copy_file(entry.path(), fs::path(path()) / entry.path().filename());
    fs::copy_file(fs::path(KUV_RUN_DIR) / "data" / "archive.dat", fs::path(path()) / "data" / "archive.dat",
                  fs::copy_options::overwrite_existing);
    Write("autoplay.txt", "");
  }
};

// The frames the playthrough writes, in the order it meets them, and
// whether music plays when each is written (-1: not checked). A backlog jump
// brings the choice back without its music; the garden starts its own.
struct Shot {
  int number;
  const char* what;
  int music;
};
constexpr Shot kShots[] = {
    {1, "the title", 1},          {8, "the settings page", 1},          {2, "a page with ruby and colours", 1},
    {5, "the save page", 1},      {7, "the saved slot's thumbnail", 1}, {10, "the choice", 1},
    {3, "the night sky", 1},      {11, "the backlog", 1},               {12, "the choice again", 0},
    {13, "the garden", 1},        {4, "the ending", 0},                 {6, "the load page", 1},
    {9, "the loaded room", -1},
};

// A channel that differs by more than kChannelTolerance counts the pixel as
// different; a frame passes with at most kPixelBudget differing pixels.
struct Budget {
  int channelTolerance;
  double pixelShare;
};

int Channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

// The count of differing pixels; diff gets white where they differ, the
// reference darkened elsewhere.
size_t Compare(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int tolerance,
               std::vector<uint32_t>* diff) {
  size_t differing = 0;
  diff->assign(want.size(), 0);
  for (size_t i = 0; i < want.size(); ++i) {
    int worst = 0;
    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(got[i], shift) - Channel(want[i], shift)));
    if (worst > tolerance) {
      ++differing;
      (*diff)[i] = 0xFFFFFFFFu;
    } else {
      (*diff)[i] = 0xFF000000u | ((want[i] >> 2) & 0x3F3F3F);
    }
  }
  return differing;
}

void PlayThrough(const std::string& argument, const Budget& budget) {
  DemoFolder game;
  const std::string input = game.home() + "/input.txt";
  std::ofstream(input).flush();
  const pid_t pid =
      game.Start({"KUV_TEST_FRAME_MS=16", "KUV_RANDOM_SEED=1", "KUV_TEST_INPUT=" + input}, argument);
  // The choice is on the screen once its frame is written: a click on the
  // second item, posted as the mouse would post it; after the backlog's jump
  // has brought the choice back, a click on the first.
  bool ended = false;
  int status = 0;
  const std::pair<const char*, const char*> choices[] = {{"shot10.png", "click 640 332\n"},
                                                         {"shot12.png", "click 640 232\n"}};
  for (const auto& [frame, click] : choices) {
    bool shown = false;
    for (int waited = 0; waited < 30000 && !shown && !ended; waited += 20) {
      shown = game.Exists(frame);
      ended = !shown && waitpid(pid, &status, WNOHANG) == pid;
      if (!shown && !ended) usleep(20000);
    }
    EXPECT_TRUE(shown) << "the choice was not shown: " << frame;
    std::ofstream(input, std::ios::app) << click;
  }
  const int code = ended ? (WIFEXITED(status) ? WEXITSTATUS(status) : -1) : GameFolder::Wait(pid, 40000);
  ASSERT_EQ(code, 0) << game.Output();

  // What the script went through (system memory 10-16, see demo/script.txt).
  const std::vector<int32_t> m = game.SystemMemory();
  ASSERT_FALSE(m.empty()) << game.Output();
  EXPECT_EQ(m[10], 1) << "autoplay was on";
  EXPECT_EQ(m[11], int(std::size(kShots))) << "every frame was written";
  EXPECT_EQ(m[12], 2) << "the ending returned to the title";
  EXPECT_EQ(m[13], 1) << "the ending was reached once";
  EXPECT_EQ(m[16], 1) << "the first item was taken after the jump";
  EXPECT_EQ(m[14], 1) << "the save was written in the room";
  EXPECT_EQ(m[15], m[14]) << "the load brought the saved scene back";
  EXPECT_EQ(m[18], 1) << "the backlog's jump was taken";
  EXPECT_EQ(m[19], 3) << "the voiced lines in the backlog";

  const char* renew = std::getenv("KUV_DEMO_REFERENCES");
  const bool writeReferences = renew && *renew && argument == "/DIB";
  for (const Shot& shot : kShots) {
    char name[32];
    std::snprintf(name, sizeof name, "shot%02d.png", shot.number);
    SCOPED_TRACE(std::string(name) + ": " + shot.what);
    if (shot.music >= 0) EXPECT_EQ(m[20 + shot.number], shot.music + 1) << "music as the frame was written";
    if (writeReferences) {
      fs::copy_file(game.File(name), fs::path(renew) / name, fs::copy_options::overwrite_existing);
      continue;
    }
    std::vector<uint32_t> got, want, diff;
    int gw = 0, gh = 0, ww = 0, wh = 0;
    std::string error;
    ASSERT_TRUE(fontwrite::ReadPngBgra(game.File(name), &got, &gw, &gh, &error)) << error;
    ASSERT_TRUE(fontwrite::ReadPngBgra(std::string(KUV_TEST_DATA_DIR) + "/" + name, &want, &ww, &wh, &error)) << error;
    ASSERT_EQ(gw, ww);
    ASSERT_EQ(gh, wh);
    const size_t differing = Compare(got, want, budget.channelTolerance, &diff);
    const size_t allowed = size_t(budget.pixelShare * double(want.size()));
    if (differing > allowed) {
      const std::string stem = testing::TempDir() + "demo" + (argument.empty() ? "-gpu-" : "-dib-") + name;
      fontwrite::WritePngBgra(stem + "-actual.png", got.data(), gw, gh, false, &error);
      fontwrite::WritePngBgra(stem + "-diff.png", diff.data(), gw, gh, false, &error);
      ADD_FAILURE() << differing << " pixels differ by more than " << budget.channelTolerance << " (allowed "
                    << allowed << "); written to " << stem << "-actual.png and -diff.png";
    }
  }
}

// The software device made the references: its frames match them but for
// the time of day that the save and load pages show (a few hundred pixels).
TEST(DemoPlaythrough, TheSoftwareDeviceReachesTheEndingAndLoadsTheSave) {
  PlayThrough("/DIB", Budget{2, 0.001});
}

// The GPU device rounds its blends and colour conversions on its own: it
// matches the references within a few levels a channel.
TEST(DemoPlaythrough, TheGpuDeviceMatchesTheSoftwareFrames) { PlayThrough("", Budget{12, 0.001}); }

}  // namespace
