/*
 * Keeps the script's return entries and its stack of waiting script points. An entry is a heap
 * block whose address is the data of a node on the context's tagged list, where the list id tells
 * it from display requests. Push allocates the block, pop hands it to the caller to free, and
 * count and get only look. Script points need no allocation: they sit in a fixed array in the
 * cursor with a count beside it.
 */
#include "program/engine/vm/return_list.h"

#include "program/kuvapi/kuv_api.h"
#include "program/engine/run/scheduler_words.h"

int AdvDataEntryPush(GameContext* ctx, int32_t listId, uint32_t value, uint32_t type) {
  KuvApi& kuv = Kuv();
  auto* entry = static_cast<DataEntry*>(kuv.KuvMemoryAlloc(sizeof(DataEntry), 1));
  if (entry) {
    entry->value = value;
    entry->type = type;
    // The list owns the block only once the push succeeds. With no list, or a refused push, the
    // block is freed here and the failure is logged like a failed allocation.
    if (ctx->taggedList && kuv.KuvListPush(ctx->taggedList, reinterpret_cast<uintptr_t>(entry), listId)) return 1;
    kuv.KuvMemoryFree(entry);
  }
  kuv.KuvErrorLogPrintf("[%d]memory allocate error DataEntry", int32_t(ctx->cursor.pc));
  return 0;
}

DataEntry* AdvDataEntryPop(GameContext* ctx, int32_t listId) {
  if (!ctx->taggedList) return nullptr;
  return reinterpret_cast<DataEntry*>(Kuv().KuvListPop(ctx->taggedList, listId));
}

int AdvDataEntryCount(GameContext* ctx, int32_t listId) {
  return ctx->taggedList ? Kuv().KuvListGetDataCount(ctx->taggedList, listId) : 0;
}

const DataEntry* AdvDataEntryGet(GameContext* ctx, int32_t listId, unsigned n) {
  if (!ctx->taggedList) return nullptr;
  return reinterpret_cast<const DataEntry*>(Kuv().KuvListGetData(ctx->taggedList, listId, n));
}

namespace {
constexpr uint32_t kDisplayReleaseOpcode = 0x030005;
}

void AdvTaggedListFreeAll(GameContext* ctx) {
  if (!ctx->taggedList) return;
  KuvApi& kuv = Kuv();
  // Walk by the nodes, not by the data: a node whose data is 0 is still one.
  for (ListNode* first; (first = ctx->taggedList->next) != nullptr;) {
    // Copied before the pop, because the node may be gone after it.
    const int32_t id = first->id;
    auto* data = reinterpret_cast<uint32_t*>(kuv.KuvListPopFirst(ctx->taggedList));
    // A queued sprite release {0x030005, sprite} that is never applied
    // releases its sprite now, or it would stay on screen for ever.
    if (id == kListDisplayQueue && data && data[0] == kDisplayReleaseOpcode)
      kuv.KuvSpriteRelease(kuv.KuvRenderGetActive(), data[1]);
    kuv.KuvMemoryFree(data);
    if (ctx->taggedList->next == first) break;  // a list that does not unlink
  }
}

// Looks through the whole return list, not just its newest entry, because a gosub made inside the
// thread's routine puts its own entry in front of the thread's.
int AdvThreadIsRunning(GameContext* ctx) {
  int count = AdvDataEntryCount(ctx, kListReturn);
  for (int n = 0; n < count; ++n) {
    const DataEntry* e = AdvDataEntryGet(ctx, kListReturn, unsigned(n));
    if (e && e->type == kEntryThread) return 1;
  }
  return 0;
}

void AdvDumpRetStack(GameContext* ctx) {
  int count = AdvDataEntryCount(ctx, kListReturn);
  for (int n = 0; n < count; ++n) {
    const DataEntry* e = AdvDataEntryGet(ctx, kListReturn, unsigned(n));
    if (e) Kuv().KuvDebugPrintf(10, "", "ret stack %08x %d/%d", e->value, n, count);
  }
}

uint32_t AdvScriptPointPush(GameContext* ctx) {
  if (AdvFastForwardIs(ctx)) return 0;
  ScriptCursor& c = ctx->cursor;
  if (c.count >= uint32_t(kScriptPointCount)) {
    Kuv().KuvDebugPrintf(0, "", "[%d]script point push stack over", int32_t(c.pc));
    return uint32_t(-1);
  }
  // AdvScriptRun ends its step when the program counter equals the newest point, so the script
  // stays behind the waiting command until the point is popped or the counter moves.
  c.points[c.count++] = c.pc;
  return c.pc;
}

// A result of 0 does not tell an empty stack from fast-forwarding; only the empty stack leaves a
// trace.
uint32_t AdvScriptPointPop(GameContext* ctx) {
  if (AdvFastForwardIs(ctx)) return 0;
  ScriptCursor& c = ctx->cursor;
  if (c.count == 0) {
    Kuv().KuvDebugPrintf(0, "", "[%d]script point pop stack none", int32_t(c.pc));
    return 0;
  }
  // A count above the stack (only a damaged state holds one) pops the top slot.
  if (c.count > uint32_t(kScriptPointCount)) c.count = kScriptPointCount;
  // The count is one past the newest slot, so it drops first: a count of 3 reads slot 2 and leaves
  // 2.
  uint32_t point = c.points[--c.count];
  c.points[c.count] = 0;
  return point;
}
