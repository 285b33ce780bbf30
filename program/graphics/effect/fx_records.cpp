/*
 * Keeps a fixed pool of records for the effects running on layer sprites, with the used ones
 * linked behind a sentinel and named by an id in their layer. Starting an effect releases the
 * layer's previous one, takes a free record, links it and hands the parameters to the platform. A
 * stopped raster keeps its record until a later take finds that the platform has finished. Saving
 * writes the parameters of running effects, and loading starts them again through their script
 * commands.
 */
#include "program/graphics/effect/fx_records.h"

#include <cstring>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"

namespace {

constexpr uint32_t kFxAll = 0x0FFFFFFFu;
constexpr uint32_t kEndOfRecords = 0xFFFFFFFFu;

struct FxState {
  FxEffectRecord pool[kFxRecordCount];
  FxEffectRecord sentinel;  // its next is the list's head
  int32_t waitFlag;
  int32_t waitLayer;
};
FxState g_fx{};

// Ids start at 1 so that 0 in a layer's fx word can mean no effect: pool[0] has id 1.
uint32_t IdOf(const FxEffectRecord* r) { return uint32_t(r - g_fx.pool) + 1; }
FxEffectRecord* RecordOf(uint32_t id) { return id >= 1 && id <= uint32_t(kFxRecordCount) ? &g_fx.pool[id - 1] : nullptr; }

LayerRecord* LayerAt(GameContext* ctx, int32_t layer) {
  return ctx && layer >= 0 && layer < kLayerCount ? &ctx->layers[layer] : nullptr;
}

// The sprite word of a layer's object, or null without an object.
const uint32_t* HolderOf(LayerRecord* r) {
  GraphicObject* o = r ? AdvLayerObject(r) : nullptr;
  return o ? &o->hSprite : nullptr;
}

// New records go in at the head. The first one's previous is the sentinel, so Unlink needs no
// special case for the head and Linked is true for it as well.
void Link(FxEffectRecord* r) {
  r->previous = &g_fx.sentinel;
  r->next = g_fx.sentinel.next;
  if (r->next) r->next->previous = r;
  g_fx.sentinel.next = r;
}

void Unlink(FxEffectRecord* r) {
  if (r->previous) r->previous->next = r->next;
  if (r->next) r->next->previous = r->previous;
  r->next = r->previous = nullptr;
}

// The record back to free; the layer that still names it forgets it.
void Free(GameContext* ctx, FxEffectRecord* r) {
  if (r->block) Kuv().KuvMemoryFree(r->block);
  Unlink(r);
  // The id is compared because the layer may name another record by now, and that link must
  // survive.
  if (LayerRecord* l = LayerAt(ctx, r->layer); l && l->fx == IdOf(r)) l->fx = 0;
  // Zeroing comes last, as the steps above still need block, the links and layer; it also sets
  // state 0, which marks the record free.
  std::memset(r, 0, sizeof *r);
}

bool Linked(const FxEffectRecord* r) { return r->previous != nullptr; }

}  // namespace

FxEffectRecord* AdvFxRecords() { return g_fx.pool; }
FxEffectRecord* AdvFxFirst() { return g_fx.sentinel.next; }

FxEffectRecord* AdvFxRecordTake(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  for (FxEffectRecord* r = g_fx.sentinel.next; r;) {
    // Read before Free, which clears the record's links.
    FxEffectRecord* next = r->next;
    if (r->state == 2) {
      const uint32_t* holder = HolderOf(LayerAt(ctx, r->layer));
      // A stopping record is collected once its layer has no object or the platform reports state
      // 0; until then it stays in use.
      if (!holder || kuv.KuvSpriteGetFxEffectState(*holder) == 0) Free(ctx, r);
    }
    r = next;
  }
  // The record returned is still unlinked with state 0, so the caller must fill and link it before
  // the next take, or the same one is handed out again.
  for (FxEffectRecord& r : g_fx.pool)
    if (r.state == 0 && !Linked(&r)) return &r;
  return nullptr;
}

