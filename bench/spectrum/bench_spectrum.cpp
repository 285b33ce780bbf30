// One spectrum_update (the copy from the sound's buffer, the window, the
// 4096-point real FFT and the 31 band levels) against kiss_fftr alone on the
// same 4096 samples (the anchor, same run). Goal: under 2x.
#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/collector.h"
#include "program/message/sound/spectrum.h"
#include "tests/support/fake_kuv.h"

namespace {

std::string Music() {
  std::string pcm;
  for (int i = 0; i < kSpectrumFftSize; ++i) {
    const double t = i / 44100.0;
    // The two tones peak at 20000 together, within the 16-bit range, so nothing clips.
    const auto v = int16_t(std::lround(12000 * std::sin(2 * M_PI * 440 * t) + 8000 * std::sin(2 * M_PI * 3100 * t)));
    // The same value is written twice, as left and right, which makes four bytes a frame.
    pcm.append(reinterpret_cast<const char*>(&v), 2);
    pcm.append(reinterpret_cast<const char*>(&v), 2);
  }
  return pcm;
}

void BM_KissFftr(benchmark::State& state) {
  const std::string pcm = Music();
  const auto* s = reinterpret_cast<const int16_t*>(pcm.data());
  std::vector<float> input(kSpectrumFftSize);
  // Averages the channels and scales to -1 to 1: 16384 on both sides gives 0.5. It is done before
  // the loop, so the anchor times the transform alone.
  for (int i = 0; i < kSpectrumFftSize; ++i) input[size_t(i)] = (s[2 * i] / 32768.0f + s[2 * i + 1] / 32768.0f) * 0.5f;
  // A real transform of N samples yields N / 2 + 1 bins, here 2049.
  std::vector<kiss_fft_cpx> bins(kSpectrumFftSize / 2 + 1);
  // The 0 asks for the forward transform. With no memory passed in, kiss_fftr allocates the plan
  // itself, hence the free at the end.
  kiss_fftr_cfg cfg = kiss_fftr_alloc(kSpectrumFftSize, 0, nullptr, nullptr);
  for (auto _ : state) {
    kiss_fftr(cfg, input.data(), bins.data());
    benchmark::DoNotOptimize(bins.data());
  }
  kiss_fftr_free(cfg);
}

void BM_SpectrumUpdate(benchmark::State& state) {
  FakeKuv kuv;
  kuv.ServeSound();
  kuv.AddSound("MUSIC.wav");
  kuv.soundPcm["MUSIC.WAV"] = Music();
  const SoundHandle h = kuv.table.KuvSoundLoad("MUSIC.wav", 3, nullptr);
  AdvSpectrumInit();
  AdvSpectrumSetSound(h);
  int32_t level = 0;
  for (auto _ : state) {
    AdvSpectrumUpdate(h);
    // Reading one band back gives the loop a result that DoNotOptimize can hold on to.
    AdvSpectrumBand(13, &level);
    benchmark::DoNotOptimize(level);
  }
  AdvSpectrumRelease();
}

BENCHMARK(BM_KissFftr)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const auto times = RunAndCollectTimes(&argc, argv);
  const auto anchor = times.find("BM_KissFftr"), update = times.find("BM_SpectrumUpdate");
  // A filter can leave out either benchmark, and the ratio needs both.
  if (anchor == times.end() || update == times.end()) return 0;
  std::printf("\nspectrum_update relative to kiss_fftr alone on the same 4096 samples (goal < 2): %.2fx\n",
              update->second / anchor->second);
  return 0;
}
