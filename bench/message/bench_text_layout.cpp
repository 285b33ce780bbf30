// A 4096-byte message page laid out glyph by glyph in a 1280 x 360 box with
// the installed Japanese face on the software device, beside the platform
// drawing the same text (line breaks as <br>) in one KuvFontDrawText call.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/message/text_page_source.h"
#include "bench/message/message_bench.h"
#include "bench/support/run_collector.h"
#include "bench/support/software_platform.h"
#include "host/sjis.h"
#include "kuv/include/kuv.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"

namespace {

// Draws the same generated page by two routes: AdvTextDraw on a sprite handle, and one
// KuvFontDrawText call on the sprite's locked pixels. Each benchmark makes its own sprite and page
// text before timing, and the main function prints the ratio of the two times.
constexpr int kW = 1280, kH = 360, kSize = 16;

SoftwarePlatform* g_platform = nullptr;
GameState* g_state = nullptr;

// Font settings are global rather than tied to a sprite, so both benchmarks call this first and
// neither depends on which ran before it.
void FontSet() {
  KuvFontSetType(0);
  KuvFontSetEffect(0);
  KuvFontSetFontSize(kSize);
}

void BM_TextDrawPage(benchmark::State& state) {
  KuvHandle sprite = KuvSpriteCreate(g_platform->list, kW, kH, 0);
  const std::string page = TextPageSource(4096);
  TextRevealMask mask{};
  // Everything but the width, 1280 + 8 = 1288, stays zero. No mask storage is allocated, as only
  // the layout is timed and no mask is built.
  mask.width = kW + 8;
  FontSet();
  for (auto _ : state) {
    // Reset on each pass, since AdvTextDraw gets them by pointer and every page must start at the
    // origin.
    int32_t x = 0, y = 0;
    benchmark::DoNotOptimize(
        AdvTextDraw(&g_state->ctx, sprite, page.c_str(), &x, &y, kW, kH, kSize, 0, {0xFFFFFFFFu, 0xFF000000u}, &mask));
  }
  // Read once after the loop, so it shows the list as the last pass left it.
  state.counters["glyphs"] = double(AdvNewGlyphList().size());
  KuvSpriteRelease(g_platform->list, sprite);
}

void BM_FontDrawTextOneCall(benchmark::State& state) {
  KuvHandle sprite = KuvSpriteCreate(g_platform->list, kW, kH, 0);
  const std::string page = TextPageSource(4096);
  FontSet();
  int pitch = 0, height = 0;
  // Locking and KuvFontBegin happen once, outside the timing, and are undone in reverse order. The
  // pixel pointer is used only while the lock is held, and the draw gets the pitch and height the
  // lock returned, not kW and kH.
  uint32_t* pixels = KuvSpriteLock(sprite, &pitch, &height);
  KuvFontBegin();
  for (auto _ : state) benchmark::DoNotOptimize(KuvFontDrawText(pixels, page.c_str(), 0, 0, pitch, height));
  KuvFontEnd();
  KuvSpriteUnlock(sprite);
  KuvSpriteRelease(g_platform->list, sprite);
}

BENCHMARK(BM_TextDrawPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontDrawTextOneCall)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MessageBench bench;
  if (!bench.state) return 1;
  g_platform = &bench.platform;
  g_state = bench.state;
  RunCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  auto ms = [&](const char* name) { return collector.Seconds(name) * 1e3; };
  const double layout = ms("BM_TextDrawPage/"), one = ms("BM_FontDrawTextOneCall/");
  std::printf("\n4096-byte page, %dx%d box, font size %d\n", kW, kH, kSize);
  std::printf("AdvTextDraw %8.3f ms/page   KuvFontDrawText one call %8.3f ms   ratio %.2f\n", layout, one,
              one > 0 ? layout / one : 0.0);
  return 0;
}
