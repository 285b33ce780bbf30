// Measures and draws arbitrary bytes as a message text: the first byte picks
// the wrap mode, letter spacing, ruby size and font effect; every glyph
// rectangle stays inside the sprite and the link count inside its table.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/engine_support.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"
#include "tests/program/message/text/fake_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeKuv* kuv = [] {
    auto* k = new FakeKuv;
    k->ServeSprites();
    return k;
  }();
  static FakeFont* font = new FakeFont(*kuv);
  static KuvHandle sprite = kuv->table.KuvSpriteCreate(kuv->renderList, 256, 64, 0);
  kuv->calls.clear();
  kuv->traces.clear();
  font->draws.clear();
  font->colours.clear();
  GameState* gs = fuzz::FreshState();
  const uint8_t mode = size ? data[0] : 0;
  const std::string text(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
  AdvTextSettingsReset(true);
  TextSettings& s = AdvTextSettings();
  s.fitWrap = mode & 1;
  s.letterSpacing = (mode >> 1) & 3;
  s.revealType = (mode >> 3) & 1;
  font->effect = (mode >> 4) & 3;
  font->size = 24;
  font->type = 1;
  const int32_t ruby = (mode & 0x40) ? 10 : 0;
  // Settings and pens at the ends of their range, as a script may set them.
  const bool extreme = (mode & 0x26) == 0x26;
  if (extreme) {
    s.letterSpacing = (mode & 8) ? INT32_MAX : INT32_MIN;
    s.lineInterval = (mode & 16) ? INT32_MAX : INT32_MIN;
    s.widthOffset = s.heightOffset = INT32_MIN;
  }
  gs->ctx.history.open = mode >> 7;
  TextRevealMask mask{};
  mask.width = 264;
  int32_t x = extreme ? INT32_MIN : 0, y = extreme ? INT32_MAX : 0;
  AdvTextDraw(&gs->ctx, 0, text.c_str(), &x, &y, 256, 64, 24, ruby, {0xFFFFFFFFu, 0xFF000000u}, &mask);
  x = y = 0;
  AdvTextDraw(&gs->ctx, sprite, text.c_str(), &x, &y, 256, 64, 24, ruby, {0xFFFFFFFFu, 0xFF000000u}, &mask);
  for (const GlyphRect& r : AdvNewGlyphList())
    if (r.left < 0 || r.top < 0 || r.right > 256 || r.bottom > 64 || r.left > r.right || r.top > r.bottom)
      std::abort();
  if (uint32_t(gs->ctx.tips.count) >= uint32_t(kTipLinkCount)) std::abort();
  return 0;
}
