/*
 * Takes a shown page through its reveal, its wait and its end. AdvTextWaitUpdate chooses the step
 * by the bits of the window's mode word, which the page commands set and which becomes 0 when the
 * page is over. The reveal duration and start time serve twice: first for the reveal and then,
 * once AdvTextWaitBegin has rewritten them, as the automatic wait. Finish ends the page and pops
 * its script point so that the script runs on.
 */
#include "program/message/page/page_wait.h"

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/return_list.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/button/button_state.h"
#include "program/message/reveal/text_reveal.h"
#include "program/message/tips/tips_links.h"
#include "program/message/voice/bgv.h"
#include "program/message/voice/voice_slots.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_objects.h"

namespace {

constexpr uint32_t kPrimaryButton = 0x00800000u;
constexpr uint32_t kSkipBit = 0x01, kRequestBit = 0x02, kCtrlBit = 0x04, kAdvanceBit = 0x08;
constexpr int kSkipIcon = 1;

int32_t SysWord(GameContext* ctx, int word) { return AdvGameStateOf(ctx)->system.words[word]; }
uint32_t Now() { return Kuv().KuvtimeGetTime(); }

// An index outside 0 to 2 falls back to icon 0, which keeps the array access in range.
int IconIndex(const TextWindow& w) { return w.iconIndex >= 0 && w.iconIndex <= 2 ? w.iconIndex : 0; }

void IconShow(const TextWindow& w, bool on) {
  if (KuvHandle s = AdvTextSpriteOf(w.waitIcons[IconIndex(w)].object)) Kuv().KuvSpriteViewCtrl(s, on ? 1 : 0);
}

// The primary button went down (or up, in key-release mode) over an entry of
// a button group in use: that click belongs to the button.
bool ClickOnButton(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  const uint32_t keys = ctx->buttons.keyReleaseMode ? kuv.KuvInputGetKeyPull() : kuv.KuvInputGetKeyPush();
  if (!(keys & kPrimaryButton)) return false;
  const int x = kuv.KuvInputGetMouseX(), y = kuv.KuvInputGetMouseY();
  for (const ButtonGroup& g : ctx->buttons.groups)
    if (g.used && g.buttonSet && kuv.KuvButtonHitTest(g.buttonSet, x, y)) return true;
  return false;
}

// Step 8: the page is over and the script runs on.
int Finish(GameContext* ctx, bool clearLimit) {
  TextWindow& w = ctx->textWindow;
  if (clearLimit) {
    w.waitLimit = 0;
    w.waitLimitStart = 0;
  }
  // AdvTextPageEnd decides about the voice by the mode word and then clears it, so the word must
  // still be whole here.
  AdvTextPageEnd(ctx);
  AdvClickLatchClear(false);
  AdvScriptPointPop(ctx);
  AdvEngineHooks().action.uninitAll(ctx);
  AdvTipsLeaveCall(ctx);
  Kuv().KuvDebugPrintf(10, "", "*action_clear_reserve()");
  return 1;
}

}  // namespace

void AdvTextUnclickedMarksSet(bool on) {
  ClickLatch& l = AdvClickLatch();
  l.autoAdvance[0] = l.autoAdvance[1] = on ? 1 : 0;
}

void AdvTextSetDuration(GameContext* ctx, int32_t h) {
  TextWindow& w = ctx->textWindow;
  if (h > 0) {
    w.revealDuration = h;
  } else if (h == 0) {
    // A window built with font size 0 has no glyph width: shown at once.
    w.revealDuration = w.fontSize > 0 ? w.textWidth / w.fontSize * SysWord(ctx, kSysTextSpeed) : 0;
  } else {
    // The flag is added to the mode word, so callers have to write that word first.
    w.modeWord |= kPageAtOnce;
    w.revealDuration = h;
  }
  w.revealStart = Now();
}

void AdvTextWaitBegin(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  KuvApi& kuv = Kuv();
  if (AdvSkipIs(ctx) & kAdvanceBit) {
    if (uint32_t a = w.waitIcons[IconIndex(w)].animation) kuv.KuvAnimationReset(a);
  }
  IconShow(w, true);
  // The lower 16 bits are replaced by the waiting state; flags in the upper half survive.
  w.modeWord = (w.modeWord & 0xFFFF0000u) | kPageWaiting;
  w.advanceRequest = 0;
  // The reveal duration becomes the auto wait.
  const int32_t step = w.fontSize + AdvTextSettings().letterSpacing;
  // A width of 480 with a step of 24 and an automatic speed of 50 gives 1000 plus the base. A
  // negative letter spacing can bring the step to 0 or less, and then only the base counts.
  w.revealDuration = step > 0 ? w.textWidth / step * SysWord(ctx, kSysAutoSpeed) + kAutoWaitBase : kAutoWaitBase;
  w.revealStart = Now();
}

