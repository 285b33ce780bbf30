// The per-pixel reveal of a drawn text: every pixel of the sprite gets a
// reveal time, its alpha moves into the mask, and a reveal position puts the
// alpha back with a 64-unit fade at the leading edge. Times are 32-bit, so a
// long page never wraps.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Frees the old buffers and allocates width (rounded up to 4, plus 8) by
// height bytes of alpha and as many 32-bit times; both line heights as a
// page starts with; not ready. Buffers that cannot be allocated leave the
// mask empty and not ready (traced), so the page shows whole.
void AdvRevealMaskAlloc(int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, TextRevealMask* mask);
void AdvRevealMaskFree(TextRevealMask* mask);

// Assigns the times from the sprite's alpha (line-scan) or the glyph lists
// (the two other styles), moves the alpha into the mask, sets ready. 0 when
// the sprite cannot be locked; does nothing while fast-forwarding. Every
// access is clipped to the smaller of the mask and the locked sprite.
int AdvRevealMaskBuild(GameContext* ctx, KuvHandle sprite, TextRevealMask* mask);
// Writes the alpha for a reveal position; nothing while the mask is not ready.
int AdvRevealMaskApply(KuvHandle sprite, TextRevealMask* mask, int32_t position);

// The time buffer of a built mask (width x height), null when there is none.
const uint32_t* AdvRevealMaskTimes(const TextRevealMask& mask);
const uint8_t* AdvRevealMaskAlpha(const TextRevealMask& mask);
