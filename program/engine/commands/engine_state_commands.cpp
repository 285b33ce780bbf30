// Group 0x12, engine state: the background run, the last-process label, skip
// points and the begin-skip section, clocks and sleeping, start-up flags and
// the favourite memory.
#include <atomic>

#include "host/clock.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/state/engine_state.h"
#include "program/kuvapi/kuv_api.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "host/sjis.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/vm.h"

namespace {

// Scripts reach this through favsetmem and favgetmem, which check the index. AdvFavoriteMemory
// hands out the bare array, so its callers must keep to kFavoriteMemorySize themselves.
int32_t g_favoriteMemory[kFavoriteMemorySize];
// A number kept for the script and for callers of AdvFavoriteCapacity; the index check of the
// favourite memory does not use it.
int32_t g_favoriteCapacity = 0;
int32_t g_flagB = 0;

void Trace(const char* format, int32_t value = 0) { Kuv().KuvDebugPrintf(10, "", format, value); }

// The busy word is a plain integer shared with the work thread. While both sides may touch it,
// each access has to go through an atomic_ref, or the two would race.
std::atomic_ref<uint32_t> Busy(GameContext* ctx) { return std::atomic_ref<uint32_t>(ctx->cursor.busy); }

int WorkProcessStart(GameContext* ctx) {
  // While skipping, or with effects off, the script goes on in this frame.
  if (AdvSkipIs(ctx) != 0 || !AdvEngineHooks().effectEnableIs() || Busy(ctx).load()) return 1;
  // Busy is set before the work process is attached. Set afterwards, it could overwrite the clear
  // of a thread that had already finished, and the word would stay 1 with nobody left to reset it.
  Busy(ctx).store(1);
  ctx->cursor.stop = 1;
  // Without a work thread nobody would ever clear the busy word.
  if (!Kuv().KuvAttachWorkProcess(AdvScriptRunWork, ctx)) Busy(ctx).store(0);
  return 1;
}

// Clears the busy word only; cursor.stop keeps its value.
int WorkProcessClear(GameContext* ctx) {
  Busy(ctx).store(0);
  return 1;
}

// The label is resolved now, and what is stored is its code offset, not its number. An unknown
// label returns 0 and leaves the previous setting in place.
int SetLastProcess(GameContext* ctx) {
  int32_t label = AdvArgPop(ctx);
  uint32_t offset = 0;
  if (!AdvLabelGet(ctx, label, &offset)) {
    Kuv().KuvDebugPrintf(0, "", "set_last_process : label %d is not in the script", label);
    return 0;
  }
  ctx->cursor.lastProcessLabel = offset;
  Trace("set_last_process 0x%08X", int32_t(offset));
  return 1;
}

int PushDataEntry(GameContext* ctx) {
  int32_t label = AdvArgPop(ctx);
  // The return point is pushed before thread.label and labelNumber change, so the push runs with
  // the caller's values still in them.
  AdvDataEntryPush(ctx, kListDataEntry, ctx->cursor.pc, kEntryGosub);
  uint32_t offset = 0;
  if (AdvLabelGet(ctx, label, &offset)) {
    ctx->thread.label = offset;
    ctx->thread.labelNumber = label;
  }
  return 1;
}

// The skip point is set even while the save-point lock holds; the lock only prevents the new save
// point and its snapshot. The history write runs in both cases.
int SkipPointSet(GameContext* ctx) {
  ScriptState& s = ctx->state;
  SaveState& save = ctx->save;
  EngineHooks& hooks = AdvEngineHooks();
  s.skipPoint[0] = int32_t(ctx->cursor.pc);
  s.skipPoint[1] = 0;
  s.skipPoint[2] = 0;
  if (!save.savePointLock) {
    save.scriptPoint = ctx->cursor.pc;
    save.position = 0;
    hooks.snapshotCapture(ctx);
  }
  hooks.historySnapshotWrite(ctx);
  return 1;
}

int SkipPointClear(GameContext* ctx) {
  for (int32_t& w : ctx->state.skipPoint) w = 0;
  return 1;
}

// Opens a section in which the latch counts. The latch is cleared here so that a key press from
// before the section is not reported inside it.
int BeginSkip(GameContext* ctx) {
  ctx->state.beginSkip = 1;
  ctx->state.beginSkipLatch = 0;
  Trace("begin_skip");
  return 1;
}

int EndSkip(GameContext* ctx) {
  ctx->state.beginSkip = 0;
  ctx->state.beginSkipLatch = 0;
  Trace("end_skip");
  return 1;
}

// Outside a begin-skip section the answer is 0 whatever the latch holds. Reading does not clear
// the latch, so repeated calls in one section can report the same press.
int GetBeginSkipKeystate(GameContext* ctx) {
  int32_t value = ctx->state.beginSkip ? int32_t(ctx->state.beginSkipLatch) : 0;
  AdvSetResult(ctx, value);
  Trace("get_begin_skip_keystate %d", value);
  return 1;
}

// Answers from sceneSkip, a different word from the skipState that SetSkipState writes.
int GetSkipState(GameContext* ctx) {
  AdvSetResult(ctx, ctx->state.sceneSkip);
  return 1;
}

int SetSkipState(GameContext* ctx) {
  ctx->state.skipState = AdvArgPop(ctx);
  return 1;
}

// The clock in units of 10 ms, rounded down: 12345 ms gives 1234. Dividing while the value is
// unsigned keeps the result within int32_t, so it does not turn negative.
int GetTime10(GameContext* ctx) {
  AdvSetResult(ctx, int32_t(Kuv().KuvtimeGetTime() / 10u));
  return 1;
}

// The full millisecond count is narrowed to 32 bits, so a clock past 2147483647 reads as negative.
int GetTick(GameContext* ctx) {
  AdvSetResult(ctx, int32_t(host::NowMs()));
  return 1;
}

int Sleep(GameContext* ctx) {
  int32_t ms = AdvArgPop(ctx);
  // A negative time would be an endless sleep: the game would hang.
  if (ms <= 0) return 1;
  // Under the test clock no real time passes: the clock is moved forward by the same amount.
  // Otherwise the calling thread is blocked for the whole time.
  if (host::TestClockActive()) {
    host::AdvanceTestClock(uint32_t(ms));
  } else {
    host::SleepMs(uint32_t(ms));
  }
  return 1;
}

int GetChangeWindowModeTime(GameContext* ctx) {
  int32_t value = int32_t(Kuv().KuvGetChangeWindowModeTime());
  AdvSetResult(ctx, value);
  Trace("get_change_window_mode_time %d", value);
  return 1;
}

int GetAllocCount(GameContext* ctx) {
  AdvSetResult(ctx, Kuv().KuvGetAllocCount());
  return 1;
}

int IsDebug(GameContext* ctx) {
  AdvSetResult(ctx, Kuv().KuvDebugIs());
  return 1;
}

// Gives 0 until the start-up settings are marked as started, whatever startValue holds.
int GetStartupValue(GameContext* ctx) {
  AdvSetResult(ctx, AdvStartupSettings().started ? AdvGameStateOf(ctx)->startValue : 0);
  return 1;
}

// Nothing in this program writes the start-up word it reads.
int GetRunFlag(GameContext* ctx) {
  AdvSetResult(ctx, 0);
  return 1;
}

int GetFlagB(GameContext* ctx) {
  AdvSetResult(ctx, g_flagB);
  return 1;
}

int SetFlagB(GameContext* ctx) {
  // Anything but 0 is stored as 1, so a script that sets 5 reads back 1.
  g_flagB = AdvArgPop(ctx) != 0;
  return 1;
}

int IsMosaicThumbnail(GameContext* ctx) {
  // Either the save's own mosaic setting or the global one is enough for an answer of 1.
  AdvSetResult(ctx, ctx->save.mosaic || AdvEngineHooks().allMosaicIs(ctx) ? 1 : 0);
  return 1;
}

bool FavoriteIndexOk(int32_t index) { return index >= 0 && index < kFavoriteMemorySize; }

int FavSetMem(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  // Both arguments are popped before the index is checked, so a refused call leaves the stack as a
  // good one does.
  int32_t value = AdvArgPop(ctx);
  if (!FavoriteIndexOk(index)) {
    Kuv().KuvDebugPrintf(0, "", SJ("favsetmem : 範囲オーバーです[%d]").c_str(), index);
    // Only the refused call sets a result; after a successful store the result is left untouched.
    AdvSetResult(ctx, 0);
    return 1;
  }
  g_favoriteMemory[index] = value;
  return 1;
}

// An index out of range answers 0, which a script cannot tell from a stored 0.
int FavGetMem(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  if (!FavoriteIndexOk(index)) {
    Kuv().KuvDebugPrintf(0, "", SJ("favgetmem : 範囲オーバーです[%d]").c_str(), index);
    AdvSetResult(ctx, 0);
    return 1;
  }
  AdvSetResult(ctx, g_favoriteMemory[index]);
  return 1;
}

int FavSetCapacity(GameContext* ctx) {
  g_favoriteCapacity = AdvArgPop(ctx);
  return 1;
}

}  // namespace

