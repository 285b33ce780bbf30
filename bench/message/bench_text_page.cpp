// One 4096-byte page as a page command draws it: the expansion, the glyph
// layout with the reveal mask's glyph list, and the mask build, with the
// installed Japanese face on the software device; beside the layout alone
// (AdvTextDraw), measured in the same run.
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
#include "program/message/reveal/reveal_mask.h"
#include "program/message/text/text_expand.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"

namespace {

// Times the chain a page goes through: source text is expanded into a buffer, the buffer is drawn
// into a sprite, and the reveal mask is built from that sprite. The second benchmark runs just the
// draw on the unexpanded source, so the gap between the two is the cost of the other steps.
constexpr int kW = 1280, kH = 360, kSize = 16;

SoftwarePlatform* g_platform = nullptr;
GameState* g_state = nullptr;

void FontSet() {
  KuvFontSetType(0);
  KuvFontSetEffect(0);
  KuvFontSetFontSize(kSize);
}

void BM_TextPage(benchmark::State& state) {
  KuvHandle sprite = KuvSpriteCreate(g_platform->list, kW, kH, 0);
  // The generator adds at most 6 bytes while size + 6 is below the limit, so the text ends at 4094
  // bytes or fewer.
  const std::string source = TextPageSource(4095);
  TextRevealMask mask{};
  // Allocated once and reused by every pass, so the figure leaves out allocation; freed after the
  // loop.
  AdvRevealMaskAlloc(kW, kH, kSize, 0, &mask);
  FontSet();
  static char page[kTextExpandCapacity];
  for (auto _ : state) {
    // Wipes the previous pass's text first, because the mask build below works on this same
    // sprite.
    KuvSpritePaint(sprite, nullptr, 0);
    // The mask is reused, so the flag must not carry over from the last build.
    mask.ready = 0;
    AdvTextExpand(&g_state->ctx, page, sizeof page, source.c_str());
    int32_t x = 0, y = 0;
    benchmark::DoNotOptimize(
        AdvTextDraw(&g_state->ctx, sprite, page, &x, &y, kW, kH, kSize, 0, {0xFFFFFFFFu, 0xFF000000u}, &mask));
    // Has to follow the draw, which supplies both the sprite's content and the glyph list.
    benchmark::DoNotOptimize(AdvRevealMaskBuild(&g_state->ctx, sprite, &mask));
  }
  AdvRevealMaskFree(&mask);
  KuvSpriteRelease(g_platform->list, sprite);
}

void BM_TextDrawAlone(benchmark::State& state) {
  KuvHandle sprite = KuvSpriteCreate(g_platform->list, kW, kH, 0);
  const std::string page = TextPageSource(4095);
  TextRevealMask mask{};
  // The mask for a 1280-wide window is 1288 wide, so the layout sees that width here too, without
  // any mask storage.
  mask.width = kW + 8;
  FontSet();
  for (auto _ : state) {
    int32_t x = 0, y = 0;
    benchmark::DoNotOptimize(
        AdvTextDraw(&g_state->ctx, sprite, page.c_str(), &x, &y, kW, kH, kSize, 0, {0xFFFFFFFFu, 0xFF000000u}, &mask));
  }
  KuvSpriteRelease(g_platform->list, sprite);
}

BENCHMARK(BM_TextPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextDrawAlone)->Unit(benchmark::kMillisecond);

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
  // With 10 ms for the page and 8 ms for the draw the ratio is 1.25: painting, expansion and mask
  // build add 2 ms.
  const double page = ms("BM_TextPage/"), draw = ms("BM_TextDrawAlone/");
  std::printf("\n4096-byte page, %dx%d box, font size %d\n", kW, kH, kSize);
  std::printf("page (expand, draw, mask build) %8.3f ms   AdvTextDraw alone %8.3f ms   ratio %.2f\n", page, draw,
              draw > 0 ? page / draw : 0.0);
  return 0;
}
