#include "program/graphics/action/action_state.h"

#include <cstring>

#include "program/kuvapi/kuv_api.h"

namespace {

// One state per line of the 16 lists and of the pushed copy, the copy itself,
// and room to spare.
constexpr uint32_t kSlots = 2048;
constexpr uint32_t kIndexBits = 12;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
static_assert(kSlots <= kIndexMask);

struct Slot {
  void* block;
  uint32_t generation;  // 20 bits, never 0 in an id
};
Slot g_slots[kSlots];
// Free slots as a stack; slots never used lie above g_used.
uint32_t g_free[kSlots];
uint32_t g_freeCount = 0;
uint32_t g_used = 0;
int g_live = 0;

Slot* SlotOf(uint32_t id) {
  const uint32_t index = id & kIndexMask;
  if (id == 0 || id == kActionMarker || index == 0 || index > kSlots) return nullptr;
  Slot& s = g_slots[index - 1];
  return s.block && s.generation == id >> kIndexBits ? &s : nullptr;
}

}  // namespace

uint32_t AdvActionStateNew(size_t bytes) {
  if (g_freeCount == 0 && g_used == kSlots) return 0;
  void* block = Kuv().KuvMemoryAlloc(int(bytes), 0);
  if (!block) return 0;
  std::memset(block, 0, bytes);
  const uint32_t i = g_freeCount ? g_free[--g_freeCount] : g_used++;
  Slot& s = g_slots[i];
  s.block = block;
  s.generation = (s.generation + 1) & 0xFFFFFu;
  if (s.generation == 0) s.generation = 1;
  ++g_live;
  return s.generation << kIndexBits | (i + 1);
}

void* AdvActionStateGet(uint32_t id) {
  Slot* s = SlotOf(id);
  return s ? s->block : nullptr;
}

void AdvActionStateFree(uint32_t id) {
  Slot* s = SlotOf(id);
  if (!s) return;
  Kuv().KuvMemoryFree(s->block);
  s->block = nullptr;
  g_free[g_freeCount++] = uint32_t(s - g_slots);
  --g_live;
}

int AdvActionStateCount() { return g_live; }
