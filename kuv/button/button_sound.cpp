/*
 * Keeps the current table in one atomic pointer, so swapping and reading may happen on different
 * threads; only the address is held, so a replacement table must outlive its use.
 */
#include "kuv/button/button_sound.h"

#include <atomic>

namespace kuv {

namespace {

KuvHandle Load(const char* name, int type) { return KuvSoundLoad(name, type, nullptr); }

// The sound family's exports.
constexpr ButtonSoundOps kSoundExports = {Load, KuvSoundCopy, KuvSoundPlay, KuvSoundPlayIs, KuvSoundRelease};

std::atomic<const ButtonSoundOps*> g_ops{&kSoundExports};

}  // namespace

const ButtonSoundOps& ButtonSound() { return *g_ops.load(); }

void test::SetButtonSound(const ButtonSoundOps* ops) { g_ops.store(ops ? ops : &kSoundExports); }

}  // namespace kuv
