// Opening a sound's source into a channel record that is not yet in its
// bank (the load fills it outside the sound lock and then commits it).
// The channel's type is set by the caller; every open failure leaves the
// channel without source and returns 0.
#pragma once
#include "kuv/sound/channel/sound_core.h"

namespace kuv::sound {

// A RIFF wave file: music streams from its data, other types get a static
// buffer of the file's format filled at once.
int SoundWavOpen(SoundCore& s, SoundChannel& c, const char* name, const SoundLoopRecord* loop);
// An Ogg Vorbis file, read whole and decoded from memory.
int SoundOggOpen(SoundCore& s, SoundChannel& c, const char* name, const SoundLoopRecord* loop);
// A packed voice stream (type 0).
int SoundVoiceStreamOpen(SoundCore& s, SoundChannel& c, const char* name);
// Multiplies every sample of a static buffer by the gain, around 128 for
// 8-bit data, saturated.
void ApplyGain(SoundCore& s, SoundChannel& c, float gain);

}  // namespace kuv::sound
