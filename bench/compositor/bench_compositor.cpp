// Blend throughput of every mode with source alpha over a 1280x720 frame,
// from a sprite layer and from noise: the vector kernels beside the plain
// loop, ALPHA beside pixman's OVER and ADD beside pixman's ADD (the same
// operation), each pair timed alternately in one run; and a memcpy of the
// same bytes. The ratios close the output on one line.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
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

template <typename F>
double Seconds(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The pixman operator that does what a mode does, or -1.
int PixmanOpOf(int mode) {
  return mode == comp::BLEND_MODE_ALPHA ? PIXMAN_OP_OVER : mode == comp::BLEND_MODE_ADD ? PIXMAN_OP_ADD : -1;
}

// One mode with source alpha over a 1280x720 frame from source 0 (the sprite
// layer) or 1 (the noise): the best instruction set, the plain loop and,
// where pixman has the same operation, pixman, timed alternately within
// each iteration; the destination is put back before each side outside the
// timing.
void BM_Blend(benchmark::State& state) {
  const int mode = int(state.range(0));
  const std::vector<uint32_t>& src = Source(int(state.range(1)));
  const std::vector<uint32_t> background = Background();
  std::vector<uint32_t> dst = background, srcCopy = src;
  comp::PixelImage s{srcCopy.data(), kW, kH, kW}, d{dst.data(), kW, kH, kW};
  comp::BlendParams p;
  comp::BlendParamsInit(&p);
  p.mode = mode;
  const int op = PixmanOpOf(mode);
  pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, srcCopy.data(), kW * 4);
  pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, dst.data(), kW * 4);
  const comp::BlendIsa best = comp::ActiveBlendIsa();
  double ours = 0, plain = 0, pixman = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(dst.data(), background.data(), dst.size() * 4);
    state.ResumeTiming();
    ours += Seconds([&] { comp::BlendTransfer(d, s, 0, 0, p); });
    state.PauseTiming();
    std::memcpy(dst.data(), background.data(), dst.size() * 4);
    comp::SetBlendIsa(comp::BlendIsa::Plain);
    plain += Seconds([&] { comp::BlendTransfer(d, s, 0, 0, p); });
    comp::SetBlendIsa(best);
    if (op >= 0) {
      std::memcpy(dst.data(), background.data(), dst.size() * 4);
      pixman += Seconds(
          [&] { pixman_image_composite32(pixman_op_t(op), ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kW, kH); });
    }
    state.ResumeTiming();
  }
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  const double n = double(state.iterations());
  state.counters["ours_MPs"] = kPixels * n / ours / 1e6;
  state.counters["plain_MPs"] = kPixels * n / plain / 1e6;
  state.counters["vector_to_plain"] = plain / ours;
  if (op >= 0) {
    state.counters["pixman_MPs"] = kPixels * n / pixman / 1e6;
    state.counters["ours_to_pixman"] = pixman / ours;
  }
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

// Arguments: the mode, and the source (0 sprite layer, 1 noise).
BENCHMARK(BM_Blend)
    ->ArgNames({"mode", "src"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, comp::kBlendModeCount - 1, 1), {0, 1}})
    ->Iterations(30)  // the plain side is slow and untimed work would stretch a minimum time
    ->Repetitions(3)  // the medians of three: the machine may be shared
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  auto counter = [&](int mode, int src, const char* key) {
    auto it = collector.runs.find("BM_Blend/mode:" + std::to_string(mode) + "/src:" + std::to_string(src));
    if (it == collector.runs.end()) return 0.0;
    auto c = it->second.counters.find(key);
    return c == it->second.counters.end() ? 0.0 : c->second;
  };
  // The slowest speed-up over the plain loop among the modes that had none.
  double worst = 0;
  int worstMode = -1;
  std::string each;
  for (int mode = comp::BLEND_MODE_ADD; mode < comp::kBlendModeCount; ++mode) {
    const double r = std::min(counter(mode, 0, "vector_to_plain"), counter(mode, 1, "vector_to_plain"));
    each += " " + std::to_string(mode) + ":" + std::to_string(r).substr(0, 4);
    if (worstMode < 0 || r < worst) {
      worst = r;
      worstMode = mode;
    }
  }
  std::printf("ratios (instruction set %d; sprite/noise): ALPHA to pixman OVER %.2f/%.2f, ADD to pixman ADD %.2f/%.2f, "
              "other modes to their plain loop at least %.1f (mode %d; by mode%s)\n",
              int(comp::ActiveBlendIsa()), counter(comp::BLEND_MODE_ALPHA, 0, "ours_to_pixman"),
              counter(comp::BLEND_MODE_ALPHA, 1, "ours_to_pixman"), counter(comp::BLEND_MODE_ADD, 0, "ours_to_pixman"),
              counter(comp::BLEND_MODE_ADD, 1, "ours_to_pixman"), worst, worstMode, each.c_str());
  return 0;
}
