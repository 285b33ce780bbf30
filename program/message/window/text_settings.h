// The process-wide settings of the message text: layout, reveal style,
// colours, priorities and switches that the text commands set and the
// layout, reveal and page wait read. Not saved.
#pragma once
#include <cstdint>

struct TextSettings {
  int32_t lineInterval;  // extra pixels between lines
  int32_t widthOffset;   // widen the shown rectangle and loosen the overhang
  int32_t heightOffset;
  int32_t letterSpacing;  // pixels after every glyph
  int32_t fitWrap;        // 1: a glyph breaks the line when it does not fit
  int32_t rubyGap;        // 1: the ruby line is ruby size + 1, else ruby size - 2
  uint32_t paintColour;   // fills the text sprites before drawing
  int32_t readColourSwitch;
  uint32_t readTextColour;
  uint32_t readEdgeColour;
  int32_t spritePriority;  // of the window's text sprites
  int32_t clickThrough;
  int32_t asyncVoice;
  // Reveal style: type 0 the line-scan family, else whole-glyph; fade 0 turns
  // the 64-unit fade off; spaceskip non-zero the per-glyph wipe.
  int32_t revealType;
  int32_t revealFade;
  int32_t revealSpaceSkip;
};

enum class RevealStyle { kLineScan, kWholeGlyph, kGlyphWipe };

// The one record.
TextSettings& AdvTextSettings();
// Back to the start values; the ruby gap as the program's comments leave it.
void AdvTextSettingsReset(bool rubyGap = true);
// The style the three reveal words select.
RevealStyle AdvRevealStyle(const TextSettings& s = AdvTextSettings());
// +1 with the ruby gap, -2 without.
inline int32_t AdvRubyGapAdjust(const TextSettings& s = AdvTextSettings()) { return s.rubyGap ? 1 : -2; }
