// The spectrum analyser over tones served as the sound's buffer.
#include <cmath>

#include "program/message/sound/spectrum.h"
#include "tests/program/message/sound/sound_fixture.h"

namespace {

// round(a sin(2 pi f i / 44100)) from i = 0, on every channel of a frame.
std::string Tone(double f, double a, int channels, int frames = kSpectrumFftSize) {
  std::string out;
  for (int i = 0; i < frames; ++i) {
    // The amplitude must stay within 32767, as a larger rounded value would not fit the 16-bit
    // sample.
    const auto v = int16_t(std::lround(a * std::sin(2.0 * M_PI * f * i / 44100.0)));
    // Each channel gets the same two bytes, so a stereo frame takes 4 bytes and a mono frame 2.
    for (int c = 0; c < channels; ++c) out.append(reinterpret_cast<const char*>(&v), 2);
  }
  return out;
}

// The levels in band order, and whether both setting the sound and updating the analyser answered
// 1.
struct Analysed {
  std::vector<int32_t> bands;
  bool ok = true;
};

// Runs the commands on a sound holding pcm and reads all 31 bands.
Analysed Analyse(SoundWorld& w, const std::string& pcm, int channels = 2) {
  // The double's sample and format tables are keyed by the upper-case name, though the load below
  // asks for TONE.wav.
  w.kuv.soundPcm["TONE.WAV"] = pcm;
  // One channel of 16 bits makes a 2-byte frame, hence 44100 * 2 = 88200 bytes a second.
  if (channels == 1) w.kuv.soundFormats["TONE.WAV"] = SoundWaveFormat{1, 1, 44100, 88200, 2, 16, 0};
  const SoundHandle h = w.kuv.table.KuvSoundLoad("TONE.wav", 3, nullptr);
  Analysed out;
  EXPECT_EQ(w.Run(CMD_spectrum_init, {0, 0}), 1);
  EXPECT_EQ(w.Result(), 1);
  // The order is fixed: init, set the sound, update, then read. The && skips the update when the
  // sound is refused.
  out.ok = w.Run(CMD_spectrum_set_sound, {int32_t(h)}) == 1 && w.Run(CMD_spectrum_update, {int32_t(h)}) == 1;
  for (int b = 0; b < kSpectrumBandCount; ++b) {
    EXPECT_EQ(w.Run(CMD_spectrum_get_band, {b, 0}), 1);
    out.bands.push_back(w.Result());
  }
  return out;
}

// Bands not listed are expected to be exactly 0, so a tone leaking into a neighbouring band fails
// the comparison.
std::vector<int32_t> OnlyBands(std::initializer_list<std::pair<int, int32_t>> set) {
  std::vector<int32_t> v(kSpectrumBandCount, 0);
  for (auto [b, level] : set) v[size_t(b)] = level;
  return v;
}

TEST(Spectrum, LevelsOfTestTones) {
  struct Case {
    const char* name;
    std::string pcm;
    int channels;
    std::vector<int32_t> bands;
  };
  // Halving the amplitude of the 1 kHz tone lowers band 17 from 86 to 76, while 440 Hz shows in
  // two adjacent bands. Silence is given as 4 bytes for each stereo frame.
  const Case cases[] = {
      {"silence", std::string(kSpectrumFftSize * 4, '\0'), 2, OnlyBands({})},
      {"full-scale 1 kHz", Tone(1000, 32767, 2), 2, OnlyBands({{17, 86}})},
      {"half-scale 1 kHz", Tone(1000, 16384, 2), 2, OnlyBands({{17, 76}})},
      {"440 Hz", Tone(440, 32767, 2), 2, OnlyBands({{13, 91}, {14, 79}})},
      // Mono is analysed as 4096 mono samples, nothing read past them.
      {"mono 1 kHz", Tone(1000, 32767, 1), 1, OnlyBands({{17, 86}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundWorld w;
    Analysed a = Analyse(w, c.pcm, c.channels);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.bands, c.bands);
    // The analyser is not held by SoundWorld, whose destructor leaves it alone, so each case
    // releases it before the next one calls init.
    AdvSpectrumRelease();
  }
}

TEST(Spectrum, BandsOutsideTheCountAndCallsOutOfOrderAreRefused) {
  SoundWorld w;
  const SoundHandle h = w.kuv.table.KuvSoundLoad("TONE.wav", 3, nullptr);
  EXPECT_EQ(w.Run(CMD_spectrum_set_band_count, {10}), 0);  // no analyser yet
  EXPECT_EQ(w.Run(CMD_spectrum_set_sound, {int32_t(h)}), 0);
  ASSERT_EQ(w.Run(CMD_spectrum_init, {0, 0}), 1);
  EXPECT_EQ(w.Run(CMD_spectrum_update, {int32_t(h)}), 0);  // no sound set
  EXPECT_EQ(w.Run(CMD_spectrum_set_sound, {0}), 0);
  // Valid bands are 0 to 30. A refused read still writes 0 as its result, replacing the -12345
  // that Run puts there beforehand.
  for (int band : {-1, 31}) {
    EXPECT_EQ(w.Run(CMD_spectrum_get_band, {band, 0}), 0);
    EXPECT_EQ(w.Result(), 0);
  }
  // A count of 40 is accepted but held to 31, so band 31 stays refused and 30 is the last to
  // answer. With a count of 5 the last is band 4.
  ASSERT_EQ(w.Run(CMD_spectrum_set_band_count, {40}), 1);
  EXPECT_EQ(w.Run(CMD_spectrum_get_band, {31, 0}), 0);
  EXPECT_EQ(w.Run(CMD_spectrum_get_band, {30, 0}), 1);
  ASSERT_EQ(w.Run(CMD_spectrum_set_band_count, {5}), 1);
  EXPECT_EQ(w.Run(CMD_spectrum_get_band, {5, 0}), 0);
  // Only 16-bit PCM is analysed.
  w.kuv.soundFormats["TONE.WAV"] = SoundWaveFormat{1, 2, 44100, 44100 * 2, 2, 8, 0};
  EXPECT_EQ(w.Run(CMD_spectrum_set_sound, {int32_t(h)}), 0);
  EXPECT_EQ(w.Run(CMD_spectrum_nop, {}), 1);
  EXPECT_EQ(w.Run(CMD_spectrum_release, {}), 1);
  EXPECT_FALSE(AdvSpectrumExists());
}

}  // namespace
