/*
 * Connects platform gestures to script labels. The installed callback stores each record and may
 * redirect the script to a label as a subroutine call; AdvGestureInfo later answers from that
 * stored record.
 */
#include "program/engine/system/gesture.h"

#include <cstring>

#include "program/engine/state/script_load.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"

// The record is copied as raw bytes both ways, so its size must match the state's storage.
static_assert(sizeof(KuvGestureRecord) == sizeof(GestureState::lastGesture));
static_assert(offsetof(KuvGestureRecord, argument) == 32 && offsetof(KuvGestureRecord, extraSize) == 40);

namespace {

enum : uint32_t { kZoom = 3, kPan = 4, kRotate = 5, kTwoFingerTap = 6, kPressAndTap = 7 };

void Callback(const KuvGestureRecord* record, void* user) {
  AdvGestureCallback(static_cast<GameContext*>(user), record);
}

KuvGestureRecord Last(const GameContext* ctx) {
  KuvGestureRecord r;
  std::memcpy(&r, ctx->gesture.lastGesture, sizeof r);
  return r;
}

}  // namespace

void AdvGestureCallback(GameContext* ctx, const KuvGestureRecord* record) {
  if (!ctx || !record) return;
  // Stored before the id and label checks, so the query also sees gestures that cause no jump.
  std::memcpy(ctx->gesture.lastGesture, record, sizeof(KuvGestureRecord));
  if (!AdvGestureIdOk(int32_t(record->id))) return;
  int32_t label = ctx->gesture.words[record->id + 1];
  uint32_t offset = 0;
  if (!label || !AdvLabelGet(ctx, label, &offset)) return;
  // The return entry takes the current pc, so it must be pushed before the jump moves it.
  if (!AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryGosub)) return;
  AdvScriptJump(ctx, offset);
}

void AdvGestureCallbackInstall(GameContext* ctx) { Kuv().KuvSetGestureCallback(Callback, ctx); }

int32_t AdvGestureInfo(GameContext* ctx, int32_t selector) {
  const KuvGestureRecord g = Last(ctx);
  KuvRect desk{};
  Kuv().KuvGetDesktopRect(&desk);
  const int32_t a = int32_t(uint32_t(g.argument));
  switch (selector) {
    case 0: return g.id == kZoom || g.id == kPan || g.id == kTwoFingerTap ? a - desk.left : a;
    case 1: return g.id == kPressAndTap ? int16_t(a & 0xFFFF) - desk.left : g.x;
    // The packed halves are signed: an argument of 0x0064FFF6 gives x -10 and y 100 before the
    // desktop origin is subtracted.
    case 2: return g.id == kPressAndTap ? int16_t(uint32_t(a) >> 16) - desk.top : g.y;
    case 3: return int32_t(g.sequence);
    case 4: return int32_t(g.instance);
    default: return 0;
  }
}
