/*
 * Splits a drawn text sprite into two parallel buffers, a byte of alpha and a 32-bit time per
 * pixel, and writes the alpha back as a reveal position grows. Alloc sizes the buffers, Build
 * moves the alpha out of the sprite and sets ready, and Apply can then run frame after frame until
 * the mask is freed or allocated again. Build and Apply both work on the overlap of mask and
 * sprite. Both also report success when the buffers are unusable, which leaves the sprite's own
 * alpha on screen.
 */
#include "program/message/reveal/reveal_mask.h"

#include <algorithm>
#include <cstring>

#include "program/engine/run/scheduler_words.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/reveal/reveal_rows.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"

namespace {

// Must agree with the 64 written into the row functions: they weigh a pixel by lead + 64 - time,
// and lead is derived here from this constant.
constexpr int32_t kFadeUnits = 64;

uint32_t* TimesOf(const TextRevealMask& m) {
  return reinterpret_cast<uint32_t*>(AdvMaskBufferData(m.timeBuffer));
}

// The buffers exist and hold what the mask's size says.
bool BuffersHold(const TextRevealMask& m) {
  if (m.width <= 0 || m.height <= 0) return false;
  const size_t n = size_t(m.width) * size_t(m.height);
  return AdvMaskBufferSize(m.alphaBuffer) >= n && AdvMaskBufferSize(m.timeBuffer) >= n * sizeof(uint32_t);
}

// A locked sprite and the part of it the mask covers.
struct Locked {
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  int32_t width = 0, height = 0;  // min of mask and sprite
};

// On success the sprite stays locked and the caller must unlock it on every path; on failure out
// is untouched and there is nothing to unlock. The pitch counts pixels, not bytes, so it also
// serves as the sprite's width limit.
bool Lock(KuvHandle sprite, const TextRevealMask& m, Locked* out) {
  int pitch = 0, height = 0;
  uint32_t* p = Kuv().KuvSpriteLock(sprite, &pitch, &height);
  if (!p) return false;
  out->pixels = p;
  out->pitch = pitch;
  out->width = std::max(0, std::min(m.width, pitch));
  out->height = std::max(0, std::min(m.height, height));
  return true;
}

// Moves the alpha of a box into the mask and gives its pixels time base +
// (x - left) * step.
void FillBox(const Locked& l, const TextRevealMask& m, const GlyphRect& r, uint32_t base, uint32_t step) {
  uint8_t* alpha = AdvMaskBufferData(m.alphaBuffer);
  uint32_t* times = TimesOf(m);
  const int32_t left = std::max(0, r.left), top = std::max(0, r.top);
  const int32_t right = std::min(r.right, l.width), bottom = std::min(r.bottom, l.height);
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* row = l.pixels + size_t(y) * size_t(l.pitch);
    const size_t at = size_t(y) * size_t(m.width);
    for (int32_t x = left; x < right; ++x) {
      // The alpha is stored before it is cleared, so a pixel gives it up once; a second visit
      // would store 0.
      alpha[at + size_t(x)] = uint8_t(row[x] >> 24);
      row[x] &= 0x00FFFFFFu;
      // With base 64, step 1 and a box starting at x = 10, the pixel at x = 13 gets time 67. With
      // step 0 the whole box shares the time base and fades in as one.
      times[at + size_t(x)] = base + uint32_t(x - r.left) * step;
    }
  }
}

// How far a glyph box grows for the font effect: left, down, right.
struct Widening {
  int32_t left, down, right;
};
Widening WideningOf(int effect) {
  switch (effect) {
    case 0: return {1, 1, 4};
    case 1:
    case 2: return {2, 2, 4};
    case 3: return {3, 4, 4};
    default: return {0, 0, 0};
  }
}

void BuildFromGlyphs(const Locked& l, const TextRevealMask& m, RevealStyle style) {
  const size_t n = size_t(m.width) * size_t(m.height);
  // Clearing first gives pixels outside every box alpha 0 at time 0, not values of an earlier
  // page.
  std::memset(AdvMaskBufferData(m.alphaBuffer), 0, n);
  std::memset(TimesOf(m), 0, n * sizeof(uint32_t));
  const Widening w = WideningOf(Kuv().KuvFontGetEffect());
  // Just the first glyph of a line grows to the left, and just the last new one to the right, so
  // neighbours on a line do not take each other's pixels. With effect 0, a lone new glyph spanning
  // 10..34 becomes 9..38. Line breaks are found from the unwidened boxes.
  const auto widen = [&](const std::vector<GlyphRect>& list, size_t i, bool newList) {
    GlyphRect r = list[i];
    const bool startsLine = i == 0 || r.top >= list[i - 1].bottom;
    if (startsLine) r.left -= w.left;
    r.bottom += w.down;
    if (newList) {
      const bool lastOfLine = i + 1 == list.size() || list[i + 1].top >= list[i].bottom;
      if (lastOfLine) r.right += w.right;
    }
    r.left = std::max(0, r.left);
    r.top = std::max(0, r.top);
    return r;
  };
  const std::vector<GlyphRect>& shown = AdvShownGlyphList();
  // Text already on screen gets time 0. At position 1 lead is 0 and its weight is 0 + 64 - 0 = 64,
  // the full alpha, so it does not fade in again.
  for (size_t i = 0; i < shown.size(); ++i) FillBox(l, m, widen(shown, i, false), 0, 0);
  uint32_t base = shown.empty() ? 0 : uint32_t(kFadeUnits);
  const std::vector<GlyphRect>& fresh = AdvNewGlyphList();
  const uint32_t step = style == RevealStyle::kGlyphWipe ? 1 : 0;
  for (size_t i = 0; i < fresh.size(); ++i) {
    const GlyphRect r = widen(fresh, i, true);
    FillBox(l, m, r, base, step);
    // Advances by the unwidened width, so the font effect does not stretch the timing: two new
    // glyphs 24 wide, with nothing shown before, start at 0 and 24.
    base += uint32_t(fresh[i].right - fresh[i].left);
  }
}

}  // namespace

