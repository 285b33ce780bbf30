// The pixel passes of the mask wipes, over locked 32-bit B, G, R, A stores
// (pitches in pixels); a pass covers the columns and rows all three have.
#pragma once
#include <cstdint>

struct MaskImages {
  const uint32_t* from;
  int fromPitch;
  const uint32_t* mask;
  int maskPitch;
  uint32_t* to;
  int toPitch;
  int columns;
  int rows;
};

// to = from, with alpha 0 when clearAlpha.
void AdvMaskCopy(const MaskImages& images, bool clearAlpha);
// The to pixels' alpha at progress p: f = trunc(p x 255) as 8 bits, e =
// min(f + 31, 255), g = 255 - mask blue; a reveal shows from's alpha below
// f, ((e - g) x alpha) >> 5 up to e and nothing beyond; a hide the reverse.
void AdvMaskWipe(const MaskImages& images, bool reveal, float p);
