// The sound thread: it owns the four stream buffers, refills their halves
// when the mixer reports the play cursor crossing them, and steps every
// channel (played position, fades, posted commands) at each wake-up.
#pragma once
#include "host/thread.h"
#include "kuv/sound/channel/sound_core.h"

namespace kuv::sound {

// The thread's body; sets ready (or not) and then the start event.
void SoundThreadProc(SoundCore& s, host::Event& started, bool failStart);
// One step of every channel in bank order, under the sound lock.
void SoundStepChannels(SoundCore& s);

}  // namespace kuv::sound
