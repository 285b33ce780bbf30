// The per-frame transform work of a full pool: clearing the frame channels
// and pushing every live object's sums (2192 objects, the platform's sprite
// calls served as no-ops), in microseconds per frame. The anchor is a plain
// copy of the bytes those objects hold, measured in the same run. Heap
// allocations during the frames are counted; there must be none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/support/collector.h"
#include "program/graphics/object/graphic_object.h"
#include "tests/support/fake_kuv.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

long g_frameAllocations = 0;

void FillPool() {
  AdvGraphicModuleInit(nullptr, false);
  const int sections[][2] = {
      {kSectionSystem, kPoolSystem}, {kSectionLayer, kPoolLayers}, {kSectionGrouped, kButtonGroups * kButtonObjects}};
  KuvHandle h = 1;
  for (const auto& s : sections)
    for (int n = 0; n < s[1]; ++n) {
      GraphicObject* o = AdvGraphicAlloc(s[0], n);
      o->hSprite = h++;
      o->s.pos[0] = n;
      o->s.rectOn = n & 1;
      o->velocity.colour.r = -3;
    }
}

void ServeNoOps(FakeKuv& kuv) {
  kuv.table.KuvSpriteSetPos = [](KuvHandle, float, float, float) { return 1; };
  kuv.table.KuvSpriteSetRotateEx = [](KuvHandle, int, int, int) { return 1; };
  kuv.table.KuvSpriteSetScale = [](KuvHandle, float, float) { return 1; };
  kuv.table.KuvSpriteSetColor = [](KuvHandle, uint32_t) { return 1; };
  kuv.table.KuvSpriteSetRect = [](KuvHandle, const KuvRect*) { return 1; };
}

void BM_FrameOfAFullPool(benchmark::State& state) {
  FakeKuv kuv;
  ServeNoOps(kuv);
  FillPool();
  const long before = g_allocations.load();
  for (auto _ : state) {
    AdvGraphicClearFrameChannels();
    AdvGraphicApplyAll();
    benchmark::ClobberMemory();
  }
  g_frameAllocations = g_allocations.load() - before;
  state.counters["allocations"] = double(g_frameAllocations);
  AdvGraphicModuleInit(nullptr, false);
}
BENCHMARK(BM_FrameOfAFullPool)->Unit(benchmark::kMicrosecond);

void BM_CopyOfThePoolsBytes(benchmark::State& state) {
  std::vector<char> from(sizeof(GraphicObject) * kPoolSize, 1), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyOfThePoolsBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const auto m = RunAndCollectTimes(&argc, argv);
  const auto frame = m.find("BM_FrameOfAFullPool"), anchor = m.find("BM_CopyOfThePoolsBytes");
  if (frame == m.end() || anchor == m.end()) return 0;
  std::printf(
      "\n%d live objects: %.1f us per frame (goal well under 1000), %.2fx a copy of their bytes; "
      "%ld heap allocations over all frames\n",
      kPoolSize, frame->second, frame->second / anchor->second, g_frameAllocations);
  return g_frameAllocations == 0 ? 0 : 1;
}
