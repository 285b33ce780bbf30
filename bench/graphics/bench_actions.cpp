// The action engine's frame: 16 running lists of 60 lines each, every line a
// chain of straight moves on its own object (960 objects), in microseconds
// per frame of 16 ms on the test clock. The anchor is the frame's transform
// work on the same objects (clearing their channels and pushing their sums
// to sprites served as no-ops), measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/support/collector.h"
#include "program/graphics/action/action_engine.h"
#include "program/graphics/object/graphic_object.h"
#include "tests/support/fake_kuv.h"

namespace {

constexpr int kObjects = kActionListCount * kActionLineCount;

struct Scene {
  FakeKuv kuv;
  GameState* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  GameContext* ctx = &gs->ctx;

  Scene() {
    kuv.ServeMemory();
    kuv.ServeClock();
    kuv.table.DebugSetActionList = [](const char*) {};
    kuv.table.KuvSpriteSetPos = [](KuvHandle, float, float, float) { return 1; };
    kuv.table.KuvSpriteSetRotateEx = [](KuvHandle, int, int, int) { return 1; };
    kuv.table.KuvSpriteSetScale = [](KuvHandle, float, float) { return 1; };
    kuv.table.KuvSpriteSetColor = [](KuvHandle, uint32_t) { return 1; };
    AdvGraphicModuleInit(ctx, false);
    for (int i = 0; i < kObjects; ++i) {
      GraphicObject* o = AdvGraphicAlloc(kSectionGrouped, i);
      o->hSprite = KuvHandle(i + 1);
      ActionList& l = ctx->actions.lists[i / kActionLineCount];
      ActionLine& line = l.lines[i % kActionLineCount];
      // Sections of 100 to 400 ms, so that some line changes section in
      // every frame.
      line.count = kActionSectionCount;
      for (int n = 0; n < kActionSectionCount; ++n) {
        ActionSection& s = line.sections[n];
        s.words[0] = o->index;
        s.words[1] = (n & 1) ? -7 : 11;
        s.words[2] = n - 60;
        s.words[kSectionKind] = 0;
        s.words[kSectionTime] = 100 + 100 * ((i + n) % 4);
      }
    }
    for (ActionList& l : ctx->actions.lists) {
      l.mode = kActionModeLoop;
      l.limit = -1;
      AdvActionListStart(&l);
    }
  }
  ~Scene() {
    AdvActionRelease(ctx);
    AdvGraphicModuleInit(nullptr, false);
    std::free(gs);
  }
};

void BM_ActionFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.kuv.now += 16;
    AdvGraphicClearFrameChannels();
    AdvActionUpdate(scene.ctx);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ActionFrame)->Unit(benchmark::kMicrosecond);

void BM_TransformPushOfTheSameObjects(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    AdvGraphicClearFrameChannels();
    AdvGraphicApplyAll();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TransformPushOfTheSameObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const auto m = RunAndCollectTimes(&argc, argv);
  const auto frame = m.find("BM_ActionFrame"), anchor = m.find("BM_TransformPushOfTheSameObjects");
  if (frame == m.end() || anchor == m.end()) return 0;
  std::printf("\n16 lists x 60 lines on %d objects: %.1f us per frame (goal under 1000), %.2fx their transform push\n",
              kObjects, frame->second, frame->second / anchor->second);
  return 0;
}
