/*
 * Lays out tagged message text with a moving pen, draws it on a sprite and records glyph
 * rectangles and link areas. AdvTextDraw builds one Layout for each call; Run locks the sprite,
 * walks the text and then restores font size and colours. Step handles one tag or passes a
 * character to Glyph, which wraps through LineBreak. With a mask, glyph rectangles go to g_new and
 * Result forms the reveal length. Without pixels the same walk only moves the pen.
 */
#include "program/message/text/text_layout.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/sjis.h"
#include "program/engine/run/scheduler_words.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/window/text_settings.h"

namespace {

// Both lists outlive a draw and are handed out by reference. A run with a mask refills g_new;
// g_shown is only read by the layout.
std::vector<GlyphRect> g_shown;
std::vector<GlyphRect> g_new;

// Lead byte high, trail byte low, as AdvKinsokuIs builds its code. These characters may hang past
// the right edge instead of starting a line.
constexpr uint16_t kKinsokuCodes[] = {
    0x8140, 0x8141, 0x8142, 0x8148, 0x8149, 0x8158, 0x815B, 0x815C, 0x8163, 0x816A, 0x8176, 0x8178,
    0x817A, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC, 0x8340,
    0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396,
};
static_assert(sizeof kKinsokuCodes / sizeof kKinsokuCodes[0] == 35);

// A size tag's number stops growing here, so that line heights stay far from
// overflow whatever the text holds.
constexpr int32_t kNumberCap = 9999;
constexpr int kPercentDigitsMax = 6;
constexpr int32_t kRevealTail = 64;

bool StartsWith(const char* p, const char* tag) { return std::strncmp(p, tag, std::strlen(tag)) == 0; }

// The next c at or after p before the terminator, or null.
const char* FindBefore(const char* p, char c) {
  for (; *p; ++p)
    if (*p == c) return p;
  return nullptr;
}

bool DoubleByteAt(const char* p) {
  const auto a = uint8_t(p[0]), b = uint8_t(p[1]);
  // Trail bytes begin at 0x40, so a lead byte just before the terminator counts as a single byte
  // and the walk cannot step over the end.
  return host::IsSjisLead(a) && b >= 0x40 && b <= 0xFC;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits at p, capped; *end after them.
int32_t Number(const char* p, const char** end) {
  int32_t n = 0;
  // n is at most 9999 before each step, so the product cannot overflow; 12345 gives 9999.
  for (; Digit(*p); ++p) n = std::min<int32_t>(n * 10 + (*p - '0'), kNumberCap);
  *end = p;
  return n;
}

// Length of a %N token at p (0 when p holds none); *over when it had to be
// cut to six digits.
int PercentToken(const char* p, bool* over) {
  *over = false;
  if (p[0] != '%' || !Digit(p[1])) return 0;
  int digits = 0;
  while (Digit(p[1 + digits])) ++digits;
  // With six digits at most, a token has seven bytes and fits Glyph's eight-byte buffer with its
  // terminator. Further digits are then walked as ordinary characters.
  if (digits >= kPercentDigitsMax) {
    *over = true;
    digits = kPercentDigitsMax;
  }
  return 1 + digits;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Six hex digits at p, stopping at the terminator.
bool Hex6(const char* p, uint32_t* value) {
  uint32_t v = 0;
  // The terminator is no hex digit, so a short string fails before anything behind it is read.
  // value is written only on success.
  for (int i = 0; i < 6; ++i) {
    int h = HexValue(p[i]);
    if (h < 0) return false;
    v = v << 4 | uint32_t(h);
  }
  *value = v;
  return true;
}

// lo and hi must lie within 32 bits, as the result is narrowed. If hi is below lo, lo wins.
int32_t Clamp(int64_t v, int64_t lo, int64_t hi) { return int32_t(std::max(lo, std::min(hi, v))); }
// a + b, held within 32 bits.
int32_t Add(int64_t a, int64_t b) { return Clamp(a + b, INT32_MIN, INT32_MAX); }

// Copies [from, to) into a link text field, cut on a character boundary so
// that the field keeps its terminator.
void LinkTextStore(char* field, const char* from, const char* to) {
  // field must hold kTipTextSize bytes. Zeroing it first supplies the terminator, since at most
  // one byte less is copied.
  std::memset(field, 0, kTipTextSize);
  size_t n = 0, limit = size_t(kTipTextSize - 1), length = size_t(to - from);
  while (n < length) {
    size_t step = DoubleByteAt(from + n) && n + 1 < length ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  std::memcpy(field, from, n);
}

// The ruby or base text without its link tags.
std::string WithoutLinks(const char* from, const char* to) {
  std::string out;
  for (const char* p = from; p < to;) {
    if (StartsWith(p, "</d>") && p + 4 <= to) {
      p += 4;
    } else if (p[0] == '<' && p + 1 < to && p[1] == 'd') {
      const char* gt = p;
      while (gt < to && *gt != '>') ++gt;
      // Without a > inside the range, the remainder is dropped.
      p = gt < to ? gt + 1 : to;
    } else {
      out += *p++;
    }
  }
  return out;
}

// The measure of a ruby or base string.
int32_t MeasureRubyText(const std::string& s, int32_t size, int32_t type, int32_t spacing) {
  // A font type other than 0 counts each byte pair as one full glyph. Type 0 gives single bytes
  // half the size: at size 10 and spacing 1, one double-byte and two single-byte characters
  // measure 11 + 6 + 6 = 23.
  if (type != 0) return Clamp((int64_t(size) + spacing) * int64_t(s.size() / 2), INT32_MIN, INT32_MAX);
  int64_t w = 0;
  for (size_t i = 0; i < s.size();) {
    if (DoubleByteAt(s.c_str() + i)) {
      w += int64_t(size) + spacing;
      i += 2;
    } else {
      w += int64_t(size / 2) + spacing;
      ++i;
    }
  }
  return Clamp(w, INT32_MIN, INT32_MAX);
}

// The state of one draw. sizeArg_ and baseLine_ are the values to return to, size_ and line_ the
// current ones. The link pointers point into the text being walked, so it must stay in place until
// Run returns.
class Layout {
 public:
  Layout(GameContext* ctx, KuvHandle sprite, int32_t width, int32_t height, int32_t size, int32_t ruby,
         TextColourPair pair, TextRevealMask* mask)
      : ctx_(ctx), set_(AdvTextSettings()), sprite_(sprite), width_(width), height_(height), sizeArg_(size),
        rubySize_(ruby), pair_(pair), mask_(mask) {}

  int32_t Run(const char* text, int32_t* penX, int32_t* penY) {
    const KuvApi& k = Kuv();
    if (mask_) g_new.clear();
    // A null result leaves pixels_ null, and Glyph and Ruby then skip drawing.
    if (sprite_) pixels_ = k.KuvSpriteLock(sprite_, &pitch_, &imageHeight_);
    k.KuvFontBegin();
    effect_ = k.KuvFontGetEffect();
    step_ = k.KuvDrawTextStepX(effect_);
    savedType_ = k.KuvFontGetType();
    // A continued text starts where the caller's pen stands; a null pointer starts at 0.
    penX_ = penX ? *penX : 0;
    penY_ = penY ? *penY : 0;
    size_ = sizeArg_;
    baseLine_ = AdvTextBaseLineHeight(sizeArg_, rubySize_, effect_);
    line_ = baseLine_;
    rubyLine_ = AdvTextRubyLineHeight(rubySize_);
    ctx_->tips.hasLinkWords = 0;

    Walk(text);

    k.KuvFontEnd();
    if (pixels_) k.KuvSpriteUnlock(sprite_);
    // The font is shared by everything that draws, so a text ending inside a size or colour tag
    // must not leave its settings behind.
    k.KuvFontSetFontSize(sizeArg_);
    k.KuvFontSetColor(int(pair_.text), int(pair_.edge));
    if (sprite_) ShownRectSet();
    if (penX) *penX = penX_;
    if (penY) *penY = penY_;
    return Result();
  }

 private:
  void Walk(const char* p) {
    while (p && *p && !stop_) p = Step(p);
  }

  // One tag or glyph at p; what follows it, or null when the text ends.
  const char* Step(const char* p) {
    if (*p != '<') return Glyph(p);
    if (StartsWith(p, "<br>")) {
      penX_ = 0;
      penY_ = Add(penY_, line_);
      return p + 4;
    }
    // Tags are matched by prefix, so <center> has to be tested before <c, and <reset> before <r,
    // or the shorter one would take them.
    if (StartsWith(p, "<center>")) return Centre(p + 8);
    if (StartsWith(p, "<s")) return SizeTag(p + 2);
    if (StartsWith(p, "</s>")) {
      FontSize(sizeArg_);
      size_ = sizeArg_;
      drop_ = 0;
      return p + 4;
    }
    if (StartsWith(p, "<g>")) {
      // Remembered for </g>. Types 0 and 1 stay as they are; another type becomes 0.
      savedType_ = Kuv().KuvFontGetType();
      if (savedType_ != 0 && savedType_ != 1) FontType(0);
      return p + 3;
    }
    if (StartsWith(p, "</g>")) {
      FontType(savedType_);
      return p + 4;
    }
    if (StartsWith(p, "<reset>")) {
      // A larger size raises line_ and </s> leaves it raised; here it returns to the base height.
      line_ = baseLine_;
      Kuv().KuvFontSetColor(int(pair_.text), int(pair_.edge));
      return p + 7;
    }
    if (StartsWith(p, "<r")) return Ruby(p);
    if (StartsWith(p, "<c")) return Colour(p + 2);
    if (StartsWith(p, "</c>")) {
      Kuv().KuvFontSetColor(int(pair_.text), int(pair_.edge));
      return p + 4;
    }
    if (StartsWith(p, "<d")) return LinkOpen(p + 2);
    if (StartsWith(p, "</d>")) {
      LinkClose(p);
      return p + 4;
    }
    // Other tags, the closing </r> among them, are skipped. If no > follows, the text ends.
    const char* gt = FindBefore(p, '>');
    return gt ? gt + 1 : nullptr;
  }

  // Sets the size between an end and a new begin, so it must be called with the font begun and
  // leaves it begun. FontType follows the same rule.
  void FontSize(int32_t n) {
    const KuvApi& k = Kuv();
    k.KuvFontEnd();
    k.KuvFontSetFontSize(n);
    k.KuvFontBegin();
  }
  void FontType(int32_t type) {
    const KuvApi& k = Kuv();
    k.KuvFontEnd();
    k.KuvFontSetType(type);
    k.KuvFontBegin();
  }

  const char* Centre(const char* rest) {
    int32_t w = 0, h = 0;
    MeasureCentre(rest, &w, &h);
    penX_ = int32_t((int64_t(width_) - w) >> 1);
    // Glyph adds rubyLine_ again when drawing, so the net shift is rubySize_ upwards: height 100,
    // text 24 and ruby 10 put the glyph at 38 - 10 = 28.
    penY_ = Clamp(((int64_t(height_) - h) >> 1) - rubySize_ - rubyLine_, INT32_MIN, INT32_MAX);
    centre_ = true;
    firstAfterCentre_ = true;
    if (mask_) mask_->currentLineHeight = height_;
    return rest;
  }

  // Measures by arithmetic alone, leaving the font untouched, up to the first glyph that does not
  // fit. Tags add no width, but a size tag changes the size used from there on, and the tallest
  // size gives the height.
  void MeasureCentre(const char* p, int32_t* width, int32_t* height) const {
    int32_t size = size_;
    int64_t sum = 0;
    int32_t tall = size_;
    const int32_t spacing = set_.letterSpacing;
    while (*p) {
      if (*p == '<') {
        if (StartsWith(p, "<s") && !StartsWith(p, "</s>")) {
          const char* end = nullptr;
          size = Number(p + 2, &end);
          tall = std::max(tall, size);
        }
        const char* gt = FindBefore(p, '>');
        if (!gt) break;
        p = gt + 1;
        continue;
      }
      bool over = false;
      int length = 1;
      int64_t add = int64_t(size / 2) + spacing;
      if (int n = PercentToken(p, &over)) {
        if (over) Kuv().KuvDebugPrintf(0, "", "*** ERROR: CENTER TEXT %%VALUE overflow: %s", p);
        length = n;
        add = int64_t(size) + spacing;
      } else if (DoubleByteAt(p)) {
        length = 2;
        add = int64_t(size) + spacing;
      }
      if (sum + add > width_) {
        // Only a double-byte kinsoku character may pass the width, and by no more than one glyph
        // size.
        const bool hang = length == 2 && AdvKinsokuIs(uint8_t(p[0]), uint8_t(p[1]));
        if (!hang || sum + add > int64_t(width_) + size) break;
      }
      sum += add;
      p += length;
    }
    *width = Clamp(sum, INT32_MIN, INT32_MAX);
    *height = tall;
  }

  const char* SizeTag(const char* digits) {
    const char* end = nullptr;
    const int32_t n = Number(digits, &end);
    FontSize(n);
    // A smaller glyph is lowered by the difference to keep the bottoms level: 24 to 16 gives 8. A
    // larger one raises the line height instead: 24 to 30 adds 6.
    drop_ = Clamp(std::max<int64_t>(0, int64_t(size_) - n), 0, INT32_MAX);
    if (n > size_) {
      const int64_t growth = int64_t(n) - size_;
      line_ = Add(line_, growth);
      if (mask_) mask_->currentLineHeight = Add(mask_->currentLineHeight, growth);
    }
    size_ = n;
    return *end ? end + 1 : end;
  }

  // The ruby stands inside the tag and its base text follows up to </r. Only the ruby is drawn
  // here; the returned pointer lets Step lay out the base as ordinary glyphs, links included.
  const char* Ruby(const char* p) {
    const char* gt = FindBefore(p + 2, '>');
    if (!gt) return nullptr;
    const char* close = std::strstr(gt + 1, "</r");
    if (!close) {
      Kuv().KuvDebugPrintf(0, "", "ruby error : not </r> : %s", p);
      return gt + 1;
    }
    const KuvApi& k = Kuv();
    k.KuvFontEnd();
    const std::string ruby = WithoutLinks(p + 2, gt);
    const int32_t type = k.KuvFontGetType();
    const int32_t spacing = set_.letterSpacing;
    const int32_t rubyWidth = MeasureRubyText(ruby, rubySize_, type, spacing);
    // Tested before drawing, so that the ruby and the start of its base land on the same line.
    if (int64_t(penX_) + rubyWidth > width_) {
      penX_ = 0;
      penY_ = Add(penY_, line_);
    }
    if (pixels_ && rubySize_ > 0) {
      const int32_t baseWidth = MeasureRubyText(std::string(gt + 1, close), size_, type, spacing);
      // Centres the ruby over its base: a base of 48 and a ruby of 30 start it 9 right of the pen.
      // A wider ruby starts left of the pen, but not below 0.
      const int32_t x = Clamp(int64_t(penX_) + ((int64_t(baseWidth) - rubyWidth) >> 1), 0, INT32_MAX);
      k.KuvFontSetType(0);
      k.KuvFontSetFontSize(rubySize_);
      k.KuvFontBegin();
      k.KuvFontDrawText(pixels_, ruby.c_str(), x, penY_, pitch_, imageHeight_);
      k.KuvFontEnd();
      k.KuvFontSetType(type);
      k.KuvFontSetFontSize(size_);
    }
    k.KuvFontBegin();
    return gt + 1;
  }

  const char* Colour(const char* rest) {
    const char* hash = FindBefore(rest, '#');
    if (!hash) return rest;
    const char* read = hash + 1;
    // A tag with one colour keeps the edge colour of the whole draw, not that of an earlier tag.
    uint32_t text = 0, edge = pair_.edge;
    if (Hex6(read, &text)) {
      read += 6;
      uint32_t second = 0;
      if (read[0] == '#' && Hex6(read + 1, &second)) {
        edge = second;
        read += 7;
      }
      Kuv().KuvFontSetColor(int(text), int(edge));
    }
    const char* gt = FindBefore(read, '>');
    return gt ? gt + 1 : nullptr;
  }

  const char* LinkOpen(const char* rest) {
    const char* gt = FindBefore(rest, '>');
    if (!gt) return nullptr;
    // While the history is open the link records stay untouched and the tag is merely skipped, as
    // in LinkClose.
    if (ctx_->history.open) return gt + 1;
    TipsState& t = ctx_->tips;
    // Slots 0-30: a count of 31 (or one a caller left out of range) starts over.
    if (uint32_t(t.count) >= uint32_t(kTipLinkCount - 1)) t.count = 0;
    TipLink& l = t.links[t.count];
    const char* end = nullptr;
    // A link tag without a number is stored as -1.
    l.number = Digit(*rest) ? Number(rest, &end) : -1;
    l.first.left = penX_;
    l.first.top = penY_;
    l.split = 0;
    l.fontType = Kuv().KuvFontGetType();
    l.fontSize = size_;
    l.fontEffect = effect_;
    if (t.colourSwitch) Kuv().KuvFontSetColor(int(t.textColour), int(t.edgeColour));
    // Stays set until the closing tag, so that LineBreak can note where the link is split.
    link_ = &l;
    linkStart_ = gt + 1;
    linkSplit_ = nullptr;
    return gt + 1;
  }

  void LinkClose(const char* at) {
    // A closing tag with no open link changes nothing.
    if (ctx_->history.open || !link_) return;
    TipsState& t = ctx_->tips;
    TipLink& l = *link_;
    const int32_t spacing = set_.letterSpacing;
    LinkTextStore(l.whole, linkStart_, at);
    std::memset(l.firstText, 0, sizeof l.firstText);
    std::memset(l.secondText, 0, sizeof l.secondText);
    // A split link has two rectangles: LineBreak ended the first, and the second ends at the pen.
    // Its text is divided at the glyph that moved to the new line.
    if (l.split) {
      l.second.right = Add(penX_, spacing);
      l.second.bottom = Add(penY_, line_);
      LinkTextStore(l.firstText, linkStart_, linkSplit_);
      LinkTextStore(l.secondText, linkSplit_, at);
    } else {
      l.first.bottom = Add(penY_, line_);
      if (l.first.left > 0) l.first.left = Add(l.first.left, spacing);
      l.first.right = Add(penX_, spacing);
    }
    l.endFontSize = size_;
    l.endLineHeight = line_;
    ++t.count;
    if (t.count >= kTipLinkCount) t.count = 1;
    t.hasLinkWords = 1;
    t.linksPending = 1;
    if (t.colourSwitch) Kuv().KuvFontSetColor(int(pair_.text), int(pair_.edge));
    link_ = nullptr;
  }

  // Measures the glyph, wraps if needed, draws it and moves the pen. Returns the text behind it,
  // or null once the page is full or drawing fails.
  const char* Glyph(const char* p) {
    const KuvApi& k = Kuv();
    char token[8] = {};
    int length = 1;
    int32_t glyphWidth = 0;
    bool over = false;
    bool measured = false;
    // The backslash and the byte after it go to the platform as one token.
    if (p[0] == '\\' && p[1]) {
      length = 2;
      measured = true;
    } else if (DoubleByteAt(p)) {
      length = 2;
      glyphWidth = size_;
    } else if (int n = PercentToken(p, &over)) {
      if (over) k.KuvDebugPrintf(0, "", "### ERROR: TEXT %%VALUE overflow: %s", p);
      length = n;
      glyphWidth = size_;
    } else {
      measured = true;
    }
    std::memcpy(token, p, size_t(length));
    if (measured) {
      int out[2] = {0, 0};
      k.KuvFontGetSize(token, out);
      glyphWidth = out[0];
    }
    const int32_t spacing = set_.letterSpacing;

    bool fits;
    // fitWrap tests where the glyph would end, counted from the last drawn right edge. The other
    // mode only tests the pen, so with width 100 and spacing 0 a glyph still starts at 99.
    if (set_.fitWrap) {
      const int64_t from = penX_ > 0 ? int64_t(lastRight_) - step_ : 0;
      fits = !(from + glyphWidth + spacing > width_);
    } else {
      fits = !(int64_t(penX_) + spacing >= width_);
    }
    if (!fits) {
      const uint8_t second = length == 2 ? uint8_t(token[1]) : 0;
      // A hanging glyph stays on this line if it passes the width by no more than one font size,
      // after widthOffset is taken off.
      const bool hang = AdvKinsokuIs(uint8_t(token[0]), second) &&
                        int64_t(penX_) + glyphWidth - set_.widthOffset <= int64_t(width_) + size_;
      if (!hang && !LineBreak(p)) return nullptr;
    }

    int32_t drawX = penX_;
    if (pixels_) {
      if (centre_ && firstAfterCentre_) {
        drawX = Add(penX_, -int64_t(step_));
      } else if (penX_ > 0 && !firstGlyph_) {
        drawX = Add(lastRight_, -int64_t(step_));
      }
      firstAfterCentre_ = false;
      // The pen marks the top of the ruby line; the glyph goes below it, and lower still when a
      // size tag made it smaller.
      const int32_t y = Clamp(int64_t(penY_) + rubyLine_ + drop_, INT32_MIN, INT32_MAX);
      lastDraw_ = k.KuvFontDrawText(pixels_, token, drawX, y, pitch_, imageHeight_);
      firstGlyph_ = false;
      if (k.KuvFontHasDrawTextRect()) {
        DrawTextRect r{};
        k.KuvFontGetDrawTextRect(&r);
        const int32_t right = Clamp(int64_t(r.right) + spacing, INT32_MIN, INT32_MAX);
        // The top is raised by the ruby line, so that the rectangle covers the ruby as well, and
        // the whole is held within the image.
        if (mask_) {
          g_new.push_back({Clamp(r.left, 0, pitch_), Clamp(std::max<int64_t>(0, int64_t(r.top) - rubyLine_), 0, imageHeight_),
                           Clamp(right, 0, pitch_), Clamp(r.bottom, 0, imageHeight_)});
        }
        accumulated_ += int64_t(right) - r.left;
        lastRight_ = right;
      }
      // A draw that returns 0 ends the walk and makes Result give 0.
      if (!lastDraw_) {
        stop_ = true;
        return nullptr;
      }
    }
    penX_ = Clamp(int64_t(drawX) + glyphWidth, INT32_MIN, INT32_MAX);
    return p + length;
  }

  // Moves the pen to the next line before the glyph at p; false when the
  // page is full.
  bool LineBreak(const char* p) {
    const int32_t spacing = set_.letterSpacing;
    // Closes the link's first rectangle while the pen is still on the old line; p becomes the
    // start of its second part.
    if (link_) {
      TipLink& l = *link_;
      l.split = 1;
      if (l.first.left > 0) l.first.left = Add(l.first.left, spacing);
      l.first.right = Add(penX_, spacing);
      l.first.bottom = Add(penY_, line_);
      linkSplit_ = p;
    }
    penY_ = Add(penY_, line_);
    penX_ = 0;
    // A line must fit whole: with line_ 30 and height 100, the fourth line at 90 ends the text.
    if (int64_t(penY_) + line_ > height_) {
      stop_ = true;
      return false;
    }
    if (link_) {
      link_->second.left = 0;
      link_->second.top = penY_;
    }
    return true;
  }

  // Only the laid-out area is shown, within the image.
  void ShownRectSet() {
    int64_t right = int64_t(width_) + set_.widthOffset + size_;
    int64_t bottom = int64_t(penY_) + line_ + set_.heightOffset;
    // Without pixels there is no image size to hold to, so only the 32-bit range applies.
    const int64_t maxRight = pixels_ ? pitch_ : INT32_MAX, maxBottom = pixels_ ? imageHeight_ : INT32_MAX;
    KuvRect r{0, 0, Clamp(right, 0, maxRight), Clamp(bottom, 0, maxBottom)};
    Kuv().KuvSpriteSetRect(sprite_, &r);
  }

  // Other styles take the summed glyph widths plus 64. Line scan counts line changes, those in
  // g_shown first: two changes, a mask 600 wide and a last right edge of 200 give 1200 + 200 + 64
  // = 1464.
  int32_t Result() const {
    if (!lastDraw_ || !mask_) return 0;
    if (AdvRevealStyle(set_) != RevealStyle::kLineScan) return Clamp(accumulated_ + kRevealTail, INT32_MIN, INT32_MAX);
    const GlyphRect* previous = nullptr;
    int64_t changes = 0;
    for (const std::vector<GlyphRect>* list : {&g_shown, &g_new})
      for (const GlyphRect& r : *list) {
        // A new line begins when a top reaches the previous bottom: after a glyph from 10 to 40, a
        // top of 40 counts and 39 does not.
        if (previous && int64_t(r.top) - previous->top >= int64_t(previous->bottom) - previous->top) ++changes;
        previous = &r;
      }
    if (!previous) return kRevealTail;
    return Clamp(changes * mask_->width + previous->right + kRevealTail, INT32_MIN, INT32_MAX);
  }

  GameContext* ctx_;
  const TextSettings& set_;
  KuvHandle sprite_;
  int32_t width_, height_, sizeArg_, rubySize_;
  TextColourPair pair_;
  TextRevealMask* mask_;

  uint32_t* pixels_ = nullptr;
  int pitch_ = 0, imageHeight_ = 0;
  int32_t effect_ = 0, step_ = 0, savedType_ = 0;
  int32_t penX_ = 0, penY_ = 0, size_ = 0;
  int32_t baseLine_ = 0, line_ = 0, rubyLine_ = 0, drop_ = 0;
  bool centre_ = false, firstAfterCentre_ = true, firstGlyph_ = true, stop_ = false;
  TipLink* link_ = nullptr;
  const char* linkStart_ = nullptr;
  const char* linkSplit_ = nullptr;
  int32_t lastRight_ = 0;
  int64_t accumulated_ = 0;
  // Starts non-zero, so that a text without glyphs is not taken for a failed draw.
  int lastDraw_ = 1;
};

}  // namespace

std::vector<GlyphRect>& AdvShownGlyphList() { return g_shown; }
std::vector<GlyphRect>& AdvNewGlyphList() { return g_new; }

bool AdvKinsokuIs(uint8_t first, uint8_t second) {
  // A single-byte character comes with second 0 and matches no entry.
  const uint16_t code = uint16_t(first << 8 | second);
  return std::find(std::begin(kKinsokuCodes), std::end(kKinsokuCodes), code) != std::end(kKinsokuCodes);
}

// Ruby size 0 leaves out the gap too, so text without ruby gets no extra height.
int32_t AdvTextRubyLineHeight(int32_t rubySize) { return rubySize ? Add(rubySize, AdvRubyGapAdjust()) : 0; }

int32_t AdvTextBaseLineHeight(int32_t fontSize, int32_t rubySize, int32_t effect) {
  // Font size 24, interval 6, effect 3 and no ruby give 24 + 6 + 2 = 32.
  const int64_t height = int64_t(fontSize) + AdvTextSettings().lineInterval + (effect == 3 ? 2 : 0) +
                         AdvTextRubyLineHeight(rubySize);
  return Clamp(height, INT32_MIN, INT32_MAX);
}

int32_t AdvTextDraw(GameContext* ctx, KuvHandle sprite, const char* text, int32_t* penX, int32_t* penY,
                    int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, TextColourPair colours,
                    TextRevealMask* mask) {
  // Returns before the font, sprite, pen or link state is touched, so the caller's pen keeps its
  // position.
  if (AdvFastForwardIs(ctx)) return 0;
  Layout layout(ctx, sprite, width, height, fontSize, rubySize, colours, mask);
  return layout.Run(text ? text : "", penX, penY);
}
