// Streaming cost: a 60 s Ogg (made with the ffmpeg tool) read through the
// stream fill in half-buffer steps against plain ov_read of the same file
// (goal: ratio 1.1 or less), then the process's share of a core while one
// music stream and 16 sound effects play in real time on the dummy driver.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/collector.h"
#include "host/clock.h"
#include "kuv/include/kuv.h"
#include "kuv/sound/decode/fill.h"
#include "kuv/sound/decode/ogg_decoder.h"
#include "kuv/sound/system/sound_system.h"

namespace {

const std::string& Folder() {
  // The folder is made on the first call, and later callers get the same name.
  static const std::string f = [] {
    char tmpl[] = "/tmp/kuv_bench_sound_XXXXXX";
    return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
  }();
  return f;
}

const std::string& OggFile() {
  // ffmpeg runs once, on first use. A failed run leaves an empty string, which the benchmarks test
  // for before opening a decoder.
  static const std::string bytes = [] {
    const std::string path = Folder() + "/music.ogg";
    // The tone and the noise are one channel each; amerge joins them into the stereo stream.
    const std::string cmd =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=60' "
        "-f lavfi -i 'anoisesrc=d=60:a=0.1' -filter_complex amerge -ar 44100 -c:a libvorbis '" +
        path + "'";
    if (std::system(cmd.c_str()) != 0) return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

kuv::sound::OggDecoder* Open() {
  const std::string& f = OggFile();
  // Each decoder gets its own copy from the platform's allocator, so the cached string stays as it
  // was for the next one.
  auto* data = static_cast<uint8_t*>(KuvMemoryAlloc(static_cast<int>(f.size()), 0));
  std::memcpy(data, f.data(), f.size());
  kuv::sound::OggDecoder* d = kuv::sound::OggAllocate();
  return kuv::sound::OggOpen(d, data, f.size()) ? d : nullptr;
}

void BM_OvRead(benchmark::State& state) {
  if (OggFile().empty()) return state.SkipWithError("no ffmpeg with libvorbis");
  std::vector<uint8_t> half(kuv::sound::kHalfBytes);
  for (auto _ : state) {
    // Opening is timed here and in BM_StreamFill alike, so it weighs on both sides of the ratio.
    kuv::sound::OggDecoder* d = Open();
    int section = 0;
    // Little-endian, 16-bit, signed output, at most 4096 bytes a call. ov_read returns 0 at the
    // end and a negative value on an error, and either stops the loop.
    while (ov_read(&d->file, reinterpret_cast<char*>(half.data()), 4096, 0, 2, 1, &section) > 0) {
    }
    kuv::sound::OggClose(d);
  }
}

void BM_StreamFill(benchmark::State& state) {
  if (OggFile().empty()) return state.SkipWithError("no ffmpeg with libvorbis");
  std::vector<uint8_t> half(kuv::sound::kHalfBytes);
  for (auto _ : state) {
    // A new channel for each pass: the inner loop runs until endReached is set, so a used one
    // would decode nothing.
    kuv::sound::SoundChannel c;
    c.source = kuv::sound::SoundSource::FromOgg(Open());
    c.type = 3;
    c.end = static_cast<uint32_t>(c.source->Bytes());
    while (!c.endReached) kuv::sound::StreamFill(c, half.data(), kuv::sound::kHalfBytes);
    benchmark::DoNotOptimize(half.data());
  }
}

BENCHMARK(BM_OvRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamFill)->Unit(benchmark::kMillisecond);

double CpuMs() {
  // The process clock adds up the time of its threads, so work done off this thread counts too.
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int Nothing() { return 1; }

// Real-time play on the dummy driver: CPU time of the whole process per
// second of wall time (the game thread does not run: only the output's
// callback mixing and the sound thread refilling and stepping).
void PlayShare() {
  // The final 0 keeps a video driver already set in the environment, while the 1 below forces the
  // dummy audio driver over the user's choice.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  StartupParams p;
  KuvDefaultCreate(&p);
  p.startCallback = Nothing;
  if (!KuvInit(&p)) return;
  // Lets the bare names below be found in the folder. music.ogg is written by OggFile, which the
  // benchmarks call, so they have to run before this.
  KuvSystemPathSet(Folder().c_str());
  std::string pcm(44100 * 4, '\0');
  // Sets just the high byte of each sample: 0xF000 is -4096 and 0x1000 is 4096. The sign flips
  // every 200 bytes, or 50 frames, which makes a square wave of 441 Hz.
  for (size_t i = 0; i < pcm.size(); i += 2) pcm[i + 1] = static_cast<char>((i / 200) % 2 ? 0x10 : 0xF0);
  std::string wav = "RIFF....WAVEfmt ";
  auto put = [&](uint32_t v, int n) {
    // WAV fields are little-endian, so the low byte goes first.
    for (int i = 0; i < n; ++i) wav += static_cast<char>(v >> (8 * i));
  };
  // The format chunk: 16 bytes long, PCM, 2 channels, 44100 Hz, 176400 bytes a second (44100 * 4),
  // 4 bytes a frame, 16 bits a sample.
  put(16, 4), put(1, 2), put(2, 2), put(44100, 4), put(176400, 4), put(4, 2), put(16, 2);
  wav += "data";
  put(static_cast<uint32_t>(pcm.size()), 4);
  wav += pcm;
  // The temporary stream closes at the end of this statement, so the file is complete before
  // KuvSoundLoad asks for it.
  std::ofstream(Folder() + "/se.wav", std::ios::binary) << wav;
  KuvSoundSetVolume(10000, 4);
  const SoundHandle music = KuvSoundLoad("music.ogg", 3, nullptr);
  KuvSoundPlay(music, 1);
  for (int i = 0; i < 16; ++i) KuvSoundPlay(KuvSoundLoad("se.wav", 4, nullptr), 1);
  // Lets loading and the start of play pass before the first reading.
  host::SleepMs(200);
  const double cpu0 = CpuMs(), wall0 = host::NowMs();
  host::SleepMs(3000);
  // Divides by the measured wall time because a sleep can overrun: 30 ms of CPU over 3000 ms is
  // 1%.
  const double share = (CpuMs() - cpu0) / (host::NowMs() - wall0) * 100.0;
  std::printf(
      "  one music stream and 16 effects in real time: %.2f%% of one core "
      "(sound thread, mixing callback and SDL's dummy device together)\n",
      share);
  KuvUninit();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TimeCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const auto& m = collector.times;
  const auto plain = m.find("BM_OvRead"), fill = m.find("BM_StreamFill");
  std::printf("\n");
  // Either time may be missing, after a filter or a skipped run; the real-time part below runs
  // regardless.
  if (plain != m.end() && fill != m.end())
    std::printf("  60 s Ogg: stream fill %.1f ms, ov_read %.1f ms, ratio %.3f (goal 1.1 or less)\n", fill->second,
                plain->second, fill->second / plain->second);
  PlayShare();
  std::filesystem::remove_all(Folder());
  return 0;
}
