// Sprites holding a text drawn with the current font.
#include <cstring>

#include "host/error.h"
#include "kuv/render/device.h"
#include "kuv/render/render_list.h"
#include "kuv/sprite/sprite.h"

namespace kuv {
namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a character that passed IsHex; anything else would fall through to the upper-case case
// and give a meaningless value.
uint32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  return static_cast<uint32_t>(c - 'A' + 10);
}

// The text pointer leads into the caller's string, so that string must outlive the block. hasSize
// tells "size=0" apart from a block that gives no size.
struct TagBlock {
  const char* text = nullptr;  // the text after the block
  uint32_t background = 0;
  bool hasSize = false;
  int size = 0;
};

// "<bkcolor=...size=...>" in front of a text; other characters in the block
// are skipped. Without a closing '>' the whole text is the block.
TagBlock ParseTags(const char* text) {
  TagBlock t;
  t.text = text;
  if (text[0] != '<') return t;
  // For "<bkcolor=0xFF102030size=24>Hi" the run stops at the 's', the background becomes
  // 0xFF102030, the size 24 and the remaining text "Hi".
  const char* p = text + 1;
  while (*p && *p != '>') {
    if (std::strncmp(p, "bkcolor=", 8) == 0) {
      p += 8;
      const char* run = p;
      while (IsHex(*p) || *p == 'x' || *p == 'X') ++p;
      // The value is the hex digits after the run's last 'x'.
      const char* start = p;
      while (start > run && start[-1] != 'x' && start[-1] != 'X') --start;
      uint32_t v = 0;
      // Each digit shifts the value by four bits, so of more than eight digits the last eight
      // remain.
      for (const char* q = start; q < p; ++q) v = (v << 4) | HexValue(*q);
      t.background = v;
    } else if (std::strncmp(p, "size=", 5) == 0) {
      p += 5;
      bool negative = false;
      if (*p == '-' || *p == '+') negative = *p++ == '-';
      int64_t v = 0;
      while (*p >= '0' && *p <= '9') {
        // Digits are still consumed once the value has reached INT32_MAX, but they no longer add
        // to it, so a long number cannot overflow the 64-bit sum.
        if (v < INT32_MAX) v = v * 10 + (*p - '0');
        ++p;
      }
      if (v > INT32_MAX) v = INT32_MAX;
      t.hasSize = true;
      t.size = static_cast<int>(negative ? -v : v);
    } else {
      ++p;
    }
  }
  t.text = *p == '>' ? p + 1 : p;
  return t;
}

// Puts the font size back on every return.
struct FontSizeKeeper {
  // The size is read when the object is made, so it has to be declared before the tag's size is
  // set.
  int size = KuvFontGetFontSize();
  ~FontSizeKeeper() { KuvFontSetFontSize(size); }
};

}  // namespace
}  // namespace kuv

using kuv::SpriteRecord;

extern "C" KuvHandle KuvSpriteCreateText(KuvHandle list, const char* text, int priority, uint32_t colour) {
  if (!text) return 0;
  kuv::FontSizeKeeper keep;
  const kuv::TagBlock tags = kuv::ParseTags(text);
  if (tags.hasSize) KuvFontSetFontSize(tags.size);
  if (!*tags.text) return 0;
  if (!kuv::RenderListFromHandle(list)) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  SpriteRecord* s = kuv::SpriteNew(priority);
  if (!s) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  s->colour = colour;
  KuvFontBegin();
  int size[2] = {0, 0};
  KuvFontGetSize(tags.text, size);
  const int type = KuvFontGetType();
  // The measured text gets extra room for some font types and effects: 40 x 20 with type 1 and
  // effect 3 becomes 43 x 22.
  if (type == 1 || type == 3 || type == 5) size[0] += 1;
  if (KuvFontGetEffect() == 3) {
    size[0] += 2;
    size[1] += 2;
  }
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  s->surface = ops ? ops->createSurface(kuv::CurrentDevice(), size[0], size[1]) : nullptr;
  kuv::SpritePixels store = kuv::SpriteSurfacePixels(s->surface);
  if (!s->surface || !store.pixels) {
    // The surface is freed first, since its pointer is read from the record that goes next.
    // KuvFontEnd also runs on this path to match KuvFontBegin.
    kuv::SpriteSurfaceFree(s->surface);
    kuv::SpriteFree(s);
    KuvFontEnd();
    return 0;
  }
  // The store can be larger than the text, so the image size follows the store and the cell keeps
  // the measured text size.
  s->imageWidth = store.pitch;
  s->imageHeight = store.rows;
  s->cellWidth = size[0];
  s->cellHeight = size[1];
  s->rect = {0, 0, s->imageWidth, s->imageHeight};
  const KuvHandle h = s->handle;
  // Painted before the text is drawn, or it would cover the letters. A background of 0 counts as
  // none.
  if (tags.background != 0) KuvSpritePaint(h, nullptr, tags.background);
  int pitch = 0, rows = 0;
  if (uint32_t* px = KuvSpriteLock(h, &pitch, &rows)) {
    KuvFontDrawText(px, tags.text, 0, 0, pitch, rows);
    KuvSpriteUnlock(h);
  }
  const bool ok = kuv::SpriteAttach(s, list);
  KuvFontEnd();
  return ok ? h : 0;
}

// Draws onto the pixels a sprite already has, from (x, y), without resizing the store or clearing
// it first.
extern "C" int KuvSpriteCreateTextEx(KuvHandle sprite, const char* text, int x, int y, uint32_t colour) {
  SpriteRecord* s = kuv::SpriteOrError(sprite);
  if (!s || !s->surface || !text) return 0;
  kuv::FontSizeKeeper keep;
  const kuv::TagBlock tags = kuv::ParseTags(text);  // the background is not painted here
  if (tags.hasSize) KuvFontSetFontSize(tags.size);
  if (!*tags.text) return 0;
  s->colour = colour;
  KuvFontBegin();
  int pitch = 0, rows = 0;
  if (uint32_t* px = KuvSpriteLock(sprite, &pitch, &rows)) {
    KuvFontDrawText(px, tags.text, x, y, pitch, rows);
    KuvSpriteUnlock(sprite);
  }
  KuvFontEnd();
  return 1;
}
