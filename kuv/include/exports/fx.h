/* Fx effects on sprites and the screen. The holder is a 32-bit word: a
 * sprite handle, or with flags bit 0x10000000 the screen node's priority.
 * No include guard. */
KUV_FN(int, KuvSetFxEffect, (const uint32_t* holder, uint32_t flags, int command, uint32_t parameter, const void* block), (holder, flags, command, parameter, block))
KUV_FN(int, KuvGetFxEffectState, (const uint32_t* holder, uint32_t flags), (holder, flags))
KUV_FN(int, KuvReleaseFxEffect, (const uint32_t* holder, uint32_t flags), (holder, flags))
KUV_FN(int, KuvSpriteSetFxEffect, (KuvHandle sprite, int fxType, int command, uint32_t parameter, const void* block), (sprite, fxType, command, parameter, block))
KUV_FN(int, KuvSpriteGetFxEffectState, (KuvHandle sprite), (sprite))
