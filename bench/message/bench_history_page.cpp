// One scroll step of the backlog page: AdvHistoryPageDraw releases and
// makes every line's sprites again and draws each line's name and text, on
// the software device with the installed Japanese face. Beside it, the
// same names and texts drawn into sprites that are kept. Ratio printed
// (page draw / kept-sprite draws): what remaking the sprites costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/message/message_bench.h"
#include "bench/support/run_collector.h"
#include "bench/support/software_platform.h"
#include "host/sjis.h"
#include "kuv/include/kuv.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/history/history_page.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"

namespace {

// Measures a backlog step against the text drawing inside it. The main function sets the two
// globals, the font and the history before any benchmark runs, and both benchmarks use them
// unchecked. Each alternates between positions 0 and 1, and the kept-sprite one takes its line
// count from a real page draw, so the two handle the same lines.
constexpr int kSize = 24;

SoftwarePlatform* g_platform = nullptr;
GameState* g_state = nullptr;

// 128 lines of about 60 characters, each with a speaker.
void LinesFill(GameContext* ctx) {
  const std::string words = SJ("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。");
  const std::string name = SJ("猫");
  HistoryBlock& h = ctx->history;
  for (int e = 0; e < kHistoryEntryCount; ++e) {
    HistoryEntry& entry = h.entries[e];
    std::string text;
    // Steps two bytes at a time because each of these characters takes two in Shift-JIS. Entry 1
    // starts at byte 2, entry 2 at byte 4, so neighbours differ; at the end of the phrase the
    // index wraps, and text stops at 120 bytes, or 60 characters.
    for (size_t i = size_t(e) * 2 % words.size(); text.size() < 120; i = (i + 2) % words.size())
      text += words.substr(i, 2);
    // No terminating null is copied; the strings end because the state was zero-filled when
    // allocated.
    std::memcpy(entry.text, text.data(), text.size());
    std::memcpy(entry.name, name.data(), name.size());
    entry.historyId = -1;
  }
  h.count = kHistoryEntryCount;
  TextWindow& w = ctx->textWindow;
  w.fontSize = kSize;
  w.width = 1200;
  w.height = 120;
  HistoryPage& p = h.page;
  p.pageRect = {0, 0, 1280, 720};
  p.lineSpacing = 8;
  p.textPos = {0, 30};
}

void BM_HistoryPageDraw(benchmark::State& state) {
  GameContext* ctx = &g_state->ctx;
  int32_t position = 0;
  for (auto _ : state) {
    AdvHistoryPageDraw(ctx, position);
    // Flips between 0 and 1, so no two successive draws ask for the same position.
    position ^= 1;
  }
  state.counters["lines"] = double(ctx->history.page.lineCount);
  AdvHistoryPageEnd(ctx);
}

void BM_LinesIntoKeptSprites(benchmark::State& state) {
  GameContext* ctx = &g_state->ctx;
  // One untimed draw, just to learn how many lines the page holds; the count is read before the
  // page is ended.
  AdvHistoryPageDraw(ctx, 0);
  const int lines = ctx->history.page.lineCount;
  AdvHistoryPageEnd(ctx);
  const TextWindow& w = ctx->textWindow;
  std::vector<KuvHandle> texts, names;
  for (int i = 0; i < lines; ++i) {
    // Sprites are made before the timed loop and released after it, so creation and release stay
    // out of this figure.
    texts.push_back(KuvSpriteCreate(g_platform->list, 2048, 128, 0));
    names.push_back(KuvSpriteCreate(g_platform->list, 1024, 64, 0));
  }
  int32_t position = 0;
  for (auto _ : state) {
    for (int i = 0; i < lines; ++i) {
      // At position 1 the last index equals lines, so the page must hold fewer lines than the
      // history has entries.
      const HistoryEntry& e = ctx->history.entries[position + i];
      int32_t x = 0, y = 0;
      AdvTextDraw(ctx, texts[size_t(i)], e.text, &x, &y, w.width, w.height, kSize, 0, {0xFFFFFFFFu, 0xFF000000u},
                  nullptr);
      // The coordinates are passed by pointer and the text draw may have moved them, so the name
      // starts from zero again.
      x = y = 0;
      AdvTextDraw(ctx, names[size_t(i)], e.name, &x, &y, 1024, 64, kSize, 0, {0xFFFFFFFFu, 0xFF000000u}, nullptr);
    }
    position ^= 1;
  }
  for (KuvHandle s : texts) KuvSpriteRelease(g_platform->list, s);
  for (KuvHandle s : names) KuvSpriteRelease(g_platform->list, s);
}

BENCHMARK(BM_HistoryPageDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesIntoKeptSprites)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MessageBench bench;
  // The state stays null when the platform did not start, and nothing below could run without it.
  if (!bench.state) return 1;
  g_platform = &bench.platform;
  g_state = bench.state;
  KuvFontSetType(0);
  KuvFontSetFontSize(kSize);
  LinesFill(&g_state->ctx);
  RunCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  auto ms = [&](const char* name) { return collector.Seconds(name) * 1e3; };
  // A page time of 12 ms against 8 ms kept prints 1.50, so half as much again goes on work beyond
  // the drawing. A kept time of zero prints 0.00 instead of dividing.
  const double page = ms("BM_HistoryPageDraw/"), kept = ms("BM_LinesIntoKeptSprites/");
  std::printf("\nbacklog page, font size %d: AdvHistoryPageDraw %8.3f ms/step   kept sprites %8.3f ms   ratio %.2f\n",
              kSize, page, kept, kept > 0 ? page / kept : 0.0);
  return 0;
}
