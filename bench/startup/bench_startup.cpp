// Start-up of the game on the software device, headless: the time from
// starting the process to the window's first present (its own clear as it
// is shown), to the first frame drawn and to the first frame that shows
// anything, and its peak memory once the first screen has settled.
// The anchor is the platform's floor (startup_floor: SDL's video and audio,
// a window of the game's size, two presents), measured in the same run and
// interleaved with the game's runs.
//
//   bench_startup [--runs N] [--folder DIR]   (DIR: a game folder beside
//                                              Game; the demo by default)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kTargetFirstFrameMs = 80.0;
constexpr double kTargetPeakMiB = 40.0;
// How long a run goes on after its first frame with content, so that the
// first screen's pictures, sounds and music are all loaded.
constexpr auto kSettle = std::chrono::milliseconds(1500);
constexpr auto kGiveUp = std::chrono::seconds(10);

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Run {
  double shownMs = -1;    // the first present: the window's own, as it is shown
  double firstMs = -1;    // the second: the first frame drawn
  double contentMs = -1;  // the first present showing anything but black
  double peakMiB = 0;
  int width = 0, height = 0;
};

struct Present {
  int64_t ns;
  int w, h, shows;
};

std::vector<Present> ReadProbe(const std::string& path) {
  std::vector<Present> out;
  std::ifstream in(path);
  std::string word;
  int index;
  Present p{};
  while (in >> word >> index >> p.ns >> p.w >> p.h >> p.shows)
    if (word == "present") out.push_back(p);
  return out;
}

Run Measure(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
            const std::string& probeLib, const std::string& probeFile) {
  fs::remove(probeFile);
  std::string preload = probeLib;
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const int64_t start = NowNs();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("KUV_STARTUP_PROBE", probeFile.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Run run;
  if (pid < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
  auto settleUntil = deadline;
  int status = 0;
  bool exited = false;
  while (std::chrono::steady_clock::now() < settleUntil) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    if (run.contentMs < 0) {
      const std::vector<Present> presents = ReadProbe(probeFile);
      for (size_t i = 0; i < presents.size(); ++i) {
        const Present& p = presents[i];
        if (i == 0) run.shownMs = double(p.ns - start) / 1e6;
        if (i == 1) run.firstMs = double(p.ns - start) / 1e6;
        if (p.shows) {
          run.contentMs = double(p.ns - start) / 1e6;
          run.width = p.w;
          run.height = p.h;
          settleUntil = std::chrono::steady_clock::now() + kSettle;
          break;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  rusage usage{};
  if (!exited) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  } else {
    getrusage(RUSAGE_CHILDREN, &usage);  // an early exit: the figure is the largest child so far
  }
  run.peakMiB = double(usage.ru_maxrss) / 1024.0;
  return run;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Series {
  std::vector<double> shown, first, content, peak;
  void Add(const Run& r) {
    shown.push_back(r.shownMs);
    first.push_back(r.firstMs);
    content.push_back(r.contentMs);
    peak.push_back(r.peakMiB);
  }
  void Print(const char* name) const {
    auto range = [](const std::vector<double>& v) {
      auto [lo, hi] = std::minmax_element(v.begin(), v.end());
      char text[96];
      std::snprintf(text, sizeof text, "%7.1f (%.1f-%.1f)", Median(v), *lo, *hi);
      return std::string(text);
    };
    std::printf("%-16s ms: window shown %s, first frame %s, first frame with content %s; peak MiB %s\n", name,
                range(shown).c_str(), range(first).c_str(), range(content).c_str(), range(peak).c_str());
  }
};

// A copy of the game folder, so that measured runs write their save folder
// elsewhere and start from the same files every time.
std::string CopyFolder(const fs::path& from) {
  char pattern[] = "/tmp/kuv-startup-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return {};
  const fs::path to = made;
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    if (e.path().filename() == "save") continue;
    fs::copy(e.path(), to / e.path().filename(), fs::copy_options::recursive);
  }
  return to.string();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  std::string source = KUV_BENCH_RUN_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--folder")) source = argv[i + 1];
  }
  const std::string folder = CopyFolder(source);
  if (folder.empty() || !fs::exists(fs::path(folder) / "Game")) {
    std::fprintf(stderr, "bench_startup: no Game in %s\n", source.c_str());
    return 1;
  }
  // Files just copied are not yet settled: the platform keeps nothing read
  // from them until their change time lies a moment in the past, as an
  // installed game's files do.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const std::string probeFile = folder + "/probe.txt";
  const std::string game = folder + "/Game";

  // One run of each first, not counted: it brings the files into the cache.
  Run shape = Measure(game, {"/DIB"}, folder, KUV_BENCH_PROBE, probeFile);
  const std::string w = std::to_string(shape.width > 0 ? shape.width : 1280);
  const std::string h = std::to_string(shape.height > 0 ? shape.height : 720);
  Measure(KUV_BENCH_FLOOR, {w, h}, folder, KUV_BENCH_PROBE, probeFile);

  Series gameRuns, floorRuns;
  for (int i = 0; i < runs; ++i) {
    gameRuns.Add(Measure(game, {"/DIB"}, folder, KUV_BENCH_PROBE, probeFile));
    floorRuns.Add(Measure(KUV_BENCH_FLOOR, {w, h}, folder, KUV_BENCH_PROBE, probeFile));
  }
  fs::remove_all(folder);

  double load[3] = {};
  if (getloadavg(load, 3) < 1) load[0] = -1;
  std::printf("start-up on the software device, headless, %s, %sx%s, %d runs each (median, range); load %.2f\n",
              source.c_str(), w.c_str(), h.c_str(), runs, load[0]);
  gameRuns.Print("game (/DIB)");
  floorRuns.Print("platform floor");
  const double first = Median(gameRuns.first), content = Median(gameRuns.content), peak = Median(gameRuns.peak);
  if (content < 0) {
    std::printf("the game showed no frame with content\n");
    return 1;
  }
  std::printf("ratios: game to platform floor: first frame %.2f, first frame with content %.2f, peak memory %.2f; "
              "to the targets (%.0f ms, %.0f MiB): first frame %.2f, first frame with content %.2f, peak memory %.2f\n",
              first / Median(floorRuns.first), content / Median(floorRuns.content), peak / Median(floorRuns.peak),
              kTargetFirstFrameMs, kTargetPeakMiB, first / kTargetFirstFrameMs, content / kTargetFirstFrameMs,
              peak / kTargetPeakMiB);
  return 0;
}
