/*
 * Checks layer numbers, finds objects by layer or id, resolves image operands and clears a layer
 * before it takes a new image. Both resolvers zero the GraphImage, fill its key and leave the rest
 * to GraphImageFind, which derives name, record and priority from that key. GraphFileNoSet later
 * stores the operand on the object, so the file can be named again.
 */
#include "program/graphics/commands/graph_command_helpers.h"

#include <cstring>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/operand.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"

bool GraphLayerOk(int32_t layer) {
  if (layer >= 0 && layer < kLayerCount) return true;
  CommandTraceTo(0, SJ("graph error : 範囲外の値を指定しています。no = %d").c_str(), layer);
  return false;
}

GraphicObject* GraphLayerObject(GameContext* ctx, int32_t layer) {
  if (layer < 0 || layer >= kLayerCount) return nullptr;
  return AdvLayerObject(&ctx->layers[layer]);
}

GraphicObject* GraphIdObject(uint32_t id) { return AdvGraphicGetObject(AdvGraphicIndex(id)); }

bool GraphSkipping(GameContext* ctx) { return AdvFastForwardIs(ctx); }

void GraphImageResolve(GameContext* ctx, uint32_t operand, int32_t priority, GraphImage* out) {
  std::memset(out, 0, sizeof *out);
  AdvGetFileName(ctx, out->key, operand, 1);
  GraphImageFind(out, priority);
}

void GraphImageResolveName(const char* name, int32_t priority, GraphImage* out) {
  std::memset(out, 0, sizeof *out);
  // The zeroed key supplies the terminator, since only the bytes before it are copied.
  std::memcpy(out->key, name, strnlen(name, sizeof out->key - 2));
  GraphImageFind(out, priority);
}

void GraphImageFind(GraphImage* out, int32_t priority) {
  out->priority = priority;
  if (AdvGraphicFindInfo(out->key, &out->record)) {
    std::memcpy(out->name, out->record.file, sizeof out->record.file);
    // The product is formed in 64 bits, so a large record offset cannot overflow an int32_t on the
    // way.
    out->priority = int32_t(int64_t(priority) + int64_t(kInfoPriorityStep) * out->record.priorityOffset);
  } else {
    std::memcpy(out->name, out->key, sizeof out->key);
  }
}

void GraphFileNoSet(GraphicObject* o, uint32_t operand, const char* key) {
  if (IsStringVarOperand(operand)) {
    std::memset(o->szFileName, 0, sizeof o->szFileName);
    std::memcpy(o->szFileName, key, strnlen(key, sizeof o->szFileName - 1));
  }
  o->lFileNo = operand;
}

void GraphLayerReplaceClear(GameContext* ctx, int32_t layer, bool childOps) {
  // There is no range check here, so callers run GraphLayerOk first.
  LayerRecord& r = ctx->layers[layer];
  if (r.transitionPending) {
    AdvGraphicRelease(AdvLayerObject(&r));
    AdvLayerAttach(&r, nullptr);
    if (childOps) AdvLayerChildOpsClear(&r);
    return;
  }
  AdvLayerClear(&r);
}

int GraphScreenWidth() {
  const int w = AdvStartupSettings().screenWidth;
  return w > 0 ? w : 1280;
}
int GraphScreenHeight() {
  const int h = AdvStartupSettings().screenHeight;
  return h > 0 ? h : 720;
}

int32_t* GraphTempMemory(GameContext* ctx, int64_t n, int count) {
  // With count 3, n = 4093 ends at 4096 and passes, while n = 4094 gives null.
  if (n < 0 || n + count > kTempMemorySize) return nullptr;
  return &ctx->vars.tempMemory[n];
}
