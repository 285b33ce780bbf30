// The .ani player's frame pass: 128 players, each running a move, wait and
// jump loop on its own layer object (moves and waits of 100 to 400 ms, so
// that steps end and programs jump in every frame), in microseconds per frame
// of 16 ms on the test clock. The anchor is the frame's transform work on the
// same objects (clearing their channels and pushing their sums to sprites
// served as no-ops), measured in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/support/collector.h"
#include "program/graphics/anim/ani_player.h"
#include "program/graphics/object/graphic_object.h"
#include "tests/support/fake_kuv.h"
#include "tools/aniwrite/aniwrite_writer.h"

namespace {

struct Scene {
  FakeKuv kuv;
  GameState* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  GameContext* ctx = &gs->ctx;
  std::string folder;

  Scene() {
    char tmpl[] = "/tmp/bench_anim_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    folder = tmpl;
    kuv.ServeMemory();
    kuv.ServeClock();
    kuv.ServeFilesFrom(folder);
    kuv.table.KuvSpriteSetPos = [](KuvHandle, float, float, float) { return 1; };
    kuv.table.KuvSpriteSetRotateEx = [](KuvHandle, int, int, int) { return 1; };
    kuv.table.KuvSpriteSetScale = [](KuvHandle, float, float) { return 1; };
    kuv.table.KuvSpriteSetColor = [](KuvHandle, uint32_t) { return 1; };
    AdvGraphicModuleInit(ctx, false);
    for (int k = 0; k < 4; ++k) {
      const int t = 100 * (k + 1);
      const std::string source = "top:\nmove 11 -7 0 " + std::to_string(t) + "\nscale 10 " + std::to_string(t) +
                                 "\nwait " + std::to_string(t) + "\njump 0\nlabel 0 top\n";
      std::string bytes, error;
      if (!aniwrite::Build(source, &bytes, &error)) std::abort();
      std::ofstream(folder + "/p" + std::to_string(k) + ".ani", std::ios::binary)
          .write(bytes.data(), std::streamsize(bytes.size()));
    }
    for (int i = 0; i < kAniSlots; ++i) {
      GraphicObject* o = AdvGraphicAlloc(kSectionLayer, i);
      o->hSprite = KuvHandle(i + 1);
      kuv.now += 7;  // staggered starts
      if (!AdvAnimLoad(("p" + std::to_string(i % 4)).c_str(), o)) std::abort();
      AdvAnimPlayerStart(o->dwAnimeNo);
    }
  }
  ~Scene() {
    AdvAnimReleaseAll();
    AdvGraphicModuleInit(nullptr, false);
    std::free(gs);
    for (int k = 0; k < 4; ++k) unlink((folder + "/p" + std::to_string(k) + ".ani").c_str());
    rmdir(folder.c_str());
  }
};

void BM_AniPass(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.kuv.now += 16;
    AdvGraphicClearFrameChannels();
    AdvAnimPass();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AniPass)->Unit(benchmark::kMicrosecond);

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
  const auto pass = m.find("BM_AniPass"), anchor = m.find("BM_TransformPushOfTheSameObjects");
  if (pass == m.end() || anchor == m.end()) return 0;
  std::printf("\n%d players on move/scale/wait/jump loops: %.2f us per frame, %.2fx their objects' transform push\n",
              kAniSlots, pass->second, pass->second / anchor->second);
  return 0;
}
