// Sprite pixel work at 1280 x 720 on the software device: blending one
// sprite onto another beside a memcpy of the same bytes, and the box blur at
// radius 1 and 32 beside pixman's separable convolution with a box kernel
// of the same width, all in one run.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/run_collector.h"
#include "kuv/include/kuv.h"

namespace {

constexpr int kW = 1280, kH = 720;

// Soft alpha and colour noise, the blend's worst case.
std::vector<uint32_t> NoiseFrame(uint32_t seed) {
  // 1280 * 720 is 921600 pixels. The same seed gives the same frame, so benchmarks that use the
  // same seeds work on equal data.
  std::vector<uint32_t> px(size_t(kW) * kH);
  for (auto& v : px) {
    seed = seed * 1664525u + 1013904223u;
    v = seed;
  }
  return px;
}

struct Platform {
  // Stays 0 when KuvInit fails, which is how main learns that the platform did not start.
  KuvHandle list = 0;
  Platform() {
    // The final 0 keeps drivers already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    StartupParams p;
    KuvDefaultCreate(&p);
    p.startCallback = [] { return 1; };
    if (KuvInit(&p) != 1) return;
    list = KuvRenderInit();
    KuvRenderSetActive(list);
  }
  ~Platform() {
    // Undone in the reverse order of the constructor: the list is made inactive, then released,
    // and the platform goes last.
    KuvRenderSetActive(0);
    KuvRenderUninit(list);
    KuvUninit();
  }
  // The caller has to release the sprite, on this same list.
  KuvHandle Sprite(uint32_t seed) {
    KuvHandle s = KuvSpriteCreate(list, kW, kH, 0);
    const std::vector<uint32_t> px = NoiseFrame(seed);
    KuvSpriteSetBuffer(s, px.data(), kW, kH);
    return s;
  }
};

// Benchmark functions receive just their State, so main hands them its Platform through this
// pointer and has to set it before running them.
Platform* g_platform = nullptr;

void BM_MixSpriteToSprite(benchmark::State& state) {
  KuvHandle dst = g_platform->Sprite(1), src = g_platform->Sprite(2);
  // dst is not reset, so each pass blends src over the result of the one before.
  for (auto _ : state) benchmark::DoNotOptimize(KuvMixSpriteToSprite(dst, 0, 0, kW, kH, src, 0, 0));
  // Items are pixels, which lets main turn the rates into megapixels per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
  KuvSpriteRelease(g_platform->list, dst);
  KuvSpriteRelease(g_platform->list, src);
}

void BM_Memcpy(benchmark::State& state) {
  // The same seeds as in the blend: 2 for the source, 1 for the target.
  std::vector<uint32_t> src = NoiseFrame(2), dst = NoiseFrame(1);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), dst.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(dst.data());
    // Makes the compiler treat the copied bytes as read, so it can't drop the stores.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_BoxBlur(benchmark::State& state) {
  const int r = int(state.range(0));
  KuvHandle dst = g_platform->Sprite(1), src = g_platform->Sprite(2);
  // Reads src and writes dst, so repeated passes blur the same input.
  for (auto _ : state) benchmark::DoNotOptimize(KuvBoxBlurFilter(dst, src, r, r, 1));
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
  KuvSpriteRelease(g_platform->list, dst);
  KuvSpriteRelease(g_platform->list, src);
}

// pixman's separable convolution: one x table and one y table of 2r + 1
// equal weights (no sub-pixel phases), composited with SRC.
void BM_PixmanBox(benchmark::State& state) {
  // The radius counts pixels on either side of the centre: r 1 gives 3 taps, r 32 gives 65.
  const int r = int(state.range(0)), taps = 2 * r + 1;
  // Its cost grows with the kernel's area: wide kernels run on a strip.
  const int rows = r > 4 ? kH / 20 : kH;
  std::vector<uint32_t> src = NoiseFrame(2), dst(size_t(kW) * kH);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.data(), kW * 4);
  // The filter's header: width and height in fixed point, then zero phase bits for x and y. The x
  // weights and the y weights follow, so r 32 makes 4 + 130 values.
  std::vector<pixman_fixed_t> params = {pixman_int_to_fixed(taps), pixman_int_to_fixed(taps), 0, 0};
  // The integer division rounds down: 65536 / 65 is 1008, and 65 of those sum to 65520, a little
  // under one.
  params.insert(params.end(), size_t(2 * taps), pixman_fixed_1 / taps);
  pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.data(), int(params.size()));
  // Repeats the edge pixels outwards, so the kernel doesn't take in transparent black beyond the
  // border.
  pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, rows);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  // Counts the rows really drawn, 36 for r 32 and 720 for r 1, so that the rates stay comparable.
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * rows);
  // An unchanged pixel in the middle of the strip is taken as a sign that the filter was not
  // applied.
  if (dst[size_t(rows / 2) * kW + kW / 2] == src[size_t(rows / 2) * kW + kW / 2])
    state.SkipWithError("pixman did not blur");
  // The images use the vectors' memory without owning it, so this frees pixman's objects and not
  // the pixels.
  pixman_image_unref(s);
  pixman_image_unref(d);
}

BENCHMARK(BM_MixSpriteToSprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
// ArgName puts "r:" into the names, as in "BM_BoxBlur/r:32", which main looks up.
BENCHMARK(BM_BoxBlur)->ArgName("r")->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBox)->ArgName("r")->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Stops on an unknown option before the platform is started.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Platform platform;
  if (!platform.list) {
    std::fprintf(stderr, "the platform did not start\n");
    return 1;
  }
  g_platform = &platform;
  RunCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  // A benchmark that was filtered out reads as 0, which is why the ratios below test their
  // divisor.
  auto get = [&](const std::string& name) {
    auto it = collector.runs.find(name);
    return it == collector.runs.end() ? 0.0 : it->second.itemsPerSecond / 1e6;
  };
  const double mix = get("BM_MixSpriteToSprite/"), copy = get("BM_Memcpy/");
  std::printf("\n%dx%d, megapixels per second\n", kW, kH);
  std::printf("KuvMixSpriteToSprite %10.1f   memcpy %10.1f   ratio %.3f\n", mix, copy, copy > 0 ? mix / copy : 0.0);
  const double box1 = get("BM_BoxBlur/r:1"), box32 = get("BM_BoxBlur/r:32");
  const double pix1 = get("BM_PixmanBox/r:1"), pix32 = get("BM_PixmanBox/r:32");
  std::printf("box blur   r 1 %10.1f   pixman %10.1f   ratio %.2f\n", box1, pix1, pix1 > 0 ? box1 / pix1 : 0.0);
  std::printf("box blur   r 32 %9.1f   pixman %10.1f   ratio %.2f\n", box32, pix32, pix32 > 0 ? box32 / pix32 : 0.0);
  // Cost is the inverse of the rate, so the r 1 rate goes on top: 200 against 100 megapixels per
  // second prints 2.00, twice the cost a pixel.
  std::printf("box blur cost at r 32 over r 1: %.2f\n", box32 > 0 ? box1 / box32 : 0.0);
  return 0;
}