void AdvRevealMaskFree(TextRevealMask* mask) {
  AdvMaskBufferFree(mask->alphaBuffer);
  AdvMaskBufferFree(mask->timeBuffer);
  mask->alphaBuffer = mask->timeBuffer = 0;
  mask->ready = 0;
}

void AdvRevealMaskAlloc(int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, TextRevealMask* mask) {
  AdvRevealMaskFree(mask);
  // A width of 641 rounds up to 644 and becomes 652. The 64-bit sum cannot overflow before the
  // range check below.
  const int64_t w = ((int64_t(width) + 3) & ~int64_t(3)) + 8;
  const int64_t h = height;
  const int32_t line = AdvTextBaseLineHeight(fontSize, rubySize, Kuv().KuvFontGetEffect());
  mask->currentLineHeight = mask->baseLineHeight = line;
  // Sizes are zeroed before any exit, so after a failure BuffersHold is false and Build and Apply
  // leave the sprite alone.
  mask->width = mask->height = mask->byteCount = 0;
  // Masks are at most a screen of text; anything past 8192 on a side is a bad
  // layout, not a page.
  if (w <= 0 || h <= 0 || w > 8200 || h > 8192) {
    Kuv().KuvDebugPrintf(0, "", "reveal mask alloc error : %d x %d", int(w), int(h));
    return;
  }
  const size_t n = size_t(w) * size_t(h);
  mask->alphaBuffer = AdvMaskBufferAlloc(n);
  mask->timeBuffer = AdvMaskBufferAlloc(n * sizeof(uint32_t));
  if (!mask->alphaBuffer || !mask->timeBuffer) {
    // One of the two allocations may have succeeded; this releases it.
    AdvRevealMaskFree(mask);
    Kuv().KuvDebugPrintf(0, "", "reveal mask alloc error : %d x %d", int(w), int(h));
    return;
  }
  mask->width = int32_t(w);
  mask->height = int32_t(h);
  mask->byteCount = int32_t(n);
}

// Needs a freshly drawn sprite: a second build from the same pixels would read the alpha this one
// has already cleared. A result of 0 means the lock failed.
int AdvRevealMaskBuild(GameContext* ctx, KuvHandle sprite, TextRevealMask* mask) {
  if (AdvFastForwardIs(ctx)) return 1;
  if (!BuffersHold(*mask)) return 1;  // left not ready: the page shows whole
  Locked l;
  if (!Lock(sprite, *mask, &l)) return 0;
  const RevealStyle style = AdvRevealStyle();
  if (style == RevealStyle::kLineScan) {
    uint8_t* alpha = AdvMaskBufferData(mask->alphaBuffer);
    uint32_t* times = TimesOf(*mask);
    // Keeps the division below from dividing by zero.
    const int32_t line = std::max(1, mask->currentLineHeight);
    for (int32_t y = 0; y < l.height; ++y) {
      uint32_t* row = l.pixels + size_t(y) * size_t(l.pitch);
      const size_t at = size_t(y) * size_t(mask->width);
      const uint32_t lineBase = uint32_t(y / line) * uint32_t(mask->width);
      for (int32_t x = 0; x < l.width; ++x) {
        alpha[at + size_t(x)] = uint8_t(row[x] >> 24);
        row[x] &= 0x00FFFFFFu;
        times[at + size_t(x)] = uint32_t(x) + lineBase;
      }
    }
  } else {
    BuildFromGlyphs(l, *mask, style);
  }
  Kuv().KuvSpriteUnlock(sprite);
  mask->ready = 1;
  return 1;
}

int AdvRevealMaskApply(KuvHandle sprite, TextRevealMask* mask, int32_t position) {
  if (!mask->ready || !BuffersHold(*mask)) return 1;
  Locked l;
  if (!Lock(sprite, *mask, &l)) return 0;
  const uint8_t* alpha = AdvMaskBufferData(mask->alphaBuffer);
  const uint32_t* times = TimesOf(*mask);
  const bool fade = AdvTextSettings().revealFade != 0;
  if (position <= 0) {
    Kuv().KuvSpriteUnlock(sprite);
    return 1;
  }
  // Times are unsigned and the position positive here, so 32-bit compares do.
  const uint32_t p = uint32_t(position);
  // Position 100 gives lead 36: times below 36 get their full alpha, times 36 to 99 the fade with
  // weights 64 down to 1, and later ones stay as they are.
  const uint32_t lead = p > uint32_t(kFadeUnits) ? p - uint32_t(kFadeUnits) : 0;
  const RevealApplyRow apply = AdvRevealRow();
  for (int32_t y = 0; y < l.height; ++y) {
    const size_t at = size_t(y) * size_t(mask->width);
    apply(l.pixels + size_t(y) * size_t(l.pitch), times + at, alpha + at, l.width, p, lead, fade);
  }
  Kuv().KuvSpriteUnlock(sprite);
  return 1;
}

const uint32_t* AdvRevealMaskTimes(const TextRevealMask& mask) {
  // Tests the buffer sizes and not ready, so an allocated mask gives a pointer before its build
  // too.
  return BuffersHold(mask) ? TimesOf(mask) : nullptr;
}
const uint8_t* AdvRevealMaskAlpha(const TextRevealMask& mask) {
  return BuffersHold(mask) ? AdvMaskBufferData(mask.alphaBuffer) : nullptr;
}