// These three hand out the live variables, so a write through them is what the next script command
// reads. It also bypasses the checks made above, such as the reduction of the flag to 0 or 1.
int32_t* AdvFavoriteMemory() { return g_favoriteMemory; }
int32_t& AdvFavoriteCapacity() { return g_favoriteCapacity; }
int32_t& AdvFlagB() { return g_flagB; }

// The handlers are local to this file and are reached by command number through the table.
void RegisterEngineStateCommands(CommandTable& table) {
  table.Set(CMD_work_process_start, WorkProcessStart);
  table.Set(CMD_work_process_clear, WorkProcessClear);
  table.Set(CMD_set_last_process, SetLastProcess);
  table.Set(CMD_push_data_entry, PushDataEntry);
  table.Set(CMD_skip_point_set, SkipPointSet);
  table.Set(CMD_skip_point_clear, SkipPointClear);
  table.Set(CMD_begin_skip, BeginSkip);
  table.Set(CMD_end_skip, EndSkip);
  table.Set(CMD_get_begin_skip_keystate, GetBeginSkipKeystate);
  table.Set(CMD_get_skip_state, GetSkipState);
  table.Set(CMD_set_skip_state, SetSkipState);
  table.Set(CMD_get_time10, GetTime10);
  table.Set(CMD_get_tick, GetTick);
  table.Set(CMD_sleep, Sleep);
  table.Set(CMD_get_change_window_mode_time, GetChangeWindowModeTime);
  table.Set(CMD_get_alloc_count, GetAllocCount);
  table.Set(CMD_is_debug, IsDebug);
  table.Set(CMD_get_startup_value, GetStartupValue);
  table.Set(CMD_get_run_flag, GetRunFlag);
  table.Set(CMD_get_flag_b, GetFlagB);
  table.Set(CMD_set_flag_b, SetFlagB);
  table.Set(CMD_is_mosaic_thumbnail, IsMosaicThumbnail);
  table.Set(CMD_favsetmem, FavSetMem);
  table.Set(CMD_favgetmem, FavGetMem);
  table.Set(CMD_fav_set_capacity, FavSetCapacity);
}
