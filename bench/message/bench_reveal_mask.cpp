// One frame of a page's reveal: AdvRevealMaskApply over a 1288 x 360 mask
// (the mask of a 1280-wide window) on a CPU sprite, beside the memory bound
// of the same work: a copy of the 9 bytes each pixel touches (alpha, time
// and the pixel itself). Ratio printed (apply / copy).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/run_collector.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/reveal/reveal_mask.h"
#include "program/message/reveal/reveal_rows.h"
#include "program/message/window/text_settings.h"

namespace {

constexpr int kW = 1288, kH = 360;
std::vector<uint32_t> g_pixels(size_t(kW) * kH);
TextRevealMask g_mask{};

void BM_RevealMaskApply(benchmark::State& state) {
  int32_t position = 0;
  for (auto _ : state) {
    AdvRevealMaskApply(1, &g_mask, position);
    position = (position + 997) % (kW * 12);
    benchmark::DoNotOptimize(g_pixels.data());
  }
}
BENCHMARK(BM_RevealMaskApply);

// The same work through the plain row, for the vector rows' gain.
void BM_RevealMaskApplyPlainRow(benchmark::State& state) {
  const RevealApplyRow row = AdvRevealRowOf(RevealIsa::Plain);
  const uint32_t* times = AdvRevealMaskTimes(g_mask);
  const uint8_t* alpha = AdvRevealMaskAlpha(g_mask);
  uint32_t position = 1;
  for (auto _ : state) {
    const uint32_t lead = position > 64 ? position - 64 : 0;
    for (int y = 0; y < kH; ++y)
      row(g_pixels.data() + size_t(y) * kW, times + size_t(y) * kW, alpha + size_t(y) * kW, kW, position, lead, true);
    position = (position + 997) % (kW * 12) + 1;
    benchmark::DoNotOptimize(g_pixels.data());
  }
}
BENCHMARK(BM_RevealMaskApplyPlainRow);

void BM_CopyNineBytesAPixel(benchmark::State& state) {
  const size_t n = size_t(kW) * kH;
  std::vector<uint8_t> from(n * 9, 1), to(n * 9);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyNineBytesAPixel);

int Quiet(int, const char*, const char*, ...) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  static KuvApi table{};
  table.KuvSpriteLock = [](KuvHandle, int* pitch, int* height) {
    *pitch = kW;
    *height = kH;
    return g_pixels.data();
  };
  table.KuvSpriteUnlock = [](KuvHandle) { return 1; };
  table.KuvFontGetEffect = [] { return 0; };
  table.KuvDebugPrintf = &Quiet;
  // The skip test of the build reads the input.
  table.KuvInputGetWheel = [] { return 0; };
  table.KuvInputGetKeyPull = [] { return 0u; };
  table.KuvInputGetKeyPush = [] { return 0u; };
  table.KuvInputGetKeyOn = [] { return 0u; };
  KuvApiInstall(&table);
  AdvTextSettingsReset(true);
  for (size_t i = 0; i < g_pixels.size(); ++i) g_pixels[i] = (i % 7 ? 0xFF000000u : 0u) | 0x00804020u;
  AdvRevealMaskAlloc(kW - 8, kH, 24, 0, &g_mask);
  g_mask.currentLineHeight = 30;
  GameState* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  AdvRevealMaskBuild(&gs->ctx, 1, &g_mask);
  RunCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  auto us = [&](const char* name) { return collector.Seconds(name) * 1e6; };
  const double apply = us("BM_RevealMaskApply/"), copy = us("BM_CopyNineBytesAPixel/"),
               plain = us("BM_RevealMaskApplyPlainRow/");
  std::printf("\n%dx%d mask: AdvRevealMaskApply %8.1f us/frame   9-byte copy %8.1f us   ratio %.2f (goal <= 3)\n",
              kW, kH, apply, copy, copy > 0 ? apply / copy : 0.0);
  std::printf("plain row %8.1f us/frame   ratio %.2f to the copy\n", plain, copy > 0 ? plain / copy : 0.0);
  AdvRevealMaskFree(&g_mask);
  KuvApiInstall(nullptr);
  std::free(gs);
  return 0;
}
