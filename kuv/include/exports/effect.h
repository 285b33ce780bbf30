/* Screen transitions and sprite cross-fades. No include guard. */
KUV_FN(int, KuvEffectEx, (int kind, uint32_t time, int parameter, int wait), (kind, time, parameter, wait))
KUV_FN(int, KuvEffect, (int kind, uint32_t time), (kind, time))
KUV_FN(void, KuvEffectEnable, (int flag), (flag))
KUV_FN(int, KuvEffectEnableIs, (void), ())
KUV_FN(int, KuvEffectIs, (void), ())

KUV_FN(KuvHandle, KuvSpriteCreateTransitionHandle, (void), ())
KUV_FN(int, KuvSpriteReleaseTransitionHandle, (KuvHandle handle), (handle))
KUV_FN(int, KuvSpriteSetTransition, (KuvHandle list, KuvHandle incoming, KuvHandle outgoing, int kind, uint32_t start, uint32_t duration, KuvHandle handle), (list, incoming, outgoing, kind, start, duration, handle))
KUV_FN(int, KuvSpriteGetTransitionState, (KuvHandle handle), (handle))
KUV_FN(int, KuvSpriteCancelTransition, (KuvHandle handle), (handle))
