/*
 * Blocks a caller until the sound thread has dealt with a channel, the time runs out or the thread
 * stops. The predicates take the sound lock inside stepMutex, so the caller must not hold it.
 */
#include "kuv/sound/channel/post.h"

#include <chrono>

namespace kuv::sound {

void WaitTaken(SoundCore& s, SoundChannel& c, int command) {
  if (!s.threadRunning.load()) return;
  s.mixer.Wake();
  std::unique_lock<std::mutex> lock(s.stepMutex);
  s.stepCv.wait_for(lock, std::chrono::milliseconds(kWaitPolls), [&] {
    if (!s.threadRunning.load()) return true;
    SoundLock sound(s.lock);
    return c.command != command;
  });
}

void WaitReleased(SoundCore& s, SoundChannel& c) {
  // Waits in rounds of 1 ms, so that a command set over the release is noticed soon.
  for (uint32_t i = 0; i < kWaitPolls && s.threadRunning.load(); ++i) {
    {
      SoundLock sound(s.lock);
      if (!c.loaded) return;
      if (c.command != kCmdRelease) {
        c.fadeState = kFadeNone;
        c.command = kCmdRelease;
      }
    }
    s.mixer.Wake();
    std::unique_lock<std::mutex> lock(s.stepMutex);
    s.stepCv.wait_for(lock, std::chrono::milliseconds(1), [&] {
      SoundLock sound(s.lock);
      return !c.loaded;
    });
  }
}

}  // namespace kuv::sound
