// Command group 0x07: timed, click and sync waits. A wait that runs by itself
// sets the stop flag and retries its call next frame; a click wait pushes its
// script point for the message window to pop. Fast-forward enters neither.
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/vm.h"

namespace {

// Tests a single bit, so this can be false while other skip flags are set.
bool HistorySkipIs(GameContext* ctx) { return (AdvSkipIs(ctx) & 0x20u) != 0; }

// The same call runs again each frame, and w.length tells the runs apart: 0 means a new wait whose
// arguments must be popped, anything else a wait in progress, which must not pop again.
int Wait(GameContext* ctx) {
  WaitState& w = ctx->wait;
  ctx->cursor.stop = 1;
  if (w.length != 0) {
    uint32_t elapsed = CommandNow() - w.start;
    if (w.skip && AdvSkipIs(ctx) != 0) {
      CommandTrace("wait: isAdvSkipIs %d, %d", w.length, w.skip);
      // With both values at 0 the test for the end below holds at once, even for a wait of -1.
      w.length = 0;
      elapsed = 0;
    }
    // Auto mode does not wait past a voice that the window already waits for.
    EngineHooks& hooks = AdvEngineHooks();
    if (AdvSchedulerPhase() == kPhaseMain && AdvClickLatchIs() && ctx->state.autoOn && hooks.sound.voiceWaitIs(ctx)) {
      w.length = 0;
      elapsed = 0;
    }
    // A length of -1 has no time limit; it would otherwise be compared as 4294967295. A wait of
    // 500 begun at 1000 is over from 1500 on. The unsigned difference stays right when the clock
    // wraps: from 0xFFFFFFF0 to 0x10 is 32.
    if (w.length != -1 && elapsed >= uint32_t(w.length)) {
      CommandTrace("wait: is over %d, %d", w.length, w.skip);
      w.start = 0;
      w.length = 0;
      return 1;  // the stop flag stays: the script goes on next frame
    }
    AdvScriptRetry(ctx);
    return 1;
  }
  // WaitClear ended a running wait, so this call uses up the mark and returns without popping or
  // starting anything.
  if (w.clear) {
    w.clear = 0;
    CommandTrace("wait is clear %d, %d", w.length, w.skip);
    return 1;
  }
  w.length = AdvArgPop(ctx);
  w.skip = AdvArgPop(ctx);
  // A thread may not wait here. The arguments are popped first and both fields zeroed, so that a
  // later call does not take the refused wait for a running one.
  if (AdvThreadIsRunning(ctx)) {
    Kuv().KuvDebugPrintf(0, "", "** error wait method from thread call %d, %d", w.length, w.skip);
    w.length = 0;
    w.skip = 0;
    return 1;
  }
  // 0 is the mark for no wait, so the shortest wait is 1.
  if (w.length == 0) w.length = 1;
  CommandTrace("wait %d, %d", w.length, w.skip);
  w.start = CommandNow();
  if (AdvFastForwardIs(ctx)) w.length = 0;
  AdvScriptRetry(ctx);
  return 1;
}

// Hands the wait to the message window and pushes the script point, leaving w.length at 0. The
// branch for a nonzero length therefore serves one left from elsewhere, such as a length put back
// by WaitTimePop.
int WaitClick(GameContext* ctx) {
  WaitState& w = ctx->wait;
  EngineHooks& hooks = AdvEngineHooks();
  ctx->cursor.stop = 1;
  if (HistorySkipIs(ctx)) hooks.action.uninitAll(ctx);
  bool advance = (AdvSkipIs(ctx) & 8u) != 0;
  bool clicked = advance && (hooks.text.clickThroughIs(ctx) || AdvClickLatchAutoIs());
  // Must come after clicked is worked out, or the click that is being asked about would be lost.
  AdvClickLatchClear();
  if (w.length != 0) {
    // Any skip flag makes the elapsed time equal to the length, which ends the wait in this frame.
    uint32_t elapsed = AdvSkipIs(ctx) != 0 ? uint32_t(w.length) : CommandNow() - w.start;
    if (elapsed >= uint32_t(w.length)) {
      w.start = 0;
      w.length = 0;
      return 1;
    }
    AdvScriptRetry(ctx);
    return 1;
  }
  if (w.clear) {
    w.clear = 0;
    return 1;
  }
  int32_t length = AdvArgPop(ctx);
  CommandTrace("wait_click %d", length);
  if (length == -1) {
    // No time-out: the script waits only on its pushed point.
    uint32_t flags = hooks.text.flags(ctx);
    if (flags != 0) {
      hooks.text.flagsSet(ctx, flags & ~0x20000u);
      // With window flags already set and no click, only bit 0x20000 is removed and the point
      // pushed; the window's wait is not begun anew.
      if (!clicked) {
        AdvScriptPointPush(ctx);
        return 1;
      }
    }
    if (clicked) {
      // The click has already come, so the window gets flags 0x10 and a wait of length 0 instead
      // of a new waitBegin.
      hooks.text.flagsSet(ctx, 0x10);
      hooks.text.waitSet(ctx, CommandNow(), 0);
    } else {
      hooks.text.waitBegin(ctx);
    }
    w.start = 0;
    w.length = 0;
    AdvScriptPointPush(ctx);
    return 1;
  }
  if (length == 0) length = 1;
  hooks.text.waitBegin(ctx);
  AdvScriptPointPush(ctx);
  // The time-out is added after waitBegin and joined to the flags by OR, so the flags the window
  // holds by then are kept.
  hooks.text.flagsSet(ctx, hooks.text.flags(ctx) | 0x4u);
  hooks.text.waitSet(ctx, CommandNow(), length);
  w.start = 0;
  w.length = 0;
  return 1;
}

// Unlike WaitClick this pushes no script point: it keeps its own length and retries each frame, as
// Wait does.
int WaitClickNoAnim(GameContext* ctx) {
  WaitState& w = ctx->wait;
  EngineHooks& hooks = AdvEngineHooks();
  ctx->cursor.stop = 1;
  if (HistorySkipIs(ctx)) hooks.action.uninitAll(ctx);
  AdvClickLatchClear(false);
  if (w.length != 0) {
    uint32_t elapsed = CommandNow() - w.start;
    bool over = AdvSkipIs(ctx) != 0 || hooks.text.skipWaitIs(ctx);
    // A length of -1 ignores the clock. Besides a skip, it ends in auto mode as soon as
    // bgvPlayingIs is false.
    if (w.length == -1)
      over = over || (ctx->state.autoOn && !hooks.sound.bgvPlayingIs(ctx));
    else
      over = over || elapsed >= uint32_t(w.length);
    if (over) {
      w.start = 0;
      w.length = 0;
      return 1;
    }
    AdvScriptRetry(ctx);
    return 1;
  }
  if (w.clear) {
    w.clear = 0;
    return 1;
  }
  w.length = AdvArgPop(ctx);
  if (w.length == 0) w.length = 1;
  CommandTrace("wait_click_no_anim %d", w.length);
  w.start = CommandNow();
  if (AdvFastForwardIs(ctx)) w.length = 0;
  AdvScriptRetry(ctx);
  return 1;
}

int WaitSyncBegin(GameContext* ctx) {
  ctx->wait.syncStart = CommandNow();
  ctx->wait.syncLength = 0;
  CommandTrace("wait_sync_begin");
  return 1;
}

// Measures from syncStart and not from its own call, so work done in between counts. After a begin
// at 1000 and 300 of work, a wait_sync of 500 lasts 200 more, until 1500. The start stays put, so
// a following wait_sync of 800 ends at 1800.
int WaitSync(GameContext* ctx) {
  WaitState& w = ctx->wait;
  if (w.syncLength != 0) {
    uint32_t elapsed = CommandNow() - w.syncStart;
    if (elapsed >= uint32_t(w.syncLength)) {
      w.syncLength = 0;
      CommandTrace("wait_sync_release %d", int32_t(elapsed));
    }
  } else {
    w.syncLength = AdvArgPop(ctx);
    if (AdvFastForwardIs(ctx)) {
      w.syncLength = 0;
      CommandTrace("wait_sync skip");
    } else {
      CommandTrace("wait_sync %d", w.syncLength);
    }
  }
  // The stop flag is set only while the wait runs. On release, or for a length of 0, the script
  // goes on in the same frame.
  if (w.syncLength != 0) {
    AdvScriptRetry(ctx);
    ctx->cursor.stop = 1;
  }
  return 1;
}

int WaitSyncEnd(GameContext* ctx) {
  ctx->wait.syncStart = 0;
  ctx->wait.syncLength = 0;
  CommandTrace("wait_sync_end");
  return 1;
}

// Stops without a retry, so the script goes on after this command and not with it.
int WaitYield(GameContext* ctx) {
  ctx->cursor.stop = 1;
  return 1;
}

int WaitClear(GameContext* ctx) {
  WaitState& w = ctx->wait;
  // Read before the length is zeroed. The mark is set only if a wait was running; a sync wait
  // alone does not set it.
  w.clear = w.length != 0;
  w.length = 0;
  w.syncLength = 0;
  w.syncStart = 0;
  w.pushedMarker = 0;
  ScriptCursor& c = ctx->cursor;
  // The pushed script points go as well, so a click wait has no point left to return to.
  for (uint32_t& p : c.points) p = 0;
  c.count = 0;
  CommandTrace("wait_clear");
  return 1;
}

int WaitSyncGetTime(GameContext* ctx) {
  int32_t elapsed = int32_t(CommandNow() - ctx->wait.syncStart);
  AdvSetResult(ctx, elapsed);
  CommandTrace("[%d] wait_sync_get_time", elapsed);
  return 1;
}

// Holds one wait only: a second push overwrites the first. The length is zeroed so that waits run
// before the pop start afresh.
int WaitTimePush(GameContext* ctx) {
  WaitState& w = ctx->wait;
  w.pushedMarker = w.length;
  w.pushedStart = w.start;
  w.pushedLength = w.length;
  w.length = 0;
  w.clear = 0;
  CommandTrace("wait_time_push");
  return 1;
}

// The start comes back unchanged, so the time between push and pop counts. A wait of 500 begun at
// 1000 and popped at 1600 is over at its next check.
int WaitTimePop(GameContext* ctx) {
  WaitState& w = ctx->wait;
  w.start = w.pushedStart;
  w.length = w.pushedLength;
  w.pushedMarker = 0;
  CommandTrace("wait_time_pop");
  return 1;
}

// The full length of the wait, not the time left; 0 when none is running.
int WaitGetTime(GameContext* ctx) {
  AdvSetResult(ctx, ctx->wait.length);
  CommandTrace("[%d] wait_get_time", ctx->wait.length);
  return 1;
}

int WaitIsClear(GameContext* ctx) {
  AdvSetResult(ctx, ctx->wait.clear);
  CommandTrace("[%d] wait_is_clear", ctx->wait.clear);
  return 1;
}

}  // namespace

void RegisterWaitCommands(CommandTable& table) {
  table.Set(CMD_wait, Wait);
  table.Set(CMD_wait_click, WaitClick);
  table.Set(CMD_wait_sync_begin, WaitSyncBegin);
  table.Set(CMD_wait_sync, WaitSync);
  table.Set(CMD_wait_sync_end, WaitSyncEnd);
  table.Set(CMD_wait_yield, WaitYield);
  table.Set(CMD_wait_clear, WaitClear);
  table.Set(CMD_wait_click_no_anim, WaitClickNoAnim);
  table.Set(CMD_wait_sync_get_time, WaitSyncGetTime);
  table.Set(CMD_wait_time_push, WaitTimePush);
  table.Set(CMD_wait_time_pop, WaitTimePop);
  table.Set(CMD_wait_get_time, WaitGetTime);
  table.Set(CMD_wait_is_clear, WaitIsClear);
}