int AdvTextAutoReady(GameContext* ctx, int current) {
  const TextWindow& w = ctx->textWindow;
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32.
  // Widening to 64 bits lets a negative duration count as over at once.
  const bool over = int64_t(Now() - w.revealStart) >= int64_t(w.revealDuration);
  // While a voice plays, the elapsed time alone isn't enough unless the voice is muted. When
  // nothing decides, the caller's own value comes back.
  if (!AdvVoicePlayingIs(ctx)) return over ? 1 : current;
  if (AdvVoiceMutedIs(ctx) && over) return 1;
  if (AdvSchedulerPhase() == kPhaseMain && AdvClickLatchIs() && (AdvSkipIs(ctx) & kAdvanceBit)) return 1;
  return current;
}

void AdvTextPageEnd(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  if (!(w.modeWord & (kPageNoWait | kPageNoClick)) && ctx->sound.voiceCut) {
    AdvVoiceCallEnd(ctx);
    AdvVoiceSlotsRelease(ctx);
    AdvBgvAutoPause(ctx, nullptr);
  }
  if (w.iconIndex != kSkipIcon) IconShow(w, false);
  AdvVoiceCallEnd(ctx);
  w.modeWord = 0;
}

// Ends the wait without touching the voice, the click latch or the script point, unlike Finish.
void AdvTextEndWait(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  if (w.iconIndex != kSkipIcon) IconShow(w, false);
  w.modeWord = 0;
}

void AdvTextWaitSet(GameContext* ctx, uint32_t start, int32_t length) {
  ctx->textWindow.waitLimitStart = start;
  ctx->textWindow.waitLimit = length;
}

int AdvTextWaitUpdate(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  if (w.modeWord == 0 || !w.visible) return 0;
  uint32_t s = AdvSkipIs(ctx);
  if ((s & kAdvanceBit) && ClickOnButton(ctx)) s &= ~kAdvanceBit;
  AdvVoiceCallEnd(ctx);
  // Skip passes read pages only, unless Ctrl forces it.
  if ((s & kSkipBit) && !(s & kCtrlBit) && !SysWord(ctx, kSysSkipUnread) && !w.pageRead) s &= ~kSkipBit;
  if (w.advanceRequest) s |= kRequestBit;
  const uint32_t mode = w.modeWord;
  const bool autoOn = ctx->state.autoOn != 0;

  if (mode & kPageEndNow) {
    if (!(mode & (kPageNoWait | kPageNoClick))) AdvTipsPageCall(ctx);
    return Finish(ctx, true);
  }
  if (mode & kPageRevealing) {
    // An at-once page completes whatever the input, a no-wait page ignores input, and any other
    // page completes on any bit left in s.
    const uint32_t complete = (mode & kPageAtOnce) ? (s | 1u) : (mode & kPageNoWait) ? 0u : s;
    if (AdvTextRevealStep(ctx, complete != 0)) {
      if (mode & kPageEndRevealed) return Finish(ctx, true);
      if (mode & kPageNoWait) {
        AdvTextPageEnd(ctx);
        if (!(AdvSkipIs(ctx) & kAdvanceBit)) AdvTextUnclickedMarksSet(true);
      } else if (mode & kPageNoClick) {
        // Finish isn't used here: the script point is popped, but the click latch and the running
        // actions are left alone.
        AdvTextPageEnd(ctx);
        AdvScriptPointPop(ctx);
      } else {
        AdvTextWaitBegin(ctx);
        if (AdvTextSettings().clickThrough && (AdvSkipIs(ctx) & kAdvanceBit)) {
          AdvTipsPageCall(ctx);
          return Finish(ctx, true);
        }
      }
    }
    // The word is read afresh because the step above may have changed it. A no-wait page still
    // being revealed leaves here; one that has just ended has 0 and goes on.
    if (w.modeWord & kPageNoWait) return 0;
    AdvTipsPageCall(ctx);
    return 1;
  }
  if (mode & kPageTimedWait) {
    AdvTipsPageCall(ctx);
    if ((autoOn && AdvTextAutoReady(ctx, 0)) || (!autoOn && s)) return Finish(ctx, true);
    if (!AdvTextAutoReady(ctx, 0)) return 0;
    if (w.waitLimit) {
      // Skip input counts as the whole limit, so the test passes. Without it, a limit of 500
      // started at 1000 still holds at 1300, with 300 elapsed.
      const uint32_t elapsed = AdvSkipIs(ctx) ? uint32_t(w.waitLimit) : Now() - w.waitLimitStart;
      if (elapsed < uint32_t(w.waitLimit)) return 0;
    }
    return Finish(ctx, true);
  }
  if (mode & kPageWaiting) {
    AdvTipsPageCall(ctx);
    // The input bits go in as the current value, so a click still ends the page before the
    // automatic wait is over.
    if (autoOn) s = uint32_t(AdvTextAutoReady(ctx, int(s)));
    if (!s) return 0;
    return Finish(ctx, false);
  }
  return 0;
}
