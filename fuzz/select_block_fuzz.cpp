// Arbitrary code words as a choice block: the reader runs the script's own
// instructions between the calls over the platform double, with a budget,
// and either builds a block that waits on an end_select call inside the
// image or refuses it with count 0. It never leaves the program counter
// outside the image, and what it created is all released by the reset.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/engine_support.h"
#include "host/bytes.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/vm/command_list.h"
#include "program/engine/vm/return_list.h"
#include "program/main/modules.h"
#include "program/message/select/select.h"
#include "tests/support/fake_kuv.h"

namespace {

KuvHandle CreateText(KuvHandle list, const char*, int priority, uint32_t) {
  return FakeKuv::Current()->table.KuvSpriteCreate(list, 16, 16, priority);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeKuv* kuv = [] {
    auto* k = new FakeKuv;
    k->recording = false;
    k->ServeSprites();
    k->ServeLists();
    k->ServeClock();
    k->ServeInput();
    k->table.KuvSpriteCreateText = CreateText;
    k->loadable[""] = {64, 16};
    AdvModulesInstall();
    return k;
  }();
  GameState* gs = fuzz::FreshState();
  GameContext* ctx = &gs->ctx;
  kuv->ServeTaskData(gs);
  kuv->traces.clear();
  kuv->errorLog.clear();
  // The code words after the script header.
  std::vector<uint8_t> image(kCodeBase + size);
  if (size) std::memcpy(image.data() + kCodeBase, data, size);
  ScriptCursor& c = ctx->cursor;
  c.image = image.data();
  c.size = uint32_t(image.size());
  c.codeBase = kCodeBase;
  c.pc = kCodeBase;
  ctx->taggedList = kuv->table.KuvListCreate();

  const int result = AdvSelectBlockRead(ctx);
  const SelectState& s = ctx->select;
  if (c.pc > c.size) std::abort();
  if (result == 0 && s.count != 0) std::abort();
  if (result == 1) {
    if (s.count < 0 || s.count > kChoiceItemCount || s.visible != 1 || s.focus != -1) std::abort();
    if (c.size - c.pc < 12 || host::LoadLe32(c.image + c.pc) != 0x00010017u ||
        host::LoadLe32(c.image + c.pc + 4) != CMD_end_select)
      std::abort();
  }
  AdvSelectRelease(ctx);
  if (!kuv->sprites.empty()) std::abort();
  AdvTaggedListFreeAll(ctx);
  kuv->table.KuvListRelease(ctx->taggedList);
  ctx->taggedList = nullptr;
  if (kuv->liveBlocks != 0) std::abort();
  return 0;
}
