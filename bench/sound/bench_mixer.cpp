// The mixer's cost: 64 16-bit stereo voices mixed for one second of output
// in device-sized pulls, against SDL_MixAudioFormat over the same voices at
// equal volume; prints the ratio and the share of one core.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/support/collector.h"
#include "kuv/sound/mixer/mixer.h"
#include "kuv/sound/mixer/output.h"

namespace {

constexpr int kVoices = 64;
// 88200 frames; at four bytes a frame that is 352800 bytes a voice.
constexpr uint32_t kVoiceFrames = 44100 * 2;  // two seconds, looping
constexpr uint32_t kSecond = 44100;
constexpr uint32_t kPull = kuv::sound::kDeviceFrames;

std::vector<std::vector<int16_t>> VoiceData() {
  std::vector<std::vector<int16_t>> out(kVoices, std::vector<int16_t>(kVoiceFrames * 2));
  uint32_t seed = 7;
  // The top 10 bits of the seed give 0 to 1023, less 512 gives -512 to 511. The seed runs on from
  // voice to voice, so they differ, but it restarts at 7 on each call, so both benchmarks mix the
  // same data.
  for (auto& v : out)
    for (int16_t& s : v) s = static_cast<int16_t>((seed = seed * 1664525u + 1013904223u) >> 22) - 512;
  return out;
}

void BM_Mixer(benchmark::State& state) {
  const auto data = VoiceData();
  kuv::sound::Mixer m;
  for (const auto& d : data) {
    const kuv::sound::VoiceId v = m.Create(kuv::sound::PcmFormat{44100, 2, 16}, kVoiceFrames * 4);
    kuv::sound::Region r;
    m.Lock(v, 0, 0, &r);
    // The length comes from the region Lock filled in; the source vector holds 88200 * 2 samples,
    // the voice's full 352800 bytes.
    std::memcpy(r.first, d.data(), r.firstBytes);
    m.Unlock(v);
    // Paired with SDL_MIX_MAXVOLUME / 2 in the SDL benchmark; change one without the other and the
    // volumes no longer match.
    m.SetVolume(v, -600);
    m.Play(v, true);
  }
  std::vector<int16_t> out(kPull * 2);
  for (auto _ : state) {
    // The last pull takes just what is left, so an iteration yields exactly 44100 frames whatever
    // kPull is.
    for (uint32_t done = 0; done < kSecond; done += kPull) m.Mix(out.data(), std::min(kPull, kSecond - done));
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_SdlMixAudioFormat(benchmark::State& state) {
  const auto data = VoiceData();
  std::vector<int16_t> out(kPull * 2);
  // One cursor, in frames, serves the 64 voices since they loop together; it carries over between
  // iterations.
  uint32_t cursor = 0;
  for (auto _ : state) {
    for (uint32_t done = 0; done < kSecond; done += kPull) {
      const uint32_t n = std::min(kPull, kSecond - done);
      // SDL_MixAudioFormat adds to what the buffer holds, so without this the previous pull would
      // be mixed in again.
      std::memset(out.data(), 0, out.size() * 2);
      for (const auto& d : data) {
        // Pulls that straddle the loop point are two calls, as in the mixer.
        const uint32_t first = std::min(n, kVoiceFrames - cursor);
        // With cursor at 88000 and n at 512, first is 200 frames; the other 312 come from the
        // start of the voice, and cursor ends at 312.
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(&d[cursor * 2]),
                           AUDIO_S16SYS, first * 4, SDL_MIX_MAXVOLUME / 2);
        if (first < n)
          SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data() + first * 2), reinterpret_cast<const Uint8*>(d.data()),
                             AUDIO_S16SYS, (n - first) * 4, SDL_MIX_MAXVOLUME / 2);
      }
      cursor = (cursor + n) % kVoiceFrames;
      benchmark::DoNotOptimize(out.data());
    }
  }
}

BENCHMARK(BM_Mixer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlMixAudioFormat)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TimeCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const auto& m = collector.times;
  const auto ours = m.find("BM_Mixer"), sdl = m.find("BM_SdlMixAudioFormat");
  if (ours == m.end() || sdl == m.end()) return 0;
  std::printf("\n64 voices, 1 s of 44.1 kHz stereo output:\n");
  // An iteration makes one second of sound, so milliseconds over 1000 times 100 is a division by
  // 10: 15 ms is 1.5% of a core.
  std::printf("  mixer               %8.3f ms  %5.2fx SDL_MixAudioFormat  %5.2f%% of one core (goal below 2%%)\n",
              ours->second, ours->second / sdl->second, ours->second / 10.0);
  std::printf("  SDL_MixAudioFormat  %8.3f ms\n", sdl->second);
  return 0;
}
