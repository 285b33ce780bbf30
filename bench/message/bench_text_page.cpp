// One 4096-byte page as a page command draws it: the expansion, the glyph
// layout with the reveal mask's glyph list, and the mask build, with the
// installed Japanese face on the software device; beside the layout alone
// (AdvTextDraw), measured in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/run_collector.h"
#include "host/sjis.h"
#include "kuv/include/kuv.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/reveal/reveal_mask.h"
#include "program/message/text/text_expand.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"

namespace {

constexpr int kW = 1280, kH = 360, kSize = 16;

struct Platform {
  KuvHandle list = 0;
  KuvApi table{};
  Platform() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    StartupParams p;
    KuvDefaultCreate(&p);
    p.flags &= ~8u;  // the software device
    p.startCallback = [] { return 1; };
    if (KuvInit(&p) != 1) return;
    list = KuvRenderInit();
    KuvRenderSetActive(list);
#define KUV_FN(ret, name, params, args) table.name = &::name;
#define KUV_FN_VARARGS(ret, name, params) table.name = &::name;
#include "kuv/include/kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS
    KuvApiInstall(&table);
  }
  ~Platform() {
    KuvApiInstall(nullptr);
    KuvRenderSetActive(0);
    KuvRenderUninit(list);
    KuvUninit();
  }
};

// 4096 bytes of kana and kanji with a line break every 70 characters.
std::string Page() {
  const std::string words = SJ("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。");
  std::string page;
  int characters = 0;
  for (size_t i = 0; page.size() + 6 < 4095; i = (i + 2) % words.size()) {
    page += words.substr(i, 2);
    if (++characters % 70 == 0) page += "<br>";
  }
  return page;
}

Platform* g_platform = nullptr;
GameState* g_state = nullptr;

void FontSet() {
  KuvFontSetType(0);
  KuvFontSetEffect(0);
  KuvFontSetFontSize(kSize);
}

void BM_TextPage(benchmark::State& state) {
  KuvHandle sprite = KuvSpriteCreate(g_platform->list, kW, kH, 0);
  const std::string source = Page();
  TextRevealMask mask{};
  AdvRevealMaskAlloc(kW, kH, kSize, 0, &mask);
  FontSet();
  static char page[kTextExpandCapacity];
  for (auto _ : state) {
    KuvSpritePaint(sprite, nullptr, 0);
    mask.ready = 0;
    AdvTextExpand(&g_state->ctx, page, sizeof page, source.c_str());
    int32_t x = 0, y = 0;
    benchmark::DoNotOptimize(
        AdvTextDraw(&g_state->ctx, sprite, page, &x, &y, kW, kH, kSize, 0, {0xFFFFFFFFu, 0xFF000000u}, &mask));
    benchmark::DoNotOptimize(AdvRevealMaskBuild(&g_state->ctx, sprite, &mask));
  }
  AdvRevealMaskFree(&mask);
  KuvSpriteRelease(g_platform->list, sprite);
}

void BM_TextDrawAlone(benchmark::State& state) {
  KuvHandle sprite = KuvSpriteCreate(g_platform->list, kW, kH, 0);
  const std::string page = Page();
  TextRevealMask mask{};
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
  Platform platform;
  if (!platform.list) {
    std::fprintf(stderr, "the platform did not start\n");
    return 1;
  }
  g_platform = &platform;
  g_state = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  AdvTextSettingsReset(true);
  RunCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  auto ms = [&](const char* name) {
    auto it = collector.runs.find(name);
    return it == collector.runs.end() ? 0.0 : it->second.seconds * 1e3;
  };
  const double page = ms("BM_TextPage/"), draw = ms("BM_TextDrawAlone/");
  std::printf("\n4096-byte page, %dx%d box, font size %d\n", kW, kH, kSize);
  std::printf("page (expand, draw, mask build) %8.3f ms   AdvTextDraw alone %8.3f ms   ratio %.2f\n", page, draw,
              draw > 0 ? page / draw : 0.0);
  std::free(g_state);
  return 0;
}
