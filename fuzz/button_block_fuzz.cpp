// Arbitrary bytes as the button block of the snapshot over the platform
// double: the check, then the reader. A block the check passes is read to
// exactly its end; the reader never reads past the bytes, leaves groups
// 4-15 alone, keeps every role inside the slots and nothing hovered.
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/engine_support.h"
#include "program/graphics/object/graphic_object.h"
#include "program/message/button/button_save.h"
#include "program/message/button/buttons.h"
#include "tests/support/fake_kuv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeKuv* kuv = [] {
    auto* k = new FakeKuv;
    k->ServeSprites();
    k->ServeLists();
    k->loadable["A.png"] = {8, 8};
    return k;
  }();
  (void)kuv;
  GameState* gs = fuzz::FreshState();
  GameContext* ctx = &gs->ctx;
  AdvGraphicModuleInit(ctx, false);
  host::ByteCursor check = host::ByteCursor::Reader(data, size);
  const bool ok = AdvButtonCheck(ctx, check);
  host::ByteCursor read = host::ByteCursor::Reader(data, size);
  AdvButtonLoad(ctx, read);
  if (read.position() > size || (ok && read.position() != check.position())) std::abort();
  for (int g = 0; g < kButtonGroupCount; ++g) {
    const ButtonGroup& group = ctx->buttons.groups[g];
    if (g >= kSavedButtonGroups && group.used) std::abort();
    if (AdvButtonHoveredIs(group)) std::abort();
    if (group.used)
      for (int32_t s : group.styles)
        if (s < -1 || s >= kButtonSlotCount) std::abort();
  }
  AdvButtonReleaseAll(ctx);
  AdvGraphicModuleInit(nullptr, false);
  return 0;
}