void AdvFxRecordRelease(GameContext* ctx, FxEffectRecord* r) {
  if (!r) return;
  if (const uint32_t* holder = HolderOf(LayerAt(ctx, r->layer))) Kuv().KuvReleaseFxEffect(holder, kFxAll);
  Free(ctx, r);
}

void AdvFxLayerRelease(GameContext* ctx, LayerRecord* layer) {
  if (!layer || !layer->fx) return;
  FxEffectRecord* r = RecordOf(layer->fx);
  // Forgotten before the checks, so an id that is out of range or names an unlinked record is
  // dropped too.
  layer->fx = 0;
  if (!r || !Linked(r)) return;
  if (const uint32_t* holder = HolderOf(layer)) Kuv().KuvReleaseFxEffect(holder, kFxAll);
  Free(ctx, r);
}

void AdvFxReset(GameContext*) {
  KuvApi& kuv = Kuv();
  // Only the parameter blocks are freed; the records sit in the pool, so following next afterwards
  // is valid. The assignment below then empties the pool and list and ends any wait.
  for (FxEffectRecord* r = g_fx.sentinel.next; r; r = r->next)
    if (r->block) kuv.KuvMemoryFree(r->block);
  g_fx = FxState{};
}

int AdvFxEffectCls(GameContext* ctx, int32_t layer) {
  if (!GraphLayerOk(layer)) return 0;
  AdvFxLayerRelease(ctx, &ctx->layers[layer]);
  CommandTrace("fx_effect_cls %d", layer);
  return 1;
}

int AdvFxRasterStop(GameContext* ctx, int32_t layer, int32_t time) {
  if (!GraphLayerOk(layer)) return 0;
  LayerRecord& l = ctx->layers[layer];
  if (FxEffectRecord* r = RecordOf(l.fx); r && Linked(r)) {
    // State 2 keeps the record linked while the platform runs the effect out over the given time;
    // AdvFxRecordTake frees it afterwards.
    r->state = 2;
    if (const uint32_t* holder = HolderOf(&l)) Kuv().KuvSetFxEffect(holder, 0, 2, uint32_t(time), nullptr);
  }
  CommandTrace("fx_raster_stop %d, %d", layer, time);
  return 1;
}

int AdvFxEffectWait(GameContext* ctx) {
  // The layer is popped only on the first pass. When the command is retried, waitFlag is set and
  // the layer comes from waitLayer, because the argument is already gone.
  if (!g_fx.waitFlag) {
    const int32_t layer = AdvArgPop(ctx);
    if (!GraphLayerOk(layer)) return 0;
    g_fx.waitFlag = 1;
    g_fx.waitLayer = layer;
    CommandTrace("fx_effect_wait %d", layer);
  }
  const uint32_t* holder = HolderOf(LayerAt(ctx, g_fx.waitLayer));
  // The wait ends when the object is gone, skipping is on, the effect is over or the retry is
  // refused. AdvScriptRetry stands last so that it is called only when there is still something to
  // wait for.
  if (holder && AdvSkipIs(ctx) == 0 && Kuv().KuvGetFxEffectState(holder, kFxAll) != 0 && AdvScriptRetry(ctx)) {
    ctx->cursor.stop = 1;
    return 1;
  }
  g_fx.waitFlag = 0;
  return 1;
}

