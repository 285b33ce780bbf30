// One mask-wipe pass over three 1280 x 720 images (from, mask, to) in
// megapixels per second. The anchor is the memory bound: a memcpy of the
// bytes the pass reads (from and mask, into two buffers of the same size),
// measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/collector.h"
#include "program/graphics/action/action_wipe.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr size_t kPixels = size_t(kW) * kH;

struct Images {
  std::vector<uint32_t> from = std::vector<uint32_t>(kPixels), mask = std::vector<uint32_t>(kPixels),
                        to = std::vector<uint32_t>(kPixels), copy = std::vector<uint32_t>(kPixels);
  Images() {
    for (size_t i = 0; i < kPixels; ++i) {
      from[i] = 0x80000000u | uint32_t(i * 2654435761u) >> 8;
      mask[i] = uint32_t(i * 40503u) & 0xFFu;
    }
  }
};

void BM_MaskWipe(benchmark::State& state) {
  Images im;
  float p = 0.0f;
  for (auto _ : state) {
    AdvMaskWipe(MaskImages{im.from.data(), kW, im.mask.data(), kW, im.to.data(), kW, kW, kH}, true, p);
    p = p >= 1.0f ? 0.0f : p + 0.01f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}
BENCHMARK(BM_MaskWipe)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheSameBytes(benchmark::State& state) {
  Images im;
  for (auto _ : state) {
    std::memcpy(im.to.data(), im.from.data(), kPixels * 4);
    std::memcpy(im.copy.data(), im.mask.data(), kPixels * 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
}
BENCHMARK(BM_MemcpyOfTheSameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const auto m = RunAndCollectTimes(&argc, argv);
  const auto wipe = m.find("BM_MaskWipe"), anchor = m.find("BM_MemcpyOfTheSameBytes");
  if (wipe == m.end() || anchor == m.end()) return 0;
  const double mps = double(kPixels) / wipe->second, bound = double(kPixels) / anchor->second;
  std::printf("\nmask wipe on 1280 x 720: %.0f Mpx/s, memcpy of the same bytes %.0f Mpx/s, ratio %.2f\n", mps, bound,
              mps / bound);
  return 0;
}
