#include "kuv/button/button_sound.h"

#include <atomic>

namespace kuv {

namespace {

void NotBuilt() {
  static std::atomic<bool> traced{false};
  if (!traced.exchange(true)) KuvDebugPrintf(0, "", "button sound : not built");
}

KuvHandle NoLoad(const char*, int) {
  NotBuilt();
  return 0;
}
KuvHandle NoCopy(KuvHandle, int) {
  NotBuilt();
  return 0;
}
int NoPlay(KuvHandle, int) { return 0; }
int NotPlaying(KuvHandle) { return 0; }
int NoRelease(KuvHandle) { return 0; }

// The sound family's exports take this table's place once they exist.
constexpr ButtonSoundOps kNoSound = {NoLoad, NoCopy, NoPlay, NotPlaying, NoRelease};

std::atomic<const ButtonSoundOps*> g_ops{&kNoSound};

}  // namespace

const ButtonSoundOps& ButtonSound() { return *g_ops.load(); }

void test::SetButtonSound(const ButtonSoundOps* ops) { g_ops.store(ops ? ops : &kNoSound); }

}  // namespace kuv
