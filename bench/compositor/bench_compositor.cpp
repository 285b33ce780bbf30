// Blend throughput: ALPHA with source alpha over a 1280x720 frame, beside
// pixman's OVER and a plain memcpy of the same bytes, all in one run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/run_collector.h"
#include "program/compositor/blend_simd.h"
#include "program/compositor/compositor.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr double kPixels = double(kW) * kH;

uint32_t Premultiplied(uint32_t rgb, uint32_t a) {
  const uint32_t r = ((rgb >> 16) & 255) * a / 255, g = ((rgb >> 8) & 255) * a / 255, b = (rgb & 255) * a / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// A sprite layer: soft-edged discs over transparency (opaque cores, empty
// gaps and anti-aliased rims), premultiplied so pixman sees valid data.
std::vector<uint32_t> SpriteFrame() {
  std::vector<uint32_t> px(size_t(kW) * kH);
  uint32_t seed = 12345;
  auto rnd = [&] { return seed = seed * 1664525u + 1013904223u; };
  struct Disc {
    float x, y, r;
  };
  std::vector<Disc> discs;
  for (int i = 0; i < 40; ++i) discs.push_back({float(rnd() % kW), float(rnd() % kH), 30.0f + float(rnd() % 120)});
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      float cover = 0;
      for (const Disc& d : discs) {
        const float e = d.r - std::hypot(float(x) - d.x, float(y) - d.y);
        cover = std::max(cover, std::min(1.0f, std::max(0.0f, e / 12.0f)));
      }
      px[size_t(y) * kW + x] = Premultiplied(rnd() >> 8, uint32_t(cover * 255.0f + 0.5f));
    }
  }
  return px;
}

// Every alpha value in random order: the blend's worst case.
std::vector<uint32_t> NoiseFrame() {
  std::vector<uint32_t> px(size_t(kW) * kH);
  uint32_t seed = 777;
  for (auto& v : px) {
    seed = seed * 1664525u + 1013904223u;
    v = Premultiplied(seed >> 8, seed >> 24);
  }
  return px;
}

std::vector<uint32_t> Background() {
  std::vector<uint32_t> px(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) px[size_t(y) * kW + x] = 0xFF000000u | uint32_t(x * 7) << 8 | uint32_t(y);
  return px;
}

const std::vector<uint32_t>& Source(int which) {
  static const std::vector<uint32_t> sprite = SpriteFrame(), noise = NoiseFrame();
  return which == 0 ? sprite : noise;
}

void BM_BlendAlpha(benchmark::State& state) {
  const comp::BlendIsa isa = comp::BlendIsa(state.range(1));
  if (!comp::BlendIsaSupported(isa)) {
    state.SkipWithError("not supported on this processor");
    return;
  }
  const comp::BlendIsa previous = comp::SetBlendIsa(isa);
  std::vector<uint32_t> src = Source(int(state.range(0))), dst = Background();
  comp::PixelImage s{src.data(), kW, kH, kW}, d{dst.data(), kW, kH, kW};
  comp::BlendParams p;
  comp::BlendParamsInit(&p);  // ALPHA with source alpha
  for (auto _ : state) {
    comp::BlendTransfer(d, s, 0, 0, p);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  comp::SetBlendIsa(previous);
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_PixmanOver(benchmark::State& state) {
  std::vector<uint32_t> src = Source(int(state.range(0))), dst = Background();
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, src.data(), kW * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.data(), kW * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> src = Source(0), dst = Background();
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), dst.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

// Source 0 is the sprite layer, 1 the noise; the second argument is the
// instruction set (0 plain, 1 SSE2, 2 AVX2).
BENCHMARK(BM_BlendAlpha)->ArgNames({"src", "isa"})->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanOver)->ArgName("src")->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

double Mps(double seconds) { return seconds > 0 ? kPixels / seconds / 1e6 : 0; }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  const int best = int(comp::ActiveBlendIsa());
  auto get = [&](const std::string& name) {
    auto it = collector.runs.find(name);
    return it == collector.runs.end() ? 0.0 : Mps(it->second.seconds);
  };
  const double memcpyMps = get("BM_Memcpy/");
  std::printf("\nALPHA with source alpha vs pixman OVER, %dx%d, megapixels per second (instruction set %d)\n", kW, kH,
              best);
  std::printf("%-8s %12s %12s %10s %12s %12s\n", "source", "ours", "pixman", "ratio", "ours/memcpy", "pixman/memcpy");
  const char* names[2] = {"sprite", "noise"};
  for (int src = 0; src < 2; ++src) {
    const std::string a = "src:" + std::to_string(src);
    const double ours = get("BM_BlendAlpha/" + a + "/isa:" + std::to_string(best));
    const double pix = get("BM_PixmanOver/" + a);
    if (ours == 0 || pix == 0) continue;
    std::printf("%-8s %12.1f %12.1f %10.2f %12.3f %12.3f\n", names[src], ours, pix, ours / pix,
                memcpyMps > 0 ? ours / memcpyMps : 0.0, memcpyMps > 0 ? pix / memcpyMps : 0.0);
  }
  if (memcpyMps > 0) std::printf("memcpy   %12.1f\n", memcpyMps);
  return 0;
}
