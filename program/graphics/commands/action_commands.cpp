// Group 0x11: the script's side of the action engine. List control (run,
// sync, loop, wait, clear, push and pop, queries) and the section adders,
// which append one section to a line of the active list.
#include <array>
#include <cstring>
#include <utility>

#include "host/msgbox.h"
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"
#include "program/graphics/action/action_engine.h"
#include "program/graphics/action/action_kinds.h"
#include "program/graphics/action/action_state.h"
#include "program/graphics/object/graphic_object.h"

namespace {

// A list argument (-1 the active list), or null after the command's
// "count over" trace.
ActionList* ListArg(GameContext* ctx, int32_t list, const char* command) {
  ActionList* l = AdvActionListOf(ctx, list);
  // The trace prints the number as the script gave it, and callers that get null finish without
  // touching a list.
  if (!l) CommandTraceTo(0, "%s count over [%d]", command, list);
  return l;
}

// Asked again on each call through the platform hook, so a change of the setting takes effect at
// the next command. The run and sync-run commands then end a list right after starting it.
bool EffectsOff() { return !AdvEngineHooks().platform.effectEnableIs(); }

// Must come before AdvActionListStart and only on a list that is not running, which each caller
// checks first. In loop mode the limit word carries the number of passes instead.
void SetIdle(ActionList* l, int32_t limit, int32_t mode) {
  l->limit = limit;
  l->mode = mode;
}

// Both arguments are popped before any early return, so a refused call still leaves the script
// stack balanced. A list that is already running keeps its limit and mode.
int ActionRun(GameContext* ctx) {
  const int32_t list = AdvArgPop(ctx);
  const int32_t limit = AdvArgPop(ctx);
  ActionList* l = ListArg(ctx, list, "action_run");
  if (!l || l->running) return 1;
  SetIdle(l, limit, kActionModeRun);
  Kuv().KuvUpdateTime();
  AdvActionListStart(l);
  // The list is started and then ended, rather than skipped, when effects are off. Only bit 0x10
  // of the skip word counts here, while the sync form ends on any nonzero value.
  if (EffectsOff() || (AdvSkipIs(ctx) & 0x10)) action_uninit(ctx, l);
  CommandTrace("action_run %d, %d", list, limit);
  return 1;
}

// Starts a list and halts the script cursor on it. If the list is already running, it returns
// before the cursor is stopped, so the script carries straight on.
int ActionSyncRun(GameContext* ctx) {
  const int32_t list = AdvArgPop(ctx);
  int32_t limit = AdvArgPop(ctx);
  ActionList* l = ListArg(ctx, list, "action_sync_run");
  if (!l) return 1;
  // A script thread cannot hold the script: the list ends at once.
  if (AdvThreadIsRunning(ctx)) {
    CommandTraceTo(0, "** error action_sync_run method from thread call %d, %d", list, limit);
    // The zero makes the test after the start true, so the list is ended in this same call.
    limit = 0;
  }
  if (l->running) return 1;
  SetIdle(l, limit, kActionModeSync);
  Kuv().KuvUpdateTime();
  AdvActionListStart(l);
  AdvScriptPointPush(ctx);
  if (EffectsOff() || AdvSkipIs(ctx) != 0 || limit == 0) action_uninit(ctx, l);
  // Set even when the list was just ended above, so the script stops at this command in either
  // case.
  ctx->cursor.stop = 1;
  CommandTrace("action_sync_run %d, %d", list, limit);
  return 1;
}

// The second argument is a pass count, stored where the other modes keep their limit. There is no
// effects or skip test, so a loop starts even with effects off.
int ActionLoopRun(GameContext* ctx) {
  const int32_t list = AdvArgPop(ctx);
  const int32_t passes = AdvArgPop(ctx);
  ActionList* l = ListArg(ctx, list, "action_loop_run");
  if (!l || l->running) return 1;
  SetIdle(l, passes, kActionModeLoop);
  AdvActionListStart(l);
  CommandTrace("action_loop_run %d, %d", list, passes);
  return 1;
}

// A running list has to be ended first, because the zero fill wipes the words action_uninit works
// from. Afterwards each line has a count of 0 and adders start again at section 0. The fill also
// requires ActionList to stay a plain block of bytes.
void Clear(GameContext* ctx, ActionList* l) {
  if (l->running) action_uninit(ctx, l);
  std::memset(l, 0, sizeof *l);
}

int ActionClear(GameContext* ctx) {
  const int32_t list = AdvArgPop(ctx);
  ActionList* l = ListArg(ctx, list, "action_clear");
  if (!l) return 1;
  CommandTrace("action_clear %d", list);
  Clear(ctx, l);
  // The easing window is shared by all lists, so clearing one list also changes what later adders
  // on the others will store.
  AdvEaseWindowReset();
  return 1;
}

int ActionSyncWait(GameContext* ctx) {
  const int32_t list = AdvArgPop(ctx);
  // Called only to check the number; the pointer is not needed because the loop below compares
  // each list itself.
  if (!ListArg(ctx, list, "action_sync_wait")) return 1;
  ActionEngine& e = ctx->actions;
  // While skipping there is nothing to wait for, and the cursor is left running.
  if (AdvSkipIs(ctx) != 0) return 1;
  e.syncWaitList = list;
  e.syncWaitFlag = 1;
  bool traced = false;
  for (int i = 0; i < kActionListCount; ++i) {
    // Here -1 selects each list in turn, whereas ListArg resolves it to the active list alone.
    if (list != -1 && &e.lists[i] != AdvActionListOf(ctx, list)) continue;
    ActionList& l = e.lists[i];
    // Lists are ended only when the call comes from a script thread. From the main script this
    // loop changes no list, and the command's effect is the stopped cursor.
    if (!l.running || l.passFlag != 0 || !AdvThreadIsRunning(ctx)) continue;
    if (!traced) CommandTraceTo(0, "** error action_sync_wait(%d) method from thread call", list);
    traced = true;
    action_uninit(ctx, &l);
  }
  ctx->cursor.stop = 1;
  e.syncWaitList = 0;
  e.syncWaitFlag = 0;
  return 1;
}

// Moves the active list, if running, into a separately allocated copy and leaves its slot empty
// for a new list. Only one copy is kept: a second push ends the first and reuses its memory.
// ActionPop undoes the move.
int ActionPush(GameContext* ctx) {
  ActionEngine& e = ctx->actions;
  const int active = AdvActionActive(ctx);
  ActionList& l = e.lists[active];
  if (!l.running) return 1;
  ActionList* copy = AdvActionStateOf<ActionList>(e.pushedCopy);
  if (copy) {
    // The copy pushed before ends first: its states go once, its changes stay.
    action_uninit(ctx, copy);
  } else {
    e.pushedCopy = AdvActionStateNew(sizeof(ActionList));
    copy = AdvActionStateOf<ActionList>(e.pushedCopy);
    if (!copy) {
      // With the handle back at 0, a later pop finds no copy and does nothing. The active list has
      // not been touched yet, so it keeps running after this failure.
      e.pushedCopy = 0;
      host::ShowMessageBox(SJ("メモリ不足の可能性があります。"), SJ("警告"),
                           host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
      return 0;
    }
  }
  // Remembered because the script may change the active list before popping; the copy goes back to
  // the slot it came from.
  e.pushedList = active;
  std::memcpy(copy, &l, sizeof l);
  // The copy now holds the list's states. Zeroing the slot without action_uninit keeps them alive
  // and leaves a single owner, so they are not ended twice.
  std::memset(&l, 0, sizeof l);
  CommandTrace("action_push");
  return 1;
}

int ActionPop(GameContext* ctx) {
  ActionEngine& e = ctx->actions;
  ActionList* copy = AdvActionStateOf<ActionList>(e.pushedCopy);
  if (!copy) return 1;
  // A slot number outside the array falls back to list 0, keeping the reference within bounds.
  ActionList& slot = e.lists[e.pushedList >= 0 && e.pushedList < kActionListCount ? e.pushedList : 0];
  // Whatever was started in the slot since the push is ended before the saved bytes overwrite it.
  action_uninit(ctx, &slot);
  std::memcpy(&slot, copy, sizeof slot);
  // Freed only after the bytes are back in the slot; the states they refer to now belong to that
  // slot again.
  AdvActionStateFree(e.pushedCopy);
  e.pushedList = 0;
  e.pushedCopy = 0;
  CommandTrace("action_pop");
  return 1;
}

int SetActiveAction(GameContext* ctx) {
  const int32_t list = AdvArgPop(ctx);
  ActionEngine& e = ctx->actions;
  // The unsigned compare also refuses negatives: -1 becomes 4294967295, so it does not mean the
  // active list here. A refused call sets no result.
  if (uint32_t(list) >= uint32_t(kActionListCount)) {
    CommandTraceTo(0, "action count over [%d][old=%d]", list, e.active);
    return 1;
  }
  // The result is the previous active list, stored before the change, so a script can put it back
  // later.
  AdvSetResult(ctx, e.active);
  e.active = list;
  CommandTrace("set_active_action %d", list);
  return 1;
}

int GetActiveAction(GameContext* ctx) {
  const int32_t active = ctx->actions.active;
  AdvSetResult(ctx, active);
  CommandTrace("[%d]get_active_action", active);
  return 1;
}

// Gives one limit to each idle list and skips those already running.
int ActionRunAll(GameContext* ctx) {
  const int32_t limit = AdvArgPop(ctx);
  Kuv().KuvUpdateTime();
  for (ActionList& l : ctx->actions.lists) {
    if (l.running) continue;
    SetIdle(&l, limit, kActionModeRun);
    AdvActionListStart(&l);
    if (EffectsOff() || (AdvSkipIs(ctx) & kSkipFastForward)) action_uninit(ctx, &l);
  }
  CommandTrace("action_run_all %d", limit);
  return 1;
}

int ActionSyncRunAll(GameContext* ctx) {
  int32_t limit = AdvArgPop(ctx);
  if (AdvThreadIsRunning(ctx)) {
    CommandTraceTo(0, "** error action_sync_run_all(%d) method from thread call", limit);
    limit = 0;
  }
  for (ActionList& l : ctx->actions.lists) {
    if (l.running) continue;
    SetIdle(&l, limit, kActionModeSync);
    AdvActionListStart(&l);
    // Pushed once for each list started, not once for the command.
    AdvScriptPointPush(ctx);  // nothing while fast-forwarding
    if (EffectsOff() || AdvSkipIs(ctx) != 0 || limit == 0) action_uninit(ctx, &l);
  }
  // Reached even when all lists were already running, unlike in action_sync_run, which returns
  // early then.
  ctx->cursor.stop = 1;
  CommandTrace("action_sync_run_all %d", limit);
  return 1;
}

int ActionLoopRunAll(GameContext* ctx) {
  const int32_t passes = AdvArgPop(ctx);
  for (ActionList& l : ctx->actions.lists) {
    if (l.running) continue;
    SetIdle(&l, passes, kActionModeLoop);
    AdvActionListStart(&l);
  }
  CommandTrace("action_loop_run_all %d", passes);
  return 1;
}

int ActionClearAll(GameContext* ctx) {
  for (ActionList& l : ctx->actions.lists) Clear(ctx, &l);
  AdvEaseWindowReset();
  CommandTrace("action_clear_all");
  return 1;
}

// The flag of a list argument, or null after the command's trace.
int32_t* FlagArg(GameContext* ctx, int32_t* flags, int32_t list, const char* command) {
  ActionList* l = ListArg(ctx, list, command);
  // The pointer difference turns the list back into its index. This matters for -1, which ListArg
  // has already resolved: with list 2 active it yields flags[2], not flags[-1].
  return l ? &flags[l - ctx->actions.lists] : nullptr;
}

// Only raises the list's flag; the list itself is neither ended nor emptied by this command.
int SetActionClear(GameContext* ctx) {
  const int32_t list = AdvArgPop(ctx);
  int32_t* flag = FlagArg(ctx, ctx->actions.clearFlags, list, "set_action_clear");
  if (!flag) return 1;
  *flag = 1;
  CommandTrace("set_action_clear %d", list);
  return 1;
}

int IsActionRun(GameContext* ctx) {
  const int32_t list = AdvArgPop(ctx);
  // Looked up directly rather than through ListArg, because a bad number must still give the
  // script a result, 0, with its own trace.
  const ActionList* l = AdvActionListOf(ctx, list);
  if (!l) {
    AdvSetResult(ctx, 0);
    CommandTraceTo(0, "is_action_run [%d]", list);
    return 1;
  }
  AdvSetResult(ctx, l->running ? 1 : 0);
  return 1;
}

int SetActionStop(GameContext* ctx) {
  const int32_t list = AdvArgPop(ctx);
  const int32_t flag = AdvArgPop(ctx);
  int32_t* stop = FlagArg(ctx, ctx->actions.stopFlags, list, "set_action_stop");
  if (!stop) return 1;
  *stop = flag != 0;
  CommandTrace("set_action_stop %d %d", list, flag);
  return 1;
}

// The numbers are the kind column of kAdders: 0 is action_set_straight, 18 and 19 are the circles.
// A kind not named here, such as fade (2), answers false.
bool MovesItsObject(int kind) {
  switch (kind) {
    case 0: case 1: case 6: case 7: case 8: case 10: case 15: case 18: case 19:
      return true;
    default:
      return false;
  }
}

int IsActionLayer(GameContext* ctx) {
  // The id is turned into a pool index because AddSection stores the index, not the id, in word 0
  // of object sections.
  const int index = AdvGraphicIndex(uint32_t(AdvArgPop(ctx)));
  int found = 0;
  // An id that names no object is the target of nothing.
  for (const ActionList& l : ctx->actions.lists) {
    // A negative index must be skipped, since a section added with an unknown id may hold the same
    // negative value and would match.
    if (!l.running || index < 0) continue;
    for (const ActionLine& line : l.lines)
      for (int n = 0; n < line.count && n < kActionSectionCount && !found; ++n)
        found = MovesItsObject(line.sections[n].words[kSectionKind]) && line.sections[n].words[0] == index;
  }
  AdvSetResult(ctx, found);
  return 1;
}

int SetActionEaseRange(GameContext* ctx) {
  uint32_t start = uint32_t(AdvArgPop(ctx));
  uint32_t end = uint32_t(AdvArgPop(ctx));
  // Negatives arrive as huge unsigned values, so -5 becomes 0 here and 1000 for the end. Bounds
  // given in reverse are swapped: 800, 200 is kept as 200, 800.
  if (start > 1000) start = 0;
  if (end > 1000) end = 1000;
  if (end < start) std::swap(start, end);
  AdvEaseWindow() = {int32_t(start), int32_t(end)};
  return 1;
}

// ---------------------------------------------------------------------------
// Section adders: after the line, the section words in pop order.
enum : int8_t {
  kEnd = -1,
  kTimeTwice = -2,  // the time, into words 5 and 17
};
enum AdderShape : uint8_t {
  kPlain,         // word 0 stored as given
  kObject,        // word 0 an object id, stored as its pool index
  kTimeSum,       // object; word 17 = words 4 + 8
  kRandomTime,    // two bounds; a time drawn between them
};
// Describes one adder command as data. The nth value popped after the line number goes to section
// word words[n]; the shape then says what is converted or computed from the stored words.
struct Adder {
  uint32_t code;
  int kind;
  AdderShape shape;
  bool window;     // word 18 the easing window
  int8_t word10;   // -1, or the value of word 10
  // Room for 11 entries and the closing kEnd, which the circle rows fill exactly. The terminator
  // is needed because unused entries are 0, which is a valid word number.
  std::array<int8_t, 12> words;
  int Count() const {
    int n = 0;
    while (n < int(words.size()) && words[size_t(n)] != kEnd) ++n;
    return n;
  }
};

constexpr int8_t T = kSectionTime;
#define W(...) std::array<int8_t, 12>{__VA_ARGS__, kEnd}
// Two rows may share a kind: action_set_wait and action_set_wait_random both store 3 and differ
// only in how the time is obtained. The straight_decele row names no time word because its shape
// computes it.
constexpr Adder kAdders[] = {
    {CMD_action_set_straight, 0, kObject, false, -1, W(0, 1, 2, 3, T)},
    {CMD_action_set_movepos, 6, kObject, false, -1, W(0, 1, 2, T)},
    {CMD_action_set_shake, 1, kObject, false, -1, W(0, 1, 2, T)},
    {CMD_action_set_fade, 2, kObject, false, -1, W(0, 1, T)},
    {CMD_action_set_wait, 3, kPlain, false, -1, W(T)},
    {CMD_action_set_rotate, 4, kObject, false, -1, W(0, 1, 2, 3, T)},
    {CMD_action_set_scale, 5, kObject, false, -1, W(0, 1, T)},
    {CMD_action_set_decele, 7, kObject, false, -1, W(0, 1, 2, 3, T)},
    {CMD_action_set_accele, 8, kObject, false, -1, W(0, 1, 2, 3, T)},
    {CMD_action_set_sound, 9, kPlain, false, -1, W(0, 1, 2, T)},
    {CMD_action_set_shake2, 10, kObject, false, -1, W(0, 1, 2, 3, T)},
    {CMD_action_set_animation, 11, kObject, false, -1, W(0, 1, 2, T)},
    {CMD_action_set_animation_ex, 12, kObject, false, -1, W(0, 1, 2, 3, 4, T)},
    {CMD_action_set_scale_ex, 13, kObject, true, -1, W(0, 1, 2, T)},
    {CMD_action_set_rotate_ex, 14, kObject, false, -1, W(0, 1, 2, 3, 4, T)},
    {CMD_action_set_straight2, 15, kObject, false, -1, W(0, 1, 2, 3, T)},
    {CMD_action_set_move_rect, 16, kObject, false, -1, W(0, 1, 2, 3, 4, 5, T)},
    {CMD_action_set_color, 17, kObject, false, -1, W(0, 1, 2, 3, T)},
    {CMD_action_set_circle, 18, kObject, false, 1, W(0, 1, 2, 3, 4, 5, 6, 7, 8, T, 9)},
    {CMD_action_set_circle2, 19, kObject, false, 0, W(0, 1, 2, 3, 4, 5, 6, 7, 8, T, 9)},
    {CMD_action_set_mask, 20, kPlain, false, -1, W(0, 1, 2, T)},
    {CMD_action_set_mask2, 21, kPlain, false, -1, W(0, 1, 2, T)},
    {CMD_action_set_show, 22, kPlain, false, -1, W(0, T)},
    {CMD_action_set_hide, 23, kPlain, false, -1, W(0, T)},
    {CMD_action_set_alpha, 24, kPlain, false, -1, W(0, 1, T)},
    {CMD_action_set_straight_decele, 25, kTimeSum, false, -1, W(0, 1, 2, 3, 4, 5, 6, 7, 8)},
    {CMD_action_set_ease_move, 26, kObject, true, -1, W(0, 1, 2, 3, 4, kTimeTwice)},
    {CMD_action_set_ease_fade, 27, kObject, false, -1, W(0, 1, 2, T)},
    {CMD_action_set_wait_random, 3, kRandomTime, false, -1, W(0, 1)},
    {CMD_action_set_scale_xy, 28, kObject, true, -1, W(0, 1, 2, 3, T)},
};
#undef W

// A time in [low, high) from the platform's generator; 0 for an empty range
// or a negative bound.
int32_t RandomTime(int32_t a, int32_t b) {
  const int32_t low = a < b ? a : b, high = a < b ? b : a;
  // Equal bounds give 0, not the bound itself. Testing low first also means the subtraction cannot
  // overflow.
  if (low < 0 || high - low <= 0) return 0;
  // For 500 and 200 the remainder is 0 to 299, so the result is 200 to 499. The unsigned cast
  // keeps the remainder from going negative.
  return low + int32_t(uint32_t(Kuv().KuvRandom()) % uint32_t(high - low));
}

// Appends one section to a line of the active list. The target is checked before the other
// arguments are read, so a refusal must know from the row how many to discard.
int AddSection(GameContext* ctx, const Adder& a) {
  const uint32_t line = uint32_t(AdvArgPop(ctx));
  const int count = a.Count();
  ActionLine* target = nullptr;
  if (line >= uint32_t(kActionLineCount)) {
    CommandTraceTo(0, "action line over [%d]", int32_t(line));
  } else if (ActionLine& l = ctx->actions.lists[AdvActionActive(ctx)].lines[line]; l.count >= kActionSectionCount) {
    CommandTraceTo(0, "action section over [%d]", l.count);
  } else {
    target = &l;
  }
  if (!target) {
    // Refused, its arguments still leave the stack.
    for (int n = 0; n < count; ++n) AdvArgPop(ctx);
    return 1;
  }
  // Zeroed, so words the row does not name are 0.
  ActionSection s{};
  for (int n = 0; n < count; ++n) {
    const int32_t value = AdvArgPop(ctx);
    const int8_t word = a.words[size_t(n)];
    if (word == kTimeTwice) {
      s.words[5] = s.words[kSectionTime] = value;
    } else {
      s.words[word] = value;
    }
  }
  // Done after the pops, so the conversion sees the finished word 0; the plain shapes keep theirs
  // as given.
  if (a.shape == kObject || a.shape == kTimeSum) s.words[0] = AdvGraphicIndex(uint32_t(s.words[0]));
  // Added as unsigned so that large script values wrap instead of overflowing a signed integer;
  // 300 and 200 give 500.
  if (a.shape == kTimeSum) s.words[kSectionTime] = int32_t(uint32_t(s.words[4]) + uint32_t(s.words[8]));
  if (a.shape == kRandomTime) {
    // Drawn once, when the section is added, so repeated passes of the list wait the same time.
    // The bounds are then cleared, leaving the same words as a plain wait.
    s.words[kSectionTime] = RandomTime(s.words[0], s.words[1]);
    s.words[0] = s.words[1] = 0;
  }
  if (a.word10 >= 0) s.words[10] = a.word10;
  if (a.window) {
    const EaseWindow& w = AdvEaseWindow();
    // Start goes in the low 16 bits and end in the high 16: 200 and 800 pack to 52429000. The
    // section keeps this copy, so a later range change affects only sections added afterwards.
    s.words[kSectionWindow] = int32_t((uint32_t(w.start) & 0xFFFFu) | uint32_t(w.end) << 16);
  }
  s.words[kSectionKind] = a.kind;
  // In bounds because a line already at kActionSectionCount was refused above.
  target->sections[target->count++] = s;
  return 1;
}

// The table takes handlers that receive only the context, so each row gets its own instance with
// the row index built in.
template <size_t I>
int AddSectionOf(GameContext* ctx) {
  return AddSection(ctx, kAdders[I]);
}

template <size_t... I>
void RegisterAdders(CommandTable& table, std::index_sequence<I...>) {
  (table.Set(kAdders[I].code, AddSectionOf<I>), ...);
}

}  // namespace

void RegisterActionCommands(CommandTable& table) {
  table.Set(CMD_action_run, ActionRun);
  table.Set(CMD_action_sync_run, ActionSyncRun);
  table.Set(CMD_action_loop_run, ActionLoopRun);
  table.Set(CMD_action_clear, ActionClear);
  table.Set(CMD_action_sync_wait, ActionSyncWait);
  table.Set(CMD_action_push, ActionPush);
  table.Set(CMD_action_pop, ActionPop);
  table.Set(CMD_set_active_action, SetActiveAction);
  table.Set(CMD_get_active_action, GetActiveAction);
  table.Set(CMD_action_run_all, ActionRunAll);
  table.Set(CMD_action_sync_run_all, ActionSyncRunAll);
  table.Set(CMD_action_loop_run_all, ActionLoopRunAll);
  table.Set(CMD_action_clear_all, ActionClearAll);
  table.Set(CMD_set_action_clear, SetActionClear);
  table.Set(CMD_is_action_run, IsActionRun);
  table.Set(CMD_set_action_stop, SetActionStop);
  table.Set(CMD_is_action_layer, IsActionLayer);
  table.Set(CMD_set_action_ease_range, SetActionEaseRange);
  // The sequence length comes from kAdders itself, so a new row is registered without a change
  // here.
  RegisterAdders(table, std::make_index_sequence<std::size(kAdders)>());
}
