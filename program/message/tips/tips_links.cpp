/*
 * Runs the script hooks of link words and answers queries about recorded links. A hook works like
 * a script subroutine call: the program counter goes onto the return list, then execution moves to
 * the hook's label. The page hook sets pageHookMark, which bars it from running again, and the
 * leave hook clears the mark.
 */
#include "program/message/tips/tips_links.h"

#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"

namespace {

// Pushes the program counter as a plain return and jumps to the label.
bool CallLabel(GameContext* ctx, uint32_t label) {
  // The push comes first because the jump replaces the program counter; if it fails there is no
  // jump, and the caller leaves its mark unchanged.
  if (!AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryGosub)) return false;
  return AdvScriptJump(ctx, label);
}

// The end sizes grow by the edge that the font effect draws around glyphs.
int32_t EffectAdjusted(int32_t value, int32_t effect) {
  // A size of 24 gives 24, 26, 26 and 28 for effects 0 to 3; an unknown effect gives 0, not the
  // plain size.
  switch (effect) {
    case 0:
      return value;
    case 1:
    case 2:
      return value + 2;
    case 3:
      return value + 4;
    default:
      return 0;
  }
}

}  // namespace

void AdvTipsPageCall(GameContext* ctx) {
  TipsState& t = ctx->tips;
  if (t.pageHookMark || !t.hasLinkWords || !t.pageLabel) return;
  if (CallLabel(ctx, t.pageLabel)) t.pageHookMark = 1;
}

void AdvTipsLeaveCall(GameContext* ctx) {
  TipsState& t = ctx->tips;
  if (!t.linksPending || !t.leaveLabel) return;
  if (CallLabel(ctx, t.leaveLabel)) t.pageHookMark = 0;
}

int32_t AdvTipsParam(const GameContext* ctx, int32_t index, int32_t parameter, int32_t effect) {
  // The unsigned cast turns a negative index into a huge one, so one comparison rejects both ends.
  if (uint32_t(index) >= uint32_t(kTipLinkCount)) return 0;
  const TipLink& l = ctx->tips.links[index];
  const TextWindow& w = ctx->textWindow;
  switch (parameter) {
    case 0: return l.number;
    case 1: return l.first.left;
    case 2: return l.first.top;
    case 3: return l.first.right;
    case 4: return l.first.bottom;
    case 5: return l.second.left;
    case 6: return l.second.top;
    case 7: return l.second.right;
    case 8: return l.second.bottom;
    case 9: return l.split ? 1 : 0;
    case 10: return EffectAdjusted(l.endFontSize, effect);
    case 11: return EffectAdjusted(l.endLineHeight, effect);
    case 12: return w.fontSize;
    case 13: return w.x;
    case 14: return w.y;
    case 15: return w.nameX;
    case 16: return w.nameY;
    case 17: return w.rubySize;
    case 18: return l.fontType;
    case 19: return l.fontSize;
    case 20: return l.fontEffect;
    default: return 0;
  }
}
