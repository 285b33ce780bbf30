// The script's per-pixel loops over a 1280 x 720 layer: the channel factors
// and the alpha clean, in megapixels per second, against a memcpy of the
// same bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/collector.h"
#include "program/graphics/pixel/child_ops.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr double kMegapixels = double(kW) * kH / 1e6;

std::vector<uint32_t> Image() {
  std::vector<uint32_t> px(size_t(kW) * kH);
  // The product is cut to its low 32 bits, and the odd multiplier gives each k its own value, so
  // the top byte varies too: k = 1 gives 0x9E3779B1, k = 2 gives 0x3C6EF362.
  for (size_t k = 0; k < px.size(); ++k) px[k] = uint32_t(k * 2654435761u);
  return px;
}

void BM_UpdateArgb(benchmark::State& state) {
  std::vector<uint32_t> px = Image();
  // The image is built once, outside the timing, and not refilled: each pass gets the buffer as
  // the previous pass left it.
  for (auto _ : state) {
    AdvUpdateArgb(px.data(), kW, kW, kH, 0, 0, kW, kH, 0x80C0E0FFu);
    // Makes the compiler treat the pixels as read, so that it can't drop the stores.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpdateArgb)->Unit(benchmark::kMicrosecond);

void BM_AlphaClean(benchmark::State& state) {
  std::vector<uint32_t> px = Image();
  for (auto _ : state) {
    AdvAlphaClean(px.data(), kW, kH, 128);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AlphaClean)->Unit(benchmark::kMicrosecond);

void BM_CopyOfTheBytes(benchmark::State& state) {
  // The order matters: to takes its size from from. Its zero fill also touches the pages before
  // timing starts.
  std::vector<uint32_t> from = Image(), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyOfTheBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const auto m = RunAndCollectTimes(&argc, argv);
  const auto anchor = m.find("BM_CopyOfTheBytes");
  // A filter on the command line can leave the memcpy out; without it there is no ratio to print.
  if (anchor == m.end()) return 0;
  for (const char* name : {"BM_UpdateArgb", "BM_AlphaClean"}) {
    const auto it = m.find(name);
    if (it == m.end()) continue;
    // The times must stay in microseconds for this formula: 0.9216 megapixels in 500 us gives
    // 0.9216 / 500 * 1e6, about 1843 Mpixel/s.
    std::printf("%s: %.0f Mpixel/s, %.2fx the time of a memcpy (%.0f Mpixel/s)\n", name, kMegapixels / it->second * 1e6,
                it->second / anchor->second, kMegapixels / anchor->second * 1e6);
  }
  return 0;
}
