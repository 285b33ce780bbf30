// A headless platform with the software device, an active render list and
// the mixer in manual mode, and movies made at test time with the ffmpeg
// tool: 64 x 48, 50 frames at 25 fps, frame k a flat grey that encodes k,
// with a 1 kHz tone.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/clock.h"
#include "kuv/core/window/window.h"
#include "kuv/include/kuv.h"
#include "kuv/render/render_list.h"
#include "kuv/sound/system/sound_system.h"
#include "kuv/video/movie_sprite.h"
#include "kuv/video/player.h"
#include "tests/support/render_list_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/kuvpack/pacwriter.h"

namespace video = kuv::video;

namespace video_test {

namespace fs = std::filesystem;

// The tone's level in each channel of the files: an eighth of full scale,
// less the 3 dB that the encoder's mono-to-stereo mix takes.
constexpr double kToneRms = 32767.0 * 0.125 / 1.4142135623730951 / 1.4142135623730951;

// The frame number a grey level stands for (limited-range luma 16 + 4k).
inline int FrameOf(uint32_t bgra) { return static_cast<int>(std::lround((bgra & 0xFF) * 219.0 / 255.0 / 4.0)); }

// The movies, made once for the whole program.
class Movies {
 public:
  static const Movies& Get() {
    static Movies m;
    return m;
  }
  fs::path folder;
  bool ok = false;

 private:
  Movies() : temp_("kuv_movies") {
    folder = temp_.path();
    const std::string picture =
        "-f lavfi -i \"color=c=black:s=64x48:r=25:d=2,format=yuv420p,geq=lum='16+4*N':cb=128:cr=128\" ";
    const std::string tone = "-f lavfi -i \"sine=frequency=1000:sample_rate=44100:duration=2\" ";
    auto run = [&](const std::string& args, const std::string& out) {
      const std::string cmd =
          "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " '" + (folder / out).string() + "'";
      return std::system(cmd.c_str()) == 0;
    };
    ok = run(picture + tone + "-c:v mpeg1video -q:v 2 -g 12 -c:a mp2 -b:a 192k -ac 2 -f mpeg", "tone.mpg") &&
         run(picture + tone + "-c:v wmv2 -q:v 2 -c:a wmav2 -b:a 128k -ac 2 -f asf", "tone.wmv") &&
         run(picture + "-c:v wmv2 -q:v 2 -an -f asf", "mute.wmv") &&
         // 30 pixels wide (rows of 90 bytes in RGB24): dark left half, light right half.
         run("-f lavfi -i \"color=c=black:s=30x18:r=25:d=0.4,format=yuv420p,geq=lum='if(lt(X,16),40,200)':cb=128:"
             "cr=128\" -c:v mpeg1video -q:v 2 -f mpeg",
             "odd.mpg");
  }
  TempFolder temp_;
};

inline std::string ReadNative(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline double Rms(const std::vector<int16_t>& s, size_t from = 0) {
  double sum = 0;
  for (size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return s.size() > from ? std::sqrt(sum / static_cast<double>(s.size() - from)) : 0.0;
}

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

class VideoTest : public RenderListTest {
 protected:
  // The device started: the software device unless a test asks for the GPU.
  virtual bool Gpu() const { return false; }
  void SetUp() override {
    kuv::sound::SetOutputMode(kuv::sound::OutputMode::kManual);
    host::SetTestClock(1000);
    CoreTest::SetUp();
    StartupParams params = Defaults();
    params.flags = (params.flags & ~8u) | (Gpu() ? 8u : 0u);
    // A small screen and window: every frame clears and stretches them.
    params.virtualWidth = params.width = 320;
    params.virtualHeight = params.height = 180;
    Start(&params);
    list_ = KuvRenderInit();
    ASSERT_NE(list_, 0u);
    KuvRenderSetActive(list_);
    KuvUpdateTime();
    ASSERT_TRUE(Movies::Get().ok) << "ffmpeg could not make the movies";
    root_ = folder_.path();
    for (const char* name : {"tone.mpg", "tone.wmv", "mute.wmv", "odd.mpg"})
      fs::copy_file(Movies::Get().folder / name, root_ / name);
    ASSERT_EQ(KuvSystemPathSet(root_.string().c_str()), 1);
    KuvSoundSetVolume(10000, 4);  // the movie sprites' master volume
  }
  void TearDown() override {
    RenderListTest::TearDown();
    kuv::sound::SetOutputMode(kuv::sound::OutputMode::kAuto);
    host::ClearTestClock();
  }

  // Waits (real time, at most 3 s) until ready says so.
  template <typename F>
  static bool WaitFor(F ready) {
    for (int i = 0; i < 3000; ++i) {
      if (ready()) return true;
      host::SleepMs(1);
    }
    return ready();
  }

  // ms of play: the mix pulled and the test clock moved on in slices, each
  // slice once the decoder has the sound for it; then the decoder is let
  // catch up with the clock. What was mixed is appended to *mix.
  void Play(video::Player* p, uint32_t ms, std::vector<int16_t>* mix = nullptr, uint32_t slice = 40) {
    for (uint32_t done = 0; done < ms; done += slice) {
      const uint32_t step = std::min(slice, ms - done);
      const uint32_t frames = step * 441 / 10;
      if (p) WaitFor([&] { return p->BufferedAudio() >= frames || p->AudioDone(); });
      std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
      kuv::sound::TheMixer()->Mix(out.data(), frames);
      if (mix) mix->insert(mix->end(), out.begin(), out.end());
      host::AdvanceTestClock(step);
      KuvUpdateTime();
    }
    if (p) WaitFor([&] { return p->CaughtUp(); });
  }

  TempFolder folder_{"kuv_video"};
  fs::path root_;
};

}  // namespace video_test
