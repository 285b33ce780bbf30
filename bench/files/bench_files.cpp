// Start-up with a long archive.dat: registering N search folders (archives
// that are not there) and looking a file up behind all of them, as every
// file the game opens at start-up is. Prints each lookup's time relative to
// the lookup with no search folder in front (the anchor, same run).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/support/collector.h"
#include "host/file.h"
#include "kuv/include/kuv.h"

namespace {

namespace fs = std::filesystem;

// A folder with the one file that is found, below the missing archives.
struct Scene {
  Scene() {
    std::string pattern = (fs::temp_directory_path() / "bench_files_XXXXXX").string();
    root = mkdtemp(pattern.data());
    fs::create_directories(root + "/hit");
    std::ofstream(root + "/hit/Script.src") << "Qx20";
    for (int i = 0; i < 6; ++i) std::ofstream(root + "/other" + std::to_string(i) + ".txt") << i;
    for (int i = 0; i < kPresent; ++i) fs::create_directories(root + "/dir" + std::to_string(i));
  }
  ~Scene() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Registers the hit folder, then n folders in front of it: missing ones,
  // or folders that are there (without the file).
  void Register(int n, const char* prefix = "/arc") const {
    KuvSystemPathInit();
    KuvSystemPathSet((root + "/hit").c_str());
    for (int i = 0; i < n; ++i) KuvSystemPathSet((root + prefix + std::to_string(i)).c_str());
  }
  static constexpr int kPresent = 64;
  std::string root;
};

const Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_Register(benchmark::State& state) {
  for (auto _ : state) TheScene().Register(int(state.range(0)));
  KuvSystemPathUninit();
}

void Lookup(benchmark::State& state, const char* prefix) {
  TheScene().Register(int(state.range(0)), prefix);
  for (auto _ : state) {
    FileWindow window{};
    KuvFile h = KuvFileCreate("Script.src", &window);
    if (h == KUV_INVALID_FILE) state.SkipWithError("not found");
    host::CloseHandle(h);
  }
  KuvSystemPathUninit();
}

void BM_Lookup(benchmark::State& state) { Lookup(state, "/arc"); }
void BM_LookupBehindPresentFolders(benchmark::State& state) { Lookup(state, "/dir"); }

BENCHMARK(BM_Register)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup)->Arg(0)->Arg(8)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupBehindPresentFolders)->Arg(Scene::kPresent)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TimeCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const auto anchor = collector.times.find("BM_Lookup/0");
  if (anchor == collector.times.end()) return 0;
  std::printf("\nlookup behind N search folders (missing, or present without the file), time relative to "
              "BM_Lookup/0 (no search folder in front):\n");
  for (const auto& [name, t] : collector.times)
    if (name.rfind("BM_Lookup", 0) == 0) std::printf("  %-34s %10.1f us  %7.2fx\n", name.c_str(), t, t / anchor->second);
  return 0;
}
