// Image decode: one 1280x720 picture as QIM (row prediction and planes),
// PNG through libpng and JPEG through libjpeg-turbo, decoded into 32-bit
// pixels; prints the times and each one's ratio to libpng after the runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/collector.h"
#include "kuv/image/image.h"
#include "kuv/image/qim.h"
#include "tools/qimwrite/qimwriter.h"

namespace {

// Draws one synthetic picture, encodes it four ways and times ImageDecode on each result through
// one shared loop. The encoded files live in a function-local static, so the first benchmark to
// ask for them has them made before its timed loop starts, and the rest reuse them. The main
// function then looks times up by benchmark name, so the libpng name there must match the
// function's.
constexpr int kW = 1280, kH = 720;

// A background-like picture: soft gradients, a few flat shapes with hard
// edges, and a little grain, opaque.
qimwrite::Picture Scene() {
  qimwrite::Picture p{kW, kH, std::vector<uint32_t>(static_cast<size_t>(kW) * kH)};
  uint32_t seed = 2024;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top three bits give 0 to 7, so grain runs from -4 to 3. The fixed seed repeats the
      // same grain in every run, which keeps the file sizes comparable.
      const int grain = static_cast<int>(seed >> 29) - 4;
      int r = 90 + 100 * x / kW + grain, g = 120 + 80 * y / kH + grain,
          b = 160 + static_cast<int>(50 * std::sin(x * 0.01 + y * 0.02)) + grain;
      const int dx = x - 800, dy = y - 360;
      if (dx * dx + dy * dy < 150 * 150) r = 230, g = 200, b = 170;
      // Both shapes replace the grained colour. Here green still climbs from 60 to 75 every 16
      // pixels, so a row isn't one flat run.
      if (x > 100 && x < 400 && y > 420 && y < 680) r = 40, g = 60 + (x & 15), b = 50;
      // Keeps a channel from spilling into its neighbour once shifted. The present constants stay
      // in range anyway: blue, for instance, lies between 106 and 213.
      auto c = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      p.pixels[static_cast<size_t>(y) * kW + x] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
    }
  return p;
}

struct Files {
  std::string qim3, qim1, png, jpeg;
};

const Files& TheFiles() {
  static const Files f = [] {
    Files out;
    qimwrite::Picture p = Scene();
    std::string error;
    qimwrite::BaseOptions o;
    o.method = 3;
    qimwrite::WriteBase(p, o, &out.qim3, &error);
    o.method = 1;
    qimwrite::WriteBase(p, o, &out.qim1, &error);
    // The view borrows p's pixels, so p has to outlive both encodes.
    const kuv::PixelView view{p.pixels.data(), kW, kH, kW};
    kuv::PngEncode(view, false, &out.png);
    kuv::JpegEncode(view, kuv::kJpegDefaultQuality, &out.jpeg);
    return out;
  }();
  return f;
}

const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void Decode(benchmark::State& state, const std::string& file) {
  // Declared outside the loop, so each pass decodes into the record the previous one left.
  kuv::ImageRecord r;
  for (auto _ : state) {
    if (!kuv::ImageDecode(U(file), file.size(), &r)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(r.pixels.data());
  }
  // An item is a pixel, 921600 a pass, so the reported rate is pixels per second.
  state.SetItemsProcessed(state.iterations() * kW * kH);
  state.counters["file_KiB"] = static_cast<double>(file.size()) / 1024.0;
}

void BM_QimRows(benchmark::State& s) { Decode(s, TheFiles().qim3); }
void BM_QimPlanes(benchmark::State& s) { Decode(s, TheFiles().qim1); }
void BM_Libpng(benchmark::State& s) { Decode(s, TheFiles().png); }
void BM_LibjpegTurbo(benchmark::State& s) { Decode(s, TheFiles().jpeg); }
BENCHMARK(BM_QimRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QimPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurbo)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  const auto m = RunAndCollectTimes(&argc, argv);
  const auto png = m.find("BM_Libpng");
  // A filter that leaves out libpng leaves nothing to divide by, so the table is dropped without
  // counting as a failure.
  if (png == m.end()) return 0;
  std::printf("\n1280x720 decode, time relative to libpng (lower is faster):\n");
  for (const auto& [name, t] : m) std::printf("  %-18s %8.2f ms  %5.2fx\n", name.c_str(), t, t / png->second);
  return 0;
}
