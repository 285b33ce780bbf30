// A headless platform with the mixer in manual mode: the test pulls the
// mix, lets the sound thread handle what the pull crossed, and moves the
// frame time stamp on the test clock. Sound files are made at test time.
#pragma once
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/clock.h"
#include "kuv/include/kuv.h"
#include "kuv/sound/system/sound_system.h"
#include "tests/support/core_fixture.h"
#include "tests/support/le_bytes.h"
#include "tests/support/temp_folder.h"
#include "tools/kuvpack/pacwriter.h"

namespace sound_test {

namespace fs = std::filesystem;

inline std::string Pcm16(const std::vector<int16_t>& samples) {
  std::string s;
  for (int16_t v : samples) Put16(s, static_cast<uint16_t>(v));
  return s;
}

// Stereo frames whose every sample differs from its neighbours'.
inline std::vector<int16_t> Ramp(uint32_t frames, int seed = 1) {
  std::vector<int16_t> out;
  for (uint32_t i = 0; i < frames; ++i) {
    const int v = static_cast<int>((i * 7 + static_cast<uint32_t>(seed) * 1000) % 30000) + 1;
    out.push_back(static_cast<int16_t>(v));
    out.push_back(static_cast<int16_t>(-v));
  }
  return out;
}

struct WavShape {
  uint32_t fmtSize = 16;       // 18 adds an empty extra-size word
  bool list = false;           // a LIST chunk before the data
  bool fact = false;           // a fact chunk before the data
  uint32_t dataSizeExtra = 0;  // a data size that claims more than the file has
};

inline std::string Wav(uint32_t rate, uint16_t channels, uint16_t bits, const std::string& pcm, WavShape shape = {}) {
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, shape.fmtSize);
  Put16(body, 1);
  Put16(body, channels);
  Put32(body, rate);
  Put32(body, rate * channels * bits / 8);
  Put16(body, static_cast<uint16_t>(channels * bits / 8));
  Put16(body, bits);
  body.append(shape.fmtSize - 16, '\0');
  if (shape.list) {
    body += "LIST";
    Put32(body, 9);
    body += "INFOISFTx";
    body += '\0';  // pad byte of the odd chunk
  }
  if (shape.fact) {
    body += "fact";
    Put32(body, 4);
    Put32(body, static_cast<uint32_t>(pcm.size()));
  }
  body += "data";
  Put32(body, static_cast<uint32_t>(pcm.size()) + shape.dataSizeExtra);
  body += pcm;
  std::string file = "RIFF";
  Put32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

// A packed voice stream of 44.1 kHz stereo PCM in `units` units, looping
// from unit loopStart to unit loopEnd.
inline std::string VoiceStream(const std::string& pcm, uint32_t units, uint32_t loopStart, uint32_t loopEnd) {
  std::string s(36, '\0');
  auto at = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[off + i] = static_cast<char>(v >> (8 * i));
  };
  at(4, units);
  at(24, loopStart);
  at(28, loopEnd);
  s.append(static_cast<size_t>(units) * 8 + 18, '\x7F');
  Put32(s, static_cast<uint32_t>(pcm.size()));
  return s + pcm;
}

// Open descriptors of the process.
inline int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class SoundTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    kuv::sound::SetOutputMode(kuv::sound::OutputMode::kManual);
    host::SetTestClock(1000);
    Start();
    KuvUpdateTime();
    ASSERT_FALSE(folder_.path().empty());
    root_ = folder_.path();
    fs::create_directories(root_ / "snd");
    ASSERT_EQ(KuvSystemPathSet((root_ / "snd").string().c_str()), 1);
  }
  void TearDown() override {
    CoreTest::TearDown();
    kuv::sound::SetOutputMode(kuv::sound::OutputMode::kAuto);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / "snd" / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The folder's archive, holding these files.
  void Pack(const std::vector<kuvpack::PacFile>& files) {
    std::string pac, error;
    ASSERT_TRUE(kuvpack::BuildPac(files, &pac, &error)) << error;
    std::ofstream(root_ / "snd.pac", std::ios::binary).write(pac.data(), static_cast<std::streamsize>(pac.size()));
  }

  // Pulls frames in slices, the sound thread handling each slice's
  // notifications before the next is mixed.
  std::vector<int16_t> Pull(uint32_t frames, uint32_t slice = 4410) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    for (uint32_t done = 0; done < frames; done += slice) {
      const uint32_t n = std::min(slice, frames - done);
      kuv::sound::TheMixer()->Mix(out.data() + static_cast<size_t>(done) * 2, n);
      kuv::sound::SoundThreadSync();
    }
    return out;
  }
  // One frame of ms on the frame time stamp, and a step of the thread.
  void Frame(uint32_t ms) {
    host::AdvanceTestClock(ms);
    KuvUpdateTime();
    kuv::sound::SoundThreadSync();
  }

  TempFolder folder_{"kuv_sound"};
  fs::path root_;
};

}  // namespace sound_test
