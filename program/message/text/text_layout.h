// Lays out one message text in the tag language and draws it glyph by glyph
// into a sprite with the platform font, recording the rectangle of every
// glyph and the page's link words; without a sprite it only measures.
//
// Tags: <br> <center> <sN> </s> <g> </g> <reset> <r ruby>base</r> <c#RRGGBB>
// (<c#RRGGBB#RRGGBB> with the edge colour) </c> <dN>link</d>; \x is one
// glyph; %N an image-font glyph. Malformed tags never read past the
// terminator: a tag without '>' ends the text there.
#pragma once
#include <cstdint>
#include <vector>

#include "program/engine/state/game_state.h"

// The rectangle one drawn glyph covers, in pixels of the target sprite; right
// includes the letter spacing, top is raised by the ruby line.
struct GlyphRect {
  int32_t left, top, right, bottom;
};
static_assert(sizeof(GlyphRect) == 16);

// Glyphs of the page already visible when a draw starts (text_cat).
std::vector<GlyphRect>& AdvShownGlyphList();
// Glyphs of the last draw given a reveal mask.
std::vector<GlyphRect>& AdvNewGlyphList();

struct TextColourPair {
  uint32_t text;
  uint32_t edge;
};

// Draws text into sprite (0: measure only) from the pen, in a box of width x
// height at the font size and ruby size given; penX and penY (either may be
// null) are read and written back. The colour pair is what </c>, <reset> and
// the end return to. With a mask the glyph rectangles go into NewGlyphList
// and the result is the reveal length; without one, or when a draw failed,
// 0. While fast-forwarding nothing happens and the result is 0.
int32_t AdvTextDraw(GameContext* ctx, KuvHandle sprite, const char* text, int32_t* penX, int32_t* penY,
                    int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, TextColourPair colours,
                    TextRevealMask* mask);

// The line height a page starts with: size + line interval, + 2 for font
// effect 3, + the ruby line when there is one.
int32_t AdvTextBaseLineHeight(int32_t fontSize, int32_t rubySize, int32_t effect);
// The ruby line: 0 without ruby, else ruby size + the ruby gap adjustment.
int32_t AdvTextRubyLineHeight(int32_t rubySize);

// One of the 35 codes that may hang past the line's end (first byte high,
// second byte low; single bytes never are).
bool AdvKinsokuIs(uint8_t first, uint8_t second);
