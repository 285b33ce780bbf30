// The mixer behind its outputs: SDL's disk driver captures exactly the
// pulled mix, a machine without a card keeps real time, the silent output
// keeps the host clock, and parameters change safely while the device mixes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "kuv/sound/mixer/mixer.h"
#include "kuv/sound/mixer/output.h"
#include "tests/support/temp_folder.h"

namespace {

using kuv::sound::Mixer;
using kuv::sound::Output;
using kuv::sound::OutputKind;
using kuv::sound::OutputMode;
using kuv::sound::PcmFormat;
using kuv::sound::Region;
using kuv::sound::VoiceId;

// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

void Fill(Mixer& m, VoiceId v, uint32_t seed) {
  Region r;
  ASSERT_TRUE(m.Lock(v, 0, 0, &r));
  for (uint32_t i = 0; i < r.firstBytes; ++i) r.first[i] = static_cast<uint8_t>(seed = seed * 1103515245u + 12345u);
  r.first[1] = 0x40;  // the first frame is not silence
  m.Unlock(v);
}

// Two voices of different formats and parameters.
void TwoVoices(Mixer& m) {
  const VoiceId a = m.Create(PcmFormat{44100, 2, 16}, 40000);
  const VoiceId b = m.Create(PcmFormat{22050, 1, 8}, 9000);
  Fill(m, a, 1);
  Fill(m, b, 2);
  m.SetVolume(a, -300);
  m.SetPan(b, 2500);
  m.SetFrequency(b, 30000);
  m.Play(a, false);
  m.Play(b, true);
}

void WaitFor(const std::function<bool()>& done, uint32_t ms) {
  for (uint32_t i = 0; i < ms && !done(); ++i) host::SleepMs(1);
}

TEST(OutputTest, DiskDriverCapturesThePulledMix) {
  TempFolder folder("kuv_mix");
  const std::string file = folder / "capture.raw";
  std::vector<int16_t> captured;
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv path("SDL_DISKAUDIOFILE", file.c_str());
    ScopedEnv delay("SDL_DISKAUDIODELAY", "0");
    Mixer m;
    TwoVoices(m);
    Output out;
    ASSERT_TRUE(out.Start(&m, OutputMode::kAuto));
    ASSERT_EQ(out.Kind(), OutputKind::kDevice);
    WaitFor([&] { return m.MixedFrames() >= 30000; }, 5000);
    out.Stop();
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    captured.resize(bytes.size() / 2);
    std::memcpy(captured.data(), bytes.data(), captured.size() * 2);
  }
  Mixer pulled;
  TwoVoices(pulled);
  std::vector<int16_t> want(30000 * 2);
  pulled.Mix(want.data(), 30000);
  // The device may have written silence before its first pull.
  size_t lead = 0;
  while (lead < captured.size() && captured[lead] == 0) ++lead;
  ASSERT_EQ(lead % 2, 0u);
  ASSERT_GE(captured.size() - lead, want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), captured.begin() + static_cast<ptrdiff_t>(lead)));
}

// Without a card SDL's own device does not open; the output goes on in real
// time on the dummy driver (or plays on a card where there is one).
TEST(OutputTest, WithoutACardAHalfSecondVoiceStopsInRealTime) {
  ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
  // A loaded machine can only make a run late: the best of three counts.
  double best = 1e9;
  for (int attempt = 0; attempt < 3 && std::abs(best - 500.0) > 30.0; ++attempt) {
    Mixer m;
    const VoiceId v = m.Create(PcmFormat{44100, 2, 16}, 22050 * 4);
    Output out;
    ASSERT_TRUE(out.Start(&m, OutputMode::kAuto));
    EXPECT_NE(out.Kind(), OutputKind::kSilent);
    const uint32_t start = host::NowMs();
    m.Play(v, false);
    WaitFor([&] { return !m.Playing(v); }, 2000);
    const double took = host::NowMs() - start;
    if (std::abs(took - 500.0) < std::abs(best - 500.0)) best = took;
  }
  EXPECT_NEAR(best, 500.0, 30.0);
}

TEST(OutputTest, SilentOutputKeepsTheHostClock) {
  host::SetTestClock(1000);
  Mixer m;
  const VoiceId v = m.Create(PcmFormat{44100, 2, 16}, 22050 * 4);
  m.Play(v, false);
  Output out;
  ASSERT_TRUE(out.Start(&m, OutputMode::kSilent));
  EXPECT_EQ(out.Kind(), OutputKind::kSilent);
  host::AdvanceTestClock(490);
  WaitFor([&] { return m.MixedFrames() >= 490 * 441 / 10; }, 2000);
  EXPECT_EQ(m.MixedFrames(), 490u * 441 / 10);
  EXPECT_TRUE(m.Playing(v));
  host::AdvanceTestClock(10);
  WaitFor([&] { return !m.Playing(v); }, 2000);
  EXPECT_FALSE(m.Playing(v));
  out.Stop();
  host::ClearTestClock();
}

TEST(OutputTest, ManualOutputLeavesThePullToTheCaller) {
  Mixer m;
  Output out;
  ASSERT_TRUE(out.Start(&m, OutputMode::kManual));
  EXPECT_EQ(out.Kind(), OutputKind::kManual);
  host::SleepMs(30);
  EXPECT_EQ(m.MixedFrames(), 0u);
}

// Run under ThreadSanitizer by hand: volumes and regions change from two
// threads while the device's callback mixes.
TEST(OutputTest, ParametersAndRegionsChangeWhileTheDeviceMixes) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  Mixer m;
  const VoiceId a = m.Create(PcmFormat{44100, 2, 16}, 352800);
  const VoiceId b = m.Create(PcmFormat{22050, 1, 16}, 44100);
  const uint32_t notes[3] = {0, 176400, kuv::sound::kStopOffset};
  m.SetNotifications(a, notes, 3, 1);
  m.Play(a, true);
  m.Play(b, true);
  Output out;
  ASSERT_TRUE(out.Start(&m, OutputMode::kAuto));
  std::atomic<bool> stop{false};
  std::thread volumes([&] {
    for (int i = 0; !stop.load(); ++i) {
      m.SetVolume(a, -(i % 10000));
      m.SetPan(b, i % 20000 - 10000);
      m.SetFrequency(b, 11025 + i % 30000);
    }
  });
  std::thread writer([&] {
    kuv::sound::MixEvent e;
    while (!stop.load()) {
      if (!m.WaitEvent(&e, 5) || e.kind != kuv::sound::MixEvent::kNotify) continue;
      Region r;
      // The half that is not playing.
      if (m.Lock(a, e.index == 0 ? 176400 : 0, 176400, &r)) {
        std::memset(r.first, e.index, r.firstBytes);
        m.Unlock(a);
      }
    }
  });
  host::SleepMs(150);
  stop.store(true);
  volumes.join();
  writer.join();
  out.Stop();
  EXPECT_GT(m.MixedFrames(), 0u);
}

}  // namespace