int AdvFxStart(GameContext* ctx, int32_t kind, int32_t layer, int32_t a, int32_t b, int32_t c) {
  CommandTrace(kind == 0 ? "fx_raster_start %d, %d, %d, %d" : "fx_effect_radial_blur %d, %d, %d, %d", layer, a, b, c);
  if (!GraphLayerOk(layer)) return 0;
  LayerRecord& l = ctx->layers[layer];
  const uint32_t* holder = HolderOf(&l);
  // A layer without an object counts as success: nothing starts, and the script goes on.
  if (!holder) return 1;
  KuvApi& kuv = Kuv();
  // Twelve bytes hold the three parameters. Allocating before the old effect is released means a
  // failure here leaves that effect running.
  auto* block = static_cast<int32_t*>(kuv.KuvMemoryAlloc(12, 1));
  if (!block) return 0;
  block[0] = a;
  block[1] = b;
  block[2] = c;
  // A layer keeps one effect: the one it had goes first.
  AdvFxLayerRelease(ctx, &l);
  // Taken after the release above, so the record this layer just gave up can be used again.
  FxEffectRecord* r = AdvFxRecordTake(ctx);
  if (!r) {
    kuv.KuvMemoryFree(block);
    CommandTraceTo(0, "fx effect : all %d records in use (layer %d)", kFxRecordCount, layer);
    return 0;
  }
  r->layer = layer;
  r->kind = kind;
  r->state = 1;
  // The record owns the block from here on, and Free returns it.
  r->block = block;
  Link(r);
  l.fx = IdOf(r);
  if (kind == 0) {
    // The raster wants the time as an integer, then two fractions: a = 150 and b = 50 become 1.5
    // and 0.5.
    struct {
      uint32_t time;
      float a, b;
    } p{uint32_t(c), float(uint32_t(a)) / 100.0f, float(uint32_t(b)) / 100.0f};
    kuv.KuvSetFxEffect(holder, 0, 1, uint32_t(c), &p);
  } else {
    // The blur takes c first: a = 50, b = 25, c = 200 are passed as 2.0, 0.5, 0.25.
    const float p[3] = {float(uint32_t(c)) / 100.0f, float(uint32_t(a)) / 100.0f, float(uint32_t(b)) / 100.0f};
    kuv.KuvSetFxEffect(holder, 1, 1, 0, p);
  }
  return 1;
}

// ---------------------------------------------------------------------------

void AdvFxSave(GameContext*, host::ByteCursor& c) {
  for (FxEffectRecord* r = g_fx.sentinel.next; r; r = r->next) {
    uint32_t state = uint32_t(r->state);
    host::Field(c, state);
    // A stopping effect leaves just its state word, and Read skips it in the same way; the two
    // must agree on the layout word for word.
    if (r->state != 1) continue;
    uint32_t layer = uint32_t(r->layer), kind = uint32_t(r->kind);
    host::Field(c, layer);
    host::Field(c, kind);
    if (kind > 1) continue;
    int32_t block[3] = {};
    // A record without a block is written as three zeros, which keeps the entry's size fixed.
    if (r->block) std::memcpy(block, r->block, sizeof block);
    host::Field(c, block);
  }
  uint32_t end = kEndOfRecords;
  host::Field(c, end);
}

namespace {

// Reads the entries; with ctx each running one starts again through its
// command.
bool Read(GameContext* ctx, host::ByteCursor& c) {
  for (;;) {
    uint32_t state = 0;
    if (!host::Field(c, state)) return false;
    if (state == kEndOfRecords) return true;
    if (state != 1) continue;
    uint32_t layer = 0, kind = 0;
    if (!host::Field(c, layer) || !host::Field(c, kind)) return false;
    if (kind > 1) continue;
    int32_t block[3];
    if (!host::Field(c, block)) return false;
    // Without a context the entry has been read and bounds-checked but nothing starts, which is
    // how AdvFxCheck uses this.
    if (!ctx) continue;
    // Pushed in reverse, so the handler finds the layer on top, followed by block[0], block[1] and
    // block[2].
    AdvArgPush(ctx, block[2]);
    AdvArgPush(ctx, block[1]);
    AdvArgPush(ctx, block[0]);
    AdvArgPush(ctx, int32_t(layer));
    if (CommandHandler h = AdvCommandTable().Find(kind == 0 ? CMD_fx_raster_start : CMD_fx_effect_radial_blur)) h(ctx);
  }
}

}  // namespace

// Entries start as they are read, so data that breaks off midway leaves the earlier effects
// running; AdvFxCheck reports such data without starting any.
void AdvFxLoad(GameContext* ctx, host::ByteCursor& c) { Read(ctx, c); }
bool AdvFxCheck(const GameContext*, host::ByteCursor& c) { return Read(nullptr, c); }
