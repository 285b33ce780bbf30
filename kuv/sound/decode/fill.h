// Filling buffers from a channel's source: a static buffer once, the halves
// of a stream buffer as they come round, with the end, loop and voice-stream
// rules. Called on the sound thread (and by loads for static buffers) with
// the channel in hand.
#pragma once
#include <cstdint>

#include "kuv/sound/channel/sound_core.h"

namespace kuv::sound {

// Reads up to n stream bytes with the end handling: a looping music stream
// continues from its loop start, one that does not loop sets end reached, a
// voice stream fills the rest with silence and goes back to its loop start.
// Returns the bytes written.
uint32_t StreamFill(SoundChannel& c, uint8_t* dst, uint32_t n);
// Refills half `part` (0 or 1) of a stream buffer, or the whole static buffer.
void SoundFillHalf(SoundCore& s, SoundChannel& c, int part, bool stream);
// Fills the first half of a stream buffer before it plays; its first 128
// bytes are silence.
void SoundPrime(SoundCore& s, SoundChannel& c);

}  // namespace kuv::sound
