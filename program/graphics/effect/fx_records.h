// Layer fx: a timed shader effect of the platform on one layer's sprite (a
// raster wave or a radial blur). A pool of 8 records, those in use linked
// newest first; a layer names its record by id (index + 1) in its fx word.
// The holder the platform's fx calls take is the layer object's sprite word.
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

constexpr int kFxRecordCount = 8;

struct FxEffectRecord {
  int32_t layer;
  int32_t state;  // 0 free, 1 running, 2 stopping
  int32_t kind;   // 0 raster, 1 radial blur
  int32_t* block; // the three parameters as given (KuvMemoryAlloc)
  FxEffectRecord* next;
  FxEffectRecord* previous;
};

// After retiring the stopping records the platform reports done (their
// layers forget them), the first free record; null when all 8 are in use.
FxEffectRecord* AdvFxRecordTake(GameContext* ctx);
// Ends the platform's effect on the record's layer, frees the parameters,
// unlinks and zeroes the record.
void AdvFxRecordRelease(GameContext* ctx, FxEffectRecord* record);
// The release of a layer's record (the layer clear and release call it).
void AdvFxLayerRelease(GameContext* ctx, LayerRecord* layer);
// Frees every linked record's parameters and zeroes the fx state.
void AdvFxReset(GameContext* ctx);

// The commands of group 0x13, on their popped arguments.
int AdvFxEffectCls(GameContext* ctx, int32_t layer);
int AdvFxRasterStop(GameContext* ctx, int32_t layer, int32_t time);
int AdvFxEffectWait(GameContext* ctx);
int AdvFxStart(GameContext* ctx, int32_t kind, int32_t layer, int32_t a, int32_t b, int32_t c);

// The pool's records and the head of the list in use (tests, save).
FxEffectRecord* AdvFxRecords();
FxEffectRecord* AdvFxFirst();

// Block 16: for each linked record from the head its state, and for a
// running one its layer, kind and the 12 parameter bytes; then 0xFFFFFFFF.
void AdvFxSave(GameContext* ctx, host::ByteCursor& c);
void AdvFxLoad(GameContext* ctx, host::ByteCursor& c);
bool AdvFxCheck(const GameContext* ctx, host::ByteCursor& c);
