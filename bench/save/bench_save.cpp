// Capture and restore of a full snapshot at a 1280x720 virtual screen
// (a 128x72 thumbnail), with every module's block present: the modules not
// built yet are stood in for by blocks of their reserved state's size.
// Prints each time relative to one memcpy of the snapshot's bytes (the
// anchor, same run). The save-file write (with its flush to disk) is
// reported on its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/support/collector.h"
#include "program/engine/save/save_file.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/return_list.h"
#include "program/main/modules.h"
#include "tests/support/fake_kuv.h"

namespace {

// A module block of a fixed size, copied from and into a reserved area.
template <size_t kOffset, size_t kSize>
void Reserved(GameContext* ctx, host::ByteCursor& c) {
  // Stand puts this same function in the first two slots of a block's entry, so the cursor it is
  // handed, not the code here, decides which way the bytes go.
  c.Bytes(reinterpret_cast<uint8_t*>(ctx) + kOffset, kSize);
}
template <size_t kSize>
bool Fits(const GameContext*, host::ByteCursor& c) {
  // Copies nothing: it moves the cursor past the block and passes on whether that worked, so kSize
  // has to match the size Reserved copies.
  return c.Skip(kSize);
}
template <size_t kOffset, size_t kSize>
void Stand(int block) {
  // One kSize feeds the three entries, which keeps the copy and the length check in agreement.
  AdvSnapshotBlockRegister(block, {Reserved<kOffset, kSize>, Reserved<kOffset, kSize>, Fits<kSize>});
}

struct Scene {
  // Declared first, so it is built before the other members and destroyed after them; the
  // constructor body allocates through its table.
  FakeKuv kuv;
  GameState* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  // Points into gs, so it has to stay declared below it: members are initialised in declaration
  // order.
  GameContext* ctx = &gs->ctx;
  std::string folder;

  Scene() {
    kuv.ServeLists();
    kuv.ServeClock();
    kuv.ServeTaskData(gs);
    AdvModulesInstall();
    // Offsets count from the start of GameContext, because Reserved adds them to ctx's own
    // address.
    constexpr size_t kButtons = offsetof(GameContext, buttons), kLayers = offsetof(GameContext, layers);
    constexpr size_t kEffects = offsetof(GameContext, effects), kSound = offsetof(GameContext, sound);
    constexpr size_t kHistory = offsetof(GameContext, history), kText = offsetof(GameContext, textWindow);
    constexpr size_t kActions = offsetof(GameContext, actions), kSelect = offsetof(GameContext, select);
    Stand<kButtons, sizeof(ButtonSystem)>(kBlockButtons);
    Stand<kSelect, 28>(kBlockSelectWords);
    Stand<kLayers, sizeof(GameContext::layers)>(kBlockGraphic);
    Stand<kEffects, sizeof(ScreenEffectState)>(kBlockEffect);
    Stand<kActions, 4096>(kBlockFx);
    // An offset inside SoundState is added to that of sound, giving the table's place counted from
    // ctx.
    Stand<kSound + offsetof(SoundState, autoPanTable), 640>(kBlockVoice);
    Stand<kSound + offsetof(SoundState, bgvChannels), 8 * 92>(kBlockBgv);
    Stand<kHistory, 4 + 62976>(kBlockHistory);
    Stand<kText, sizeof(TextWindow)>(kBlockText);
    Stand<kActions + 8192, 65536>(kBlockActions);
    SaveState& s = ctx->save;
    s.thumbWidth = 128;
    s.thumbHeight = 72;
    // Four bytes a pixel: 128 * 72 * 4 = 36864. It has to be set before thumbPixels is allocated
    // from it below.
    s.thumbBytes = 128 * 72 * 4;
    s.buffer1 = static_cast<uint8_t*>(kuv.table.KuvMemoryAlloc(kSaveBufferBytes, 1));
    s.buffer2 = static_cast<uint8_t*>(kuv.table.KuvMemoryAlloc(kSaveBufferBytes, 1));
    s.thumbPixels = static_cast<uint8_t*>(kuv.table.KuvMemoryAlloc(s.thumbBytes, 0));
    s.screenThumbnail = 0;  // the screen read-back is the platform's cost, not this one's
    ctx->taggedList = kuv.table.KuvListCreate();
    // Gives the tagged list 16 entries, 0x100 to 0x10F, so that a capture doesn't meet an empty
    // list.
    for (int i = 0; i < 16; ++i) AdvDataEntryPush(ctx, kListReturn, 0x100 + i, kEntryGosub);
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/bench_save_XXXXXX";
    folder = mkdtemp(pattern);
  }
  ~Scene() {
    // With an error code a failed removal is ignored; the throwing form could end the program from
    // inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void Capture() {
    // Rewinds first, so repeated captures start at the same place. Afterwards position holds the
    // snapshot's length, which the benchmarks read as its size.
    ctx->save.position = 0;
    AdvSnapshotCapture(ctx);
  }
};

Scene& TheScene() {
  // Built on the first call and shared by the benchmarks; it is destroyed after main returns, so
  // the folder outlasts the runs.
  static Scene scene;
  return scene;
}

void BM_Memcpy(benchmark::State& state) {
  Scene& sc = TheScene();
  sc.Capture();
  // Sized by the capture just made, so the anchor copies as many bytes as the snapshot holds.
  std::vector<uint8_t> to(sc.ctx->save.position);
  for (auto _ : state) {
    std::memcpy(to.data(), sc.ctx->save.buffer1, to.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.counters["bytes"] = double(to.size());
}

void BM_Capture(benchmark::State& state) {
  Scene& sc = TheScene();
  for (auto _ : state) sc.Capture();
  state.counters["bytes"] = double(sc.ctx->save.position);
}

void BM_Restore(benchmark::State& state) {
  Scene& sc = TheScene();
  sc.Capture();
  // Kept aside because the loop sets position back to 0 before each restore.
  const uint32_t length = sc.ctx->save.position;
  for (auto _ : state) {
    SaveState& s = sc.ctx->save;
    // Empties the list so that each restore starts from the same state. This runs inside the timed
    // loop and is part of the figure.
    AdvTaggedListFreeAll(sc.ctx);
    s.lengthMark = length;
    s.position = 0;
    AdvSnapshotRestore(sc.ctx);
  }
}

void BM_SaveFileWrite(benchmark::State& state) {
  Scene& sc = TheScene();
  sc.Capture();
  const std::string path = sc.folder + "/save000.dat";
  // The path stays the same, so writes after the first find a file already there.
  for (auto _ : state) AdvSaveFileWrite(sc.ctx, path);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Capture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Restore)->Unit(benchmark::kMicrosecond);
// The fixed count becomes part of the benchmark's name, "/iterations:20", which main looks up;
// change both together.
BENCHMARK(BM_SaveFileWrite)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TimeCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const auto anchor = collector.times.find("BM_Memcpy");
  // A filter on the command line can leave the anchor out, and then there is nothing to divide by.
  if (anchor == collector.times.end()) return 0;
  std::printf("\nfull snapshot at 1280x720, time relative to BM_Memcpy (one copy of its bytes); goal < 1000 us:\n");
  for (const char* name : {"BM_Capture", "BM_Restore"}) {
    const auto t = collector.times.find(name);
    if (t != collector.times.end())
      std::printf("  %-12s %9.1f us  %6.2fx\n", name, t->second, t->second / anchor->second);
  }
  const auto write = collector.times.find("BM_SaveFileWrite/iterations:20");
  if (write != collector.times.end()) std::printf("  save-file write with fsync: %.1f us\n", write->second);
  return 0;
}
