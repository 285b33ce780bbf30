// Group 0x13, layer fx: a raster wave or a radial blur on one layer's sprite,
// its stop, its wait and its release.
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/effect/fx_records.h"

namespace {

int FxEffectCls(GameContext* ctx) { return AdvFxEffectCls(ctx, AdvArgPop(ctx)); }
int FxRasterStop(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), time = AdvArgPop(ctx);
  return AdvFxRasterStop(ctx, layer, time);
}
int FxEffectWait(GameContext* ctx) { return AdvFxEffectWait(ctx); }

int Start(GameContext* ctx, int32_t kind) {
  const int32_t layer = AdvArgPop(ctx), a = AdvArgPop(ctx), b = AdvArgPop(ctx), c = AdvArgPop(ctx);
  return AdvFxStart(ctx, kind, layer, a, b, c);
}
int FxRasterStart(GameContext* ctx) { return Start(ctx, 0); }
int FxEffectRadialBlur(GameContext* ctx) { return Start(ctx, 1); }

}  // namespace

void RegisterFxCommands(CommandTable& table) {
  table.Set(CMD_fx_effect_cls, FxEffectCls);
  table.Set(CMD_fx_raster_stop, FxRasterStop);
  table.Set(CMD_fx_effect_wait, FxEffectWait);
  table.Set(CMD_fx_raster_start, FxRasterStart);
  table.Set(CMD_fx_effect_radial_blur, FxEffectRadialBlur);
}
