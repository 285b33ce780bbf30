// A headless system on the device the parameter names (the GPU device or
// the software device), with the frame clock driven by the test, scenes of
// a clear colour or of full-screen sprites, and a search folder for masks.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/clock.h"
#include "kuv/image/image.h"
#include "kuv/render/transition/transition.h"
#include "tests/kuv/render/gl/gl_fixture.h"
#include "tests/support/temp_folder.h"

class TransitionTest : public DeviceTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    StartOn(Gpu());
    host::SetTestClock(1000);
    KuvUpdateTime();
    // Names are found by their file name in the search folders; the game
    // registers its data folders (here the one of the masks).
    std::filesystem::create_directories(folder_.path() + "/Mask");
    ASSERT_EQ(KuvSystemPathSet((folder_.path() + "/Mask").c_str()), 1);
  }
  bool Gpu() const { return GetParam(); }

  // The screen is the clear colour alone from the next frame on.
  void ClearScene(uint32_t colour) {
    ClearNodes();
    Core()->clearColour = colour;
  }
  // One frame with the clock moved on by ms.
  Image Step(uint32_t ms) {
    host::AdvanceTestClock(ms);
    KuvUpdateTime();
    return FrameAndScreen();
  }
  // A frame of white, then black scenes: what a transition changes from and to.
  void WhiteThenBlack() {
    ClearScene(0xFFFFFFFF);
    Frame();
    ClearScene(0xFF000000);
  }

  // A capture pixel of 255 drawn with this alpha over black, as the device
  // draws it: exactly on the GPU device (its reading is checked within 1),
  // through the software blit's two truncations on the other.
  int OverBlack(int alpha) const {
    if (Gpu()) return alpha;
    const int m = (alpha * 255) >> 8;
    return (254 * m) >> 8;
  }
  // Blue of a pixel on the screen read back.
  static int Blue(const Image& img, int x, int y) { return static_cast<int>(img.At(x, y) & 0xFF); }
  int Tolerance() const { return Gpu() ? 1 : 0; }

  // Writes a mask file whose blue byte at (x, y) is m(x, y).
  void WriteMask(const std::string& name, int w, int h, const std::function<uint8_t(int, int)>& m) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = 0xFF000000u | m(x, y);
    std::string bytes;
    ASSERT_TRUE(kuv::PngEncode(kuv::PixelView{px.data(), w, h, w}, true, &bytes));
    WriteFile(name, bytes);
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path p = std::filesystem::path(folder_.path()) / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  TempFolder folder_{"kuv_transition"};
};

inline std::string DeviceName(const testing::TestParamInfo<bool>& i) { return i.param ? "Gpu" : "Software"; }
