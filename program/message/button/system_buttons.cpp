/*
 * Binds input events to script labels. Each frame AdvSystemButtonUpdate walks the entries from 0
 * up, and the first one that is set, enabled and reported by AdvSystemButtonEventIs jumps to its
 * label with a return entry. Lower entries therefore win. The walk is skipped while the input lock
 * shared with the button groups runs.
 */
#include "program/message/button/system_buttons.h"

#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/window/text_window_access.h"

namespace {

constexpr uint32_t kCursorKeys = 0x780;  // Up, Down, Left, Right
constexpr int32_t kSystemLockMs = 50;
constexpr int kFirstAlways = 21;

// The key bits that fire entry i (0 for the wheel and "always" entries).
uint32_t EventBits(int entry) {
  if (entry == 0) return 1u << 24;
  if (entry == 3) return 1u << 23 | 1u << 30;
  // Entry 4 gives bit 11 and entry 15 bit 22; entries 17 to 20 below give bits 7 to 10, the
  // kCursorKeys bits.
  if (entry >= 4 && entry <= 15) return 1u << (entry + 7);
  if (entry == 16) return 1u;
  if (entry >= 17 && entry <= 20) return 1u << (entry - 10);
  return 0;
}

}  // namespace

bool AdvSystemButtonEventIs(const GameContext* ctx, int entry) {
  if (entry >= kFirstAlways) return true;
  KuvApi& kuv = Kuv();
  if (entry == 1 || entry == 2) {
    const int16_t wheel = int16_t(kuv.KuvInputGetWheel());
    return entry == 1 ? wheel < 0 : wheel > 0;
  }
  const SystemButtonEntry& e = ctx->systemButtons.entries[entry];
  const bool released = ctx->buttons.keyReleaseMode && (entry == 0 || entry == 3);
  // A held key counts only if its bit is in the entry's repeatMask.
  const uint32_t keys = (released ? kuv.KuvInputGetKeyPull() : kuv.KuvInputGetKeyPush()) |
                        (kuv.KuvInputGetKeyOnEx() & e.repeatMask);
  return (keys & EventBits(entry)) != 0;
}

int AdvSystemButtonUpdate(GameContext* ctx) {
  if (ctx->buttons.lockLength != 0) return 0;
  KuvApi& kuv = Kuv();
  if (kuv.KuvInputGetKeyOn() & ~kCursorKeys) return 0;
  for (int i = 0; i < kSystemButtonCount; ++i) {
    const SystemButtonEntry& e = ctx->systemButtons.entries[i];
    if (!e.set || !e.enabled || !AdvSystemButtonEventIs(ctx, i)) continue;
    // A match without a label ends the walk, so later entries get no turn.
    if (e.label == 0) return 0;
    kuv.KuvDebugPrintf(10, "", "system btn[%d][%d] ret / %d", i, int32_t(e.label), int32_t(ctx->cursor.pc));
    AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryButton);
    AdvScriptJump(ctx, e.label);
    if (!AdvSkipIs(ctx)) AdvButtonInputLock(ctx, kSystemLockMs);
    AdvTextAdvanceRequestSet(ctx, false);
    return 1;
  }
  return 0;
}
