// Group 0x10, screen effects: shake, flash, snow, sakura, the raster over the
// screen and their stop.
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/effect/screen_effect.h"

namespace {

struct Four {
  int32_t a, b, c, d;
};
// Each pop is its own statement because the order matters: a is the first value off the stack, d
// the last. Written as arguments of a single call, the pops would run in an order that C++ leaves
// unspecified.
Four Pop4(GameContext* ctx) {
  Four f{};
  f.a = AdvArgPop(ctx);
  f.b = AdvArgPop(ctx);
  f.c = AdvArgPop(ctx);
  f.d = AdvArgPop(ctx);
  return f;
}

int EffectStop(GameContext* ctx) {
  // Flags come off the stack first, then the time; swapping the declarators would swap the values.
  const int32_t flags = AdvArgPop(ctx), time = AdvArgPop(ctx);
  return AdvEffectStop(ctx, flags, time);
}
int Shake(GameContext* ctx) {
  const Four f = Pop4(ctx);
  return AdvEffectShake(ctx, f.a, f.b, f.c, f.d);
}
int Flush(GameContext* ctx) {
  const Four f = Pop4(ctx);
  return AdvEffectFlush(ctx, f.a, f.b, f.c, f.d);
}
int Snow(GameContext* ctx) {
  const Four f = Pop4(ctx);
  // The first value is passed on as unsigned, so a script's -1 arrives as 4294967295.
  return AdvEffectSnow(ctx, uint32_t(f.a), f.b, f.c, f.d);
}
int Sakura(GameContext* ctx) {
  const Four f = Pop4(ctx);
  return AdvEffectSakura(ctx, uint32_t(f.a), f.b, f.c, f.d);
}
int Raster(GameContext* ctx) {
  const Four f = Pop4(ctx);
  return AdvEffectRaster(ctx, f.a, f.b, f.c, f.d);
}

}  // namespace

void RegisterScreenEffectCommands(CommandTable& table) {
  table.Set(CMD_effect_stop, EffectStop);
  table.Set(CMD_shake, Shake);
  table.Set(CMD_flush, Flush);
  table.Set(CMD_snow, Snow);
  table.Set(CMD_sakura, Sakura);
  table.Set(CMD_raster, Raster);
}
