// Group 0x03, the pixel effects on a layer's sprite: particles, hole wind
// and the particle field. The script gives the time of every update.
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/particle/hole_wind.h"
#include "program/graphics/particle/particle_field.h"
#include "program/graphics/particle/particles.h"

namespace {

// The sprite of the layer's object; 0 for a layer outside the table, empty
// or without a sprite.
KuvHandle LayerSprite(GameContext* ctx, int32_t layer) {
  // ParticleInit and HoleWindInit pass the script's number straight in, so the range must be
  // tested before the table is indexed.
  if (layer < 0 || layer >= kLayerCount) return 0;
  const GraphicObject* o = AdvLayerObject(&ctx->layers[layer]);
  return o ? o->hSprite : 0;
}

// All twelve arguments are popped before the sprite is looked up, so a refused call consumes as
// many as a successful one. The pop order is the script's argument order. The effect takes no
// index: update and get_state work on one shared effect.
int ParticleInit(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  ParticleParams p{};
  p.x = AdvArgPop(ctx);
  p.y = AdvArgPop(ctx);
  p.width = AdvArgPop(ctx);
  p.height = AdvArgPop(ctx);
  p.duration = uint32_t(AdvArgPop(ctx));
  p.lifeRatio = AdvArgPop(ctx);
  p.gravity = AdvArgPop(ctx);
  p.spreadX = AdvArgPop(ctx);
  p.spreadY = AdvArgPop(ctx);
  p.drift = AdvArgPop(ctx);
  p.reserve = AdvArgPop(ctx);
  const KuvHandle sprite = LayerSprite(ctx, layer);
  // A bad layer number, an empty layer and an object without a sprite all end here with the same
  // trace.
  if (!sprite) {
    CommandTraceTo(0, "*** ERROR sp_particle_init NOT layer %d", layer);
    return 0;
  }
  return AdvParticleInit(sprite, p) ? 1 : 0;
}

// Names neither a layer nor an effect; the time from the script goes to the effect that the init
// command set up.
int ParticleUpdate(GameContext* ctx) {
  AdvParticleUpdate(uint32_t(AdvArgPop(ctx)));
  return 1;
}

int ParticleGetState(GameContext* ctx) {
  // Hands the effect's own done field to the script without changing anything.
  AdvSetResult(ctx, AdvParticleEffect().done);
  return 1;
}

// Pops nothing and succeeds, so the script must pass it no arguments.
int ParticleNop(GameContext*) { return 1; }

// Like the particles, the hole wind is one shared effect: the layer is given here only, and the
// update, is_end and uninit commands take none.
int HoleWindInit(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), cx = AdvArgPop(ctx), cy = AdvArgPop(ctx), radius = AdvArgPop(ctx),
                spawn = AdvArgPop(ctx), duration = AdvArgPop(ctx);
  const KuvHandle sprite = LayerSprite(ctx, layer);
  if (!sprite) {
    CommandTraceTo(0, "*** ERROR sp_hole_wind_init NOT layer %d", layer);
    return 0;
  }
  return AdvHoleWindInit(sprite, cx, cy, radius, spawn, duration) ? 1 : 0;
}

int HoleWindUpdate(GameContext* ctx) {
  AdvHoleWindUpdate(uint32_t(AdvArgPop(ctx)));
  return 1;
}

int HoleWindIsEnd(GameContext* ctx) {
  AdvSetResult(ctx, AdvHoleWindIsEnd());
  return 1;
}

int HoleWindUninit(GameContext*) {
  AdvHoleWindUninit();
  return 1;
}

// The effect and the layer's sprite of an init command, or null after its
// trace.
ParticleFieldEffect* FieldInit(GameContext* ctx, int32_t index, int32_t layer, const char* command,
                               KuvHandle* sprite) {
  if (!GraphLayerOk(layer)) return nullptr;
  ParticleFieldEffect* e = AdvParticleField(index);
  *sprite = LayerSprite(ctx, layer);
  // An index without an effect and a layer without a sprite give the same trace, which prints the
  // layer number. The sprite is written to the caller's variable in both cases, so callers must go
  // by the returned pointer.
  if (!e || !*sprite) {
    CommandTraceTo(0, "*** ERROR %s NOT layer %d", command, layer);
    return nullptr;
  }
  return e;
}

