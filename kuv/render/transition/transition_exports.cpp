// Screen transitions and sprite cross-fades are not drawn yet: a start does
// nothing and reports done, so callers go on as with transitions switched off.
#include "kuv/include/kuv.h"

namespace {
int g_enabled = 1;
}

extern "C" {
int KuvEffectEx(int, uint32_t, int, int) { return 1; }
int KuvEffect(int, uint32_t) { return 1; }
void KuvEffectEnable(int flag) { g_enabled = flag; }
int KuvEffectEnableIs(void) { return g_enabled; }
int KuvEffectIs(void) { return 0; }
KuvHandle KuvSpriteCreateTransitionHandle(void) { return 0; }
int KuvSpriteReleaseTransitionHandle(KuvHandle) { return 0; }
int KuvSpriteSetTransition(KuvHandle, KuvHandle, KuvHandle, int, uint32_t, uint32_t, KuvHandle) { return 0; }
int KuvSpriteGetTransitionState(KuvHandle) { return 3; }
int KuvSpriteCancelTransition(KuvHandle) { return 0; }
}
