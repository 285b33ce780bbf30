// Arbitrary bytes as the message window's block of the snapshot over the
// platform and font doubles: the check, then the reader. A block the check
// passes is read to exactly its end; the reader never reads past the bytes,
// and a window it leaves has a layout inside its bounds, a button group of
// 0-15 or none and a novel mode of 0-2.
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/engine_support.h"
#include "program/graphics/object/graphic_object.h"
#include "program/message/window/text_save.h"
#include "program/message/window/text_window_life.h"
#include "tests/program/message/text/fake_font.h"
#include "tests/support/fake_kuv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeKuv* kuv = [] {
    auto* k = new FakeKuv;
    k->ServeSprites();
    k->ServeLists();
    new FakeFont(*k);
    return k;
  }();
  (void)kuv;
  GameState* gs = fuzz::FreshState();
  GameContext* ctx = &gs->ctx;
  gs->system.words[10] = gs->system.words[11] = -1;
  AdvGraphicModuleInit(ctx, false);
  host::ByteCursor check = host::ByteCursor::Reader(data, size);
  const bool ok = AdvTextCheck(ctx, check);
  host::ByteCursor read = host::ByteCursor::Reader(data, size);
  AdvTextLoad(ctx, read);
  if (read.position() > size || (ok && read.position() != check.position())) std::abort();
  const TextWindow& w = ctx->textWindow;
  if (w.initialised) {
    if (w.width < 1 || w.width > 8192 || w.height < 1 || w.height > 8192) std::abort();
    if (w.novelMode < 0 || w.novelMode > 2) std::abort();
    if (w.buttonGroup > 15 && w.buttonGroup != kTextNoButtonGroup) std::abort();
  }
  AdvTextRelease(ctx);
  AdvGraphicModuleInit(nullptr, false);
  return 0;
}