// Gives the effect its target sprite and rectangle. AdvParticleFieldParam can refuse while the
// target or a map is not ready, so this command and the two map commands belong before
// sp_particle_field_param.
int FieldTargetInit(GameContext* ctx) {
  const int32_t index = AdvArgPop(ctx), layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx),
                w = AdvArgPop(ctx), h = AdvArgPop(ctx);
  KuvHandle sprite = 0;
  ParticleFieldEffect* e = FieldInit(ctx, index, layer, "sp_particle_target_init", &sprite);
  if (!e) return 0;
  AdvParticleFieldTarget(*e, sprite, x, y, w, h);
  return 1;
}

// Both map commands take an index and a layer; the flag picks the map of the effect that is filled
// from the layer's sprite, and the name used in the trace.
int MapInit(GameContext* ctx, bool emit) {
  const int32_t index = AdvArgPop(ctx), layer = AdvArgPop(ctx);
  KuvHandle sprite = 0;
  ParticleFieldEffect* e =
      FieldInit(ctx, index, layer, emit ? "sp_particle_emit_init" : "sp_particle_force_init", &sprite);
  if (!e) return 0;
  AdvParticleFieldMapCopy(emit ? e->emit : e->force, sprite);
  return 1;
}
int FieldEmitInit(GameContext* ctx) { return MapInit(ctx, true); }
int FieldForceInit(GameContext* ctx) { return MapInit(ctx, false); }

int FieldParam(GameContext* ctx) {
  const int32_t index = AdvArgPop(ctx), t1 = AdvArgPop(ctx), t2 = AdvArgPop(ctx), a = AdvArgPop(ctx),
                b = AdvArgPop(ctx);
  ParticleFieldEffect* e = AdvParticleField(index);
  // An index without an effect counts as success and is not traced, while refused parameters give
  // a trace and 0.
  if (!e) return 1;
  if (!AdvParticleFieldParam(*e, t1, t2, a, b)) {
    CommandTraceTo(0, "*** ERROR sp_particle_field_param NOT target, emit map or force map %d", index);
    return 0;
  }
  return 1;
}

int FieldUpdate(GameContext* ctx) {
  const int32_t index = AdvArgPop(ctx), flag = AdvArgPop(ctx), time = AdvArgPop(ctx);
  // An index without an effect is passed over, so a script may go on sending updates; its
  // arguments are popped all the same.
  if (ParticleFieldEffect* e = AdvParticleField(index)) AdvParticleFieldUpdate(*e, flag, time);
  return 1;
}

int FieldIsEnd(GameContext* ctx) {
  const ParticleFieldEffect* e = AdvParticleField(AdvArgPop(ctx));
  // A missing effect counts as finished, so a script polling for the end does not wait on it for
  // ever. Reaching T2 exactly is already the end: with T2 500, a lastTime of 499 gives 0 and 500
  // gives 1.
  AdvSetResult(ctx, !e || e->lastTime >= e->T2 ? 1 : 0);
  return 1;
}

int FieldReset(GameContext* ctx) {
  if (ParticleFieldEffect* e = AdvParticleField(AdvArgPop(ctx))) AdvParticleFieldReset(*e);
  return 1;
}

int FieldStart(GameContext* ctx) {
  if (ParticleFieldEffect* e = AdvParticleField(AdvArgPop(ctx))) {
    // Takes the present clock as the new start and puts the last time back to zero, so FieldIsEnd
    // reports a running effect again as long as T2 is above zero.
    e->startClock = CommandNow();
    e->lastTime = 0.0f;
  }
  return 1;
}

}  // namespace

// The handlers are local to this file, so this table is how the script engine reaches them.
void RegisterGraphParticleCommands(CommandTable& table) {
  table.Set(CMD_sp_particle_init, ParticleInit);
  table.Set(CMD_sp_particle_update, ParticleUpdate);
  table.Set(CMD_sp_particle_get_state, ParticleGetState);
  table.Set(CMD_sp_particle_nop, ParticleNop);
  table.Set(CMD_sp_hole_wind_init, HoleWindInit);
  table.Set(CMD_sp_hole_wind_update, HoleWindUpdate);
  table.Set(CMD_sp_hole_wind_is_end, HoleWindIsEnd);
  table.Set(CMD_sp_hole_wind_uninit, HoleWindUninit);
  table.Set(CMD_sp_particle_target_init, FieldTargetInit);
  table.Set(CMD_sp_particle_emit_init, FieldEmitInit);
  table.Set(CMD_sp_particle_force_init, FieldForceInit);
  table.Set(CMD_sp_particle_field_param, FieldParam);
  table.Set(CMD_sp_particle_field_update, FieldUpdate);
  table.Set(CMD_sp_particle_field_is_end, FieldIsEnd);
  table.Set(CMD_sp_particle_field_reset, FieldReset);
  table.Set(CMD_sp_particle_field_start, FieldStart);
}
