// Posting a command to the sound thread and waiting until it is taken.
#pragma once
#include "kuv/sound/channel/sound_core.h"

namespace kuv::sound {

// Called after the caller set c.command = command under the sound lock (and
// left it): wakes the thread and waits, without the lock, until the thread
// has replaced the command, at most 99,999 ms.
void WaitTaken(SoundCore& s, SoundChannel& c, int command);
// Waits until the channel is no longer loaded, posting the release again
// when another command took its place; at most 99,999 ms.
void WaitReleased(SoundCore& s, SoundChannel& c);
// The calling thread's sound lock.
using SoundLock = std::lock_guard<std::recursive_mutex>;

}  // namespace kuv::sound
