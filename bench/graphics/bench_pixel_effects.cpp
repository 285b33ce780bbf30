// The three pixel effects, each against the memory bound of its pixel
// writes (a memcpy of the same number of bytes), measured in the same run:
// a particle update of 30,000 particles, a hole-wind step that cuts a disc
// of radius 400 on 1280 x 720, and a particle-field update of 1280 x 720
// particles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/collector.h"
#include "program/graphics/particle/hole_wind.h"
#include "program/graphics/particle/particle_field.h"
#include "program/graphics/particle/particles.h"
#include "tests/support/fake_kuv.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr size_t kParticles = 30000;
constexpr size_t kDisc = 502655;  // pixels of a disc of radius 400
constexpr size_t kField = size_t(kW) * kH;

struct Platform {
  FakeKuv kuv;
  Platform() {
    kuv.recording = false;
    kuv.ServeSprites();
  }
  KuvHandle Sprite(int w, int h, uint32_t fill) {
    const KuvHandle s = kuv.table.KuvSpriteCreate(kuv.renderList, w, h, 0);
    for (uint32_t& p : kuv.SpriteOf(s)->pixels) p = fill;
    return s;
  }
};

void Memcpy(benchmark::State& state, size_t pixels) {
  std::vector<uint32_t> a(pixels, 1), b(pixels);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), pixels * 4);
    benchmark::ClobberMemory();
  }
}

void BM_ParticleUpdate(benchmark::State& state) {
  Platform p;
  // 200 x 150 opaque pixels that live the whole time and stay in place.
  ParticleParams params{};
  params.width = 200;
  params.height = 150;
  params.duration = 60000;
  params.lifeRatio = 1000;
  params.spreadX = params.spreadY = 1;
  if (!AdvParticleInit(p.Sprite(200, 150, 0xFF808080u), params)) state.SkipWithError("init");
  for (auto _ : state) {
    AdvParticleUpdate(1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMicrosecond);
void BM_MemcpyOfTheParticleWrites(benchmark::State& state) { Memcpy(state, kParticles); }
BENCHMARK(BM_MemcpyOfTheParticleWrites)->Unit(benchmark::kMicrosecond);

void BM_HoleWindStep(benchmark::State& state) {
  Platform p;
  if (!AdvHoleWindInit(p.Sprite(kW, kH, 0xFF808080u), kW / 2, kH / 2, 400, 0, 1000)) state.SkipWithError("init");
  HoleWindEffect& e = AdvHoleWindEffect();
  for (auto _ : state) {
    // The hole at its full radius again, cut once more.
    e.active = 1;
    e.elapsed = e.duration;
    AdvHoleWindUpdate(e.lastTime);
    benchmark::ClobberMemory();
  }
  AdvHoleWindUninit();
}
BENCHMARK(BM_HoleWindStep)->Unit(benchmark::kMicrosecond);
void BM_MemcpyOfTheDisc(benchmark::State& state) { Memcpy(state, kDisc); }
BENCHMARK(BM_MemcpyOfTheDisc)->Unit(benchmark::kMicrosecond);

void BM_ParticleFieldUpdate(benchmark::State& state) {
  Platform p;
  ParticleFieldEffect& e = *AdvParticleField(0);
  AdvFieldRandomSeed(1);
  AdvParticleFieldTarget(e, p.Sprite(kW, kH, 0xFF808080u), 0, 0, kW, kH);
  AdvParticleFieldMapCopy(e.emit, p.Sprite(kW, kH, 0xFFFFFFFFu));
  AdvParticleFieldMapCopy(e.force, p.Sprite(kW, kH, 0xFF808080u));
  if (!AdvParticleFieldParam(e, 1000, 3000, 0, 0)) state.SkipWithError("param");
  // Every particle departs at the first update; the later ones fly.
  AdvParticleFieldUpdate(e, 0, 0);
  int t = 1;
  for (auto _ : state) {
    AdvParticleFieldUpdate(e, 0, 500 + (t++ & 255));
    benchmark::ClobberMemory();
  }
  AdvParticleFieldReset(e);
}
BENCHMARK(BM_ParticleFieldUpdate)->Unit(benchmark::kMicrosecond);
void BM_MemcpyOfTheField(benchmark::State& state) { Memcpy(state, kField); }
BENCHMARK(BM_MemcpyOfTheField)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const auto m = RunAndCollectTimes(&argc, argv);
  const struct {
    const char *name, *anchor, *what;
  } pairs[] = {{"BM_ParticleUpdate", "BM_MemcpyOfTheParticleWrites", "particle update, 30,000 particles"},
               {"BM_HoleWindStep", "BM_MemcpyOfTheDisc", "hole-wind step, radius 400 on 1280 x 720"},
               {"BM_ParticleFieldUpdate", "BM_MemcpyOfTheField", "particle-field update, 1280 x 720 particles"}};
  std::printf("\n");
  for (const auto& p : pairs) {
    const auto a = m.find(p.name), b = m.find(p.anchor);
    if (a == m.end() || b == m.end()) continue;
    std::printf("%s: %.1f us, memcpy of the same bytes %.1f us, ratio %.2f\n", p.what, a->second,
                b->second, b->second / a->second);
  }
  return 0;
}
