/*
 * Turns the PCM at a sound's play cursor into band levels. AdvSpectrumInit makes the analyser,
 * AdvSpectrumSetSound checks the format and sizes the sample buffer, AdvSpectrumUpdate fills and
 * analyses it, and AdvSpectrumBand reads one level. A new analyser has no sound set, so
 * AdvSpectrumSetSound must succeed before updates work. The levels lie outside the analyser and
 * outlast it.
 */
#include "program/message/sound/spectrum.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "program/kuvapi/kuv_api.h"

namespace {

// A real FFT of 4096 points yields 2049 bins, from 0 Hz to half the sample rate.
constexpr int kBins = kSpectrumFftSize / 2 + 1;
constexpr int kSampleRate = 44100;

struct SpectrumAnalyser {
  kiss_fftr_cfg fft = nullptr;
  float window[kSpectrumFftSize];
  float input[kSpectrumFftSize];
  kiss_fft_cpx bins[kBins];
  float bandEdges[kSpectrumBandCount + 1];
  int32_t sampleRate = kSampleRate;
  int32_t fftSize = kSpectrumFftSize;
  int32_t bandCount = kSpectrumBandCount;
  int32_t channels = 2;
  bool soundSet = false;
  std::vector<int16_t> samples;

  SpectrumAnalyser() {
    fft = kiss_fftr_alloc(kSpectrumFftSize, 0, nullptr, nullptr);
    const float twoPi = 6.2831855f;
    for (int i = 0; i < kSpectrumFftSize; ++i) {
      // Dividing by the size less one gives the first and last samples the same weight.
      const float t = float(i) * twoPi / 4095.0f;
      window[i] = 0.35875f - 0.48829f * std::cos(t) + 0.14128f * std::cos(2.0f * t) - 0.01168f * std::cos(3.0f * t);
    }
    for (int i = 0; i <= kSpectrumBandCount; ++i)
      bandEdges[i] = 20.0f * std::pow(1000.0f, float(i) / float(kSpectrumBandCount));
  }
  ~SpectrumAnalyser() { kiss_fftr_free(fft); }
  // A copy would free the same FFT plan twice.
  SpectrumAnalyser(const SpectrumAnalyser&) = delete;
  SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

  void Analyse(const int16_t* s, int n, float levels[kSpectrumBandCount]) {
    for (int i = 0; i < kSpectrumFftSize; ++i) {
      const float left = float(s[i * n]) / 32768.0f;
      // Mono takes the same sample for both sides, so the average leaves it unchanged.
      const float right = float(s[i * n + (n > 1 ? 1 : 0)]) / 32768.0f;
      input[i] = (left + right) * 0.5f * window[i];
    }
    kiss_fftr(fft, input, bins);
    float power[kBins];
    for (int k = 0; k < kBins; ++k) {
      const float mag = std::sqrt(bins[k].r * bins[k].r + bins[k].i * bins[k].i) / float(kSpectrumFftSize);
      power[k] = mag * mag;
    }
    for (int b = 0; b < kSpectrumBandCount; ++b) {
      // The bin a frequency falls in, truncated: 20 / 44100 * 4096 = 1.86 gives bin 1.
      auto binOf = [&](float edge) {
        const float at = edge / float(sampleRate) * float(kSpectrumFftSize);
        return std::clamp(int(at), 0, kBins - 1);
      };
      const int lo = binOf(bandEdges[b]), hi = binOf(bandEdges[b + 1]);
      const int count = hi < lo ? 1 : hi - lo + 1;
      float sum = 0.0f;
      // Both ends count, so neighbouring bands share their edge bin and a narrow band still has
      // one.
      for (int k = lo; k <= hi; ++k) sum += power[k];
      // The small addend keeps the logarithm finite for silence, which is then held at -60 dB,
      // level 0.
      float db = 20.0f * std::log10(std::sqrt(sum / float(count)) + 1e-12f);
      db = std::clamp(db, -60.0f, 0.0f);
      float level = (db + 60.0f) / 60.0f * 100.0f;
      // Levels from 30 up are lifted: -30 dB gives 50 and ends as 78, while 29 stays 29.
      if (level >= 30.0f) level = std::min(level + 28.0f, 100.0f);
      levels[b] = level;
    }
  }
};

std::unique_ptr<SpectrumAnalyser> g_analyser;
float g_levels[kSpectrumBandCount];

}  // namespace

bool AdvSpectrumInit() {
  g_analyser.reset();
  auto fresh = std::make_unique<SpectrumAnalyser>();
  if (!fresh->fft) return false;
  g_analyser = std::move(fresh);
  return true;
}

void AdvSpectrumRelease() { g_analyser.reset(); }

bool AdvSpectrumExists() { return g_analyser != nullptr; }

bool AdvSpectrumSetBandCount(int32_t count) {
  if (!g_analyser) return false;
  g_analyser->bandCount = std::clamp(count, 0, kSpectrumBandCount);
  return true;
}

bool AdvSpectrumSetSound(SoundHandle handle) {
  if (!handle || !g_analyser) return false;
  SoundWaveFormat format{};
  if (!Kuv().KuvGetSoundBufferFormat(handle, &format)) return false;
  if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2) return false;
  g_analyser->channels = format.channels;
  g_analyser->samples.assign(size_t(kSpectrumFftSize) * format.channels, 0);
  g_analyser->soundSet = true;
  return true;
}

bool AdvSpectrumUpdate(SoundHandle handle) {
  if (!handle || !g_analyser || !g_analyser->soundSet) return false;
  SpectrumAnalyser& a = *g_analyser;
  // Cleared first, so that frames the platform does not write count as silence.
  std::fill(a.samples.begin(), a.samples.end(), int16_t(0));
  Kuv().KuvSoundGetPlayCursorToBuffer(handle, a.samples.data(), int(a.samples.size() * sizeof(int16_t)));
  a.Analyse(a.samples.data(), a.channels, g_levels);
  return true;
}

bool AdvSpectrumBand(int32_t band, int32_t* level) {
  const int32_t count = g_analyser ? g_analyser->bandCount : kSpectrumBandCount;
  if (band < 0 || band >= count) return false;
  *level = int32_t(g_levels[band]);
  return true;
}

void AdvSpectrumAnalyse(const int16_t* samples, int channels, float levels[kSpectrumBandCount]) {
  if (!g_analyser) AdvSpectrumInit();
  if (g_analyser) g_analyser->Analyse(samples, channels, levels);
}
