// Restores arbitrary bytes as a snapshot. The dry parse that guards save
// files runs first; the restore then reads the bytes whatever it said (as a
// restore of the previous snapshot or after a skip would), and must stay
// inside the buffer, the thumbnail and every table. A thumbnail of 32x18;
// the image "A" loads, so stored layers are rebuilt.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/engine_support.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/state/game_state.h"
#include "program/engine/vm/return_list.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/main/modules.h"
#include "tests/support/fake_kuv.h"

namespace {

int DropTrace(int, const char*, const char*, ...) { return 1; }
int DropLog(const char*, ...) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeKuv kuv;
  kuv.ServeLists();
  kuv.ServeClock();
  kuv.ServeSprites();
  kuv.loadable["A.png"] = {8, 8};
  kuv.table.KuvDebugPrintf = DropTrace;
  kuv.table.KuvErrorLogPrintf = DropLog;
  GameState* gs = fuzz::FreshState();
  GameContext* ctx = &gs->ctx;
  kuv.ServeTaskData(gs);
  AdvModulesInstall();
  AdvGraphicModuleInit(ctx, false);
  AdvLayerModuleInit();
  SaveState& s = ctx->save;
  s.buffer1 = static_cast<uint8_t*>(kuv.table.KuvMemoryAlloc(kSaveBufferBytes, 1));
  s.buffer2 = static_cast<uint8_t*>(kuv.table.KuvMemoryAlloc(kSaveBufferBytes, 1));
  s.thumbWidth = 32;
  s.thumbHeight = 18;
  s.thumbBytes = 32 * 18 * 4;
  s.thumbPixels = static_cast<uint8_t*>(kuv.table.KuvMemoryAlloc(s.thumbBytes, 0));
  ctx->taggedList = kuv.table.KuvListCreate();

  const bool sound = AdvSnapshotCheck(ctx, data, size);
  const size_t n = size < kSaveBufferBytes ? size : kSaveBufferBytes;
  std::memcpy(s.buffer1, data, n);
  AdvScriptReset(ctx);
  s.lengthMark = uint32_t(n);
  s.position = 0;
  AdvSnapshotRestore(ctx);
  if (s.position > s.lengthMark) __builtin_trap();
  if (sound && s.position != n) __builtin_trap();  // a checked file is read to its end
  if (int64_t(s.thumbWidth) * s.thumbHeight * 4 != s.thumbBytes) __builtin_trap();
  // What was restored can be taken again.
  s.position = 0;
  AdvSnapshotCapture(ctx);

  AdvGraphicReset(ctx);
  AdvGraphicModuleInit(nullptr, false);
  AdvLayerModuleInit();
  AdvTaggedListFreeAll(ctx);
  kuv.table.KuvListRelease(ctx->taggedList);
  kuv.table.KuvMemoryFree(s.thumbPixels);
  kuv.table.KuvMemoryFree(s.buffer2);
  kuv.table.KuvMemoryFree(s.buffer1);
  if (kuv.liveBlocks != 0) __builtin_trap();
  return 0;
}
