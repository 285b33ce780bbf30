/*
 * Keeps one process-wide settings record and overwrites it in place on reset, so a reference from
 * AdvTextSettings stays valid and shows the new values.
 */
#include "program/message/window/text_settings.h"

namespace {

constexpr uint32_t kReadTextColour = 0x00A8A8A8u;
constexpr int32_t kTextSpritePriority = 4867;

TextSettings Defaults(bool rubyGap) {
  TextSettings s{};
  s.rubyGap = rubyGap ? 1 : 0;
  s.readTextColour = kReadTextColour;
  s.spritePriority = kTextSpritePriority;
  s.revealFade = 1;
  return s;
}

TextSettings g_settings = Defaults(true);

}  // namespace

TextSettings& AdvTextSettings() { return g_settings; }

void AdvTextSettingsReset(bool rubyGap) { g_settings = Defaults(rubyGap); }

// A nonzero revealType outranks the other two words; the defaults (type 0, fade 1, spaceskip 0)
// give kLineScan.
RevealStyle AdvRevealStyle(const TextSettings& s) {
  if (s.revealType != 0) return RevealStyle::kWholeGlyph;
  if (s.revealFade == 0 || s.revealSpaceSkip != 0) return RevealStyle::kGlyphWipe;
  return RevealStyle::kLineScan;
}
