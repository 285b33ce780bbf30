// What the group-0x03 command files share: the layer check, objects by
// layer or id, image names through graphic.dat and the layer clear that
// comes before a new image.
#pragma once
#include <cstdint>
#include <string>

#include "program/engine/state/game_state.h"
#include "program/graphics/data/graphic_data_format.h"

struct GraphicObject;

constexpr uint32_t kNoImage = 0x0FFFFFFF;

// The platform option of each filter index of set_filter; the layer's flag
// word keeps bit 1 << index of the filters applied.
constexpr int kFilterCount = 14;
inline constexpr int32_t kFilterOptions[kFilterCount] = {0,     1,     2,     3,     4,     0x105, 0x205,
                                                         0x305, 0x405, 0x505, 0x605, 0x705, 0x805, int32_t(0xFFFFFFFF)};

// true for 0-127; else "graph error : 範囲外の値を指定しています。no = %d"
// (window 0) and the command returns 0.
bool GraphLayerOk(int32_t layer);
// The layer's object after the check; null when empty or out of range.
GraphicObject* GraphLayerObject(GameContext* ctx, int32_t layer);
// The pool object of an id (layers 0-127 by their number); null with the
// trace "fail original image no : 0x%08X" for an invalid one.
GraphicObject* GraphIdObject(uint32_t id);
// Whether the pixels of sprites are left alone (fast-forward).
bool GraphSkipping(GameContext* ctx);

// An image operand through graphic.dat: name (the key, or the record's file
// when found), the record (all zero when not found) and the priority with
// the record's offset added.
struct GraphImage {
  char key[33];
  char name[33];
  GraphicInfo record;
  int32_t priority;
};
void GraphImageResolve(GameContext* ctx, uint32_t operand, int32_t priority, GraphImage* out);
// The same for a name the caller holds (at most 31 bytes are taken).
void GraphImageResolveName(const char* name, int32_t priority, GraphImage* out);
// The graphic.dat step of both, on out's key.
void GraphImageFind(GraphImage* out, int32_t priority);
// lFileNo and, for a string-variable operand, the name held in szFileName.
void GraphFileNoSet(GraphicObject* object, uint32_t operand, const char* key);

// The clear before a new image: with a kept transition source only the old
// object goes at once (and, with childOps, the recorded child operations);
// else the deferred clear.
void GraphLayerReplaceClear(GameContext* ctx, int32_t layer, bool childOps);

// The virtual screen.
int GraphScreenWidth();
int GraphScreenHeight();

// TempMemory[n .. n + count - 1] when it lies inside the 4096 words, else null.
int32_t* GraphTempMemory(GameContext* ctx, int64_t n, int count);
