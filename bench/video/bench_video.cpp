// Movies: decoding and converting a 1280x720 MPEG-1 stream to BGRA in
// frames per second, against the ffmpeg tool decoding the same file
// (`ffmpeg -benchmark -i movie -f null -`, its own real time), and the copy
// of a frame into a sprite's store against a memcpy of the same bytes.
// Prints the ratios after the runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/run_collector.h"
#include "host/file.h"
#include "kuv/video/movie_sprite.h"
#include "kuv/video/player.h"

namespace {

constexpr int kW = 1280, kH = 720, kFrames = 100;

// The movie, made once with the ffmpeg tool: a moving test picture.
const std::string& Movie() {
  static const std::string path = [] {
    char dir[] = "/tmp/kuv_bench_video_XXXXXX";
    if (!mkdtemp(dir)) return std::string();
    std::string p = std::string(dir) + "/movie.mpg";
    const std::string cmd =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1280x720:r=25:d=4 "
        "-c:v mpeg1video -b:v 6M -g 12 -f mpeg '" +
        p + "'";
    return std::system(cmd.c_str()) == 0 ? p : std::string();
  }();
  return path;
}

std::unique_ptr<kuv::video::Player> OpenMovie() {
  host::FileHandle f = host::CreateFile(Movie(), host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0);
  if (f == host::kInvalidFile) return nullptr;
  const uint32_t size = static_cast<uint32_t>(host::GetFileSize(f));
  std::string error;
  return kuv::video::Player::OpenFile(f, FileWindow{0, size, size}, false, &error);
}

void BM_PlayerDecode(benchmark::State& state) {
  if (Movie().empty()) {
    state.SkipWithError("ffmpeg could not make the movie");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    auto p = OpenMovie();
    if (!p) {
      state.SkipWithError("open failed");
      return;
    }
    frames += p->DecodeFrames(1 << 20, 0, nullptr);
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_PlayerDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

std::vector<uint32_t>& Frame() {
  static std::vector<uint32_t> f(static_cast<size_t>(kW) * kH, 0xFF336699u);
  return f;
}

// Into a store of the frame's width, and into a GPU device's power-of-two one.
void BM_FrameCopy(benchmark::State& state) {
  const int pitch = static_cast<int>(state.range(0));
  std::vector<uint32_t> store(static_cast<size_t>(pitch) * kH);
  for (auto _ : state) {
    kuv::MovieCopyFrame(store.data(), pitch, kH, Frame().data(), kW, kH);
    benchmark::DoNotOptimize(store.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_FrameCopy)->Arg(kW)->Arg(2048)->UseRealTime();

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> store(static_cast<size_t>(kW) * kH);
  for (auto _ : state) {
    std::memcpy(store.data(), Frame().data(), store.size() * 4);
    benchmark::DoNotOptimize(store.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_Memcpy)->UseRealTime();

// The tool's frames per second from its own "rtime" of the best of three runs.
double ToolFps() {
  double best = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string cmd = "ffmpeg -nostdin -hide_banner -benchmark -i '" + Movie() + "' -f null - 2>&1";
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) return 0;
    char line[512];
    double rtime = 0;
    while (std::fgets(line, sizeof line, out))
      if (const char* r = std::strstr(line, "rtime=")) rtime = std::atof(r + 6);
    pclose(out);
    if (rtime > 0) best = std::max(best, kFrames / rtime);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RunCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const auto decode = collector.runs.find("BM_PlayerDecode/");
  if (decode != collector.runs.end() && decode->second.itemsPerSecond > 0) {
    const double tool = ToolFps();
    std::printf("\n1280x720 MPEG-1, decode and convert to BGRA:\n");
    std::printf("  player      %8.1f fps\n", decode->second.itemsPerSecond);
    if (tool > 0)
      std::printf("  ffmpeg tool %8.1f fps (decode only, its threads)  ratio %.2fx\n", tool,
                  decode->second.itemsPerSecond / tool);
  }
  const auto copy = collector.runs.find("BM_FrameCopy/1280"), wide = collector.runs.find("BM_FrameCopy/2048"),
             mem = collector.runs.find("BM_Memcpy/");
  if (copy != collector.runs.end() && mem != collector.runs.end()) {
    std::printf("\nframe copy into the sprite's store, time relative to memcpy (lower is faster):\n");
    std::printf("  pitch 1280  %.2fx\n", copy->second.seconds / mem->second.seconds);
    if (wide != collector.runs.end()) std::printf("  pitch 2048  %.2fx\n", wide->second.seconds / mem->second.seconds);
  }
  benchmark::Shutdown();
  if (!Movie().empty()) {
    std::remove(Movie().c_str());
    rmdir(Movie().substr(0, Movie().rfind('/')).c_str());
  }
  return 0;
}
