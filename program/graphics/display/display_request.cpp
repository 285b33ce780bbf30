/*
 * Copies an opcode and three words into a newly allocated block and appends it to the context's
 * tagged list; from then on the list owns the block, and the queue's flush frees it.
 */
#include "program/graphics/display/display_request.h"

#include "host/sjis.h"
#include "program/kuvapi/kuv_api.h"

int AdvDisplayRequestPush(GameContext* ctx, uint32_t opcode, uint32_t a, uint32_t b, uint32_t c) {
  if (!ctx || !ctx->taggedList) return 0;
  KuvApi& kuv = Kuv();
  auto* r = static_cast<DisplayRequest*>(kuv.KuvMemoryAlloc(sizeof(DisplayRequest), 1));
  if (!r) {
    kuv.KuvErrorLogPrintf(SJ("メモリ不足発生 : code[0x%08X]").c_str(), opcode);
    return 0;
  }
  *r = DisplayRequest{opcode, {a, b, c}};
  if (!kuv.KuvListPushLast(ctx->taggedList, reinterpret_cast<uintptr_t>(r), kListDisplayQueue)) {
    // The list didn't take the block, so it still belongs to this function.
    kuv.KuvMemoryFree(r);
    return 0;
  }
  return 1;
}
