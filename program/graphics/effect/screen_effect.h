// Screen effects: a shake of the layers, a flash of one colour, falling snow
// and petals, and the raster shader over the screen. They live in the
// context's ScreenEffectState; the scheduler runs their steps at the start of
// every pass, and the snapshot keeps the running ones as their command
// arguments, re-run through the commands after a load.
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

enum : int32_t {
  kEffectShakeBit = 0x01,
  kEffectFlashBit = 0x02,
  kEffectSnowBit = 0x04,
  kEffectSakuraBit = 0x08,
  kEffectRasterBit = 0x10,
};

// The commands, each on its arguments in pop order; the result is the
// handler's (1, or 0 after an image that does not load).
int AdvEffectStop(GameContext* ctx, int32_t flags, int32_t time);
int AdvEffectShake(GameContext* ctx, int32_t direction, int32_t amplitude, int32_t duration, int32_t mode);
int AdvEffectFlush(GameContext* ctx, int32_t red, int32_t green, int32_t blue, int32_t time);
int AdvEffectSnow(GameContext* ctx, uint32_t file, int32_t mode, int32_t wind, int32_t count);
int AdvEffectSakura(GameContext* ctx, uint32_t file, int32_t mode, int32_t wind, int32_t count);
int AdvEffectRaster(GameContext* ctx, int32_t layer, int32_t parameter2, int32_t parameter3, int32_t time);

// The per-frame steps in ascending bit order; non-zero when the scheduler's
// pass ends here (the frame in which a flash is released).
int AdvScreenEffectUpdate(GameContext* ctx);
// Releases the sprites and the shader effect of the running effects (the
// reset then gives back a held script point and zeroes the state).
void AdvScreenEffectRelease(GameContext* ctx);

// Block 15: a mask of the running shake, snow, sakura and raster, then 16
// bytes of arguments for each, in that order.
void AdvEffectSave(GameContext* ctx, host::ByteCursor& c);
void AdvEffectLoad(GameContext* ctx, host::ByteCursor& c);
bool AdvEffectCheck(const GameContext* ctx, host::ByteCursor& c);
