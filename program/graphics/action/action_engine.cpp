/*
 * Plays the action lists: the lines of a list run side by side, the sections of a line one after
 * another. Once a list is started, AdvActionUpdate steps it each time it is called, and LineStep
 * takes its sections through create, update and release from the kind table. action_uninit ends a
 * list early or on time: it releases what runs, finishes what has not started, folds the results
 * into the objects and zeroes the list. A set stop flag keeps only what was reached so far.
 */
#include "program/graphics/action/action_engine.h"

#include <cstring>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/util.h"
#include "program/engine/vm/return_list.h"
#include "program/graphics/action/action_kinds.h"
#include "program/graphics/action/action_state.h"
#include "program/graphics/action/easing.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

namespace {

EaseWindow g_window = {0, 1000};

// A kind outside the table counts as a wait, so the result can index the kind table.
int KindOf(const ActionSection& s) {
  const int kind = s.words[kSectionKind];
  return kind >= 0 && kind < kActionKindCount ? kind : kActionWait;
}

// Ends a started section's state; a block that its kind does not release is
// freed all the same.
void StateRelease(const ActionSection& s, uint32_t state, int stop) {
  if (ActionReleaseFn release = AdvActionKindTable().release[KindOf(s)])
    release(state, stop);
  else
    AdvActionStateFree(state);
}

// Also false for a completed line, whose index equals its count; must hold before
// sections[st.index] is read.
bool LineBounded(const ActionLine& line, const ActionLineState& st) {
  return line.count > 0 && line.count <= kActionSectionCount && st.index >= 0 && st.index < line.count;
}

// One line's visit: the running section updated, or ended and the next ones
// started until one takes time or cannot start yet.
void LineStep(ActionLine& line, ActionLineState& st, uint32_t elapsed) {
  const ActionKindTable& kinds = AdvActionKindTable();
  while (LineBounded(line, st)) {
    ActionSection& s = line.sections[st.index];
    const int kind = KindOf(s);
    if (st.running) {
      if (int32_t(st.clock - elapsed) > 0) {
        if (ActionUpdateFn update = kinds.update[kind]) update(line.state);
        return;
      }
      if (line.state) {
        StateRelease(s, line.state, 0);
        line.state = 0;
      }
      st.running = 0;
      ++st.index;
      continue;
    }
    uint32_t state = 0;
    if (ActionCreateFn create = kinds.create[kind]) {
      const ActionSection copy = s;
      state = create(copy);
      if (!state) {
        // The index and clock are untouched, so the line waits at this section. Kinds 11 and 12
        // return 0 even on success and go on with the marker instead.
        if (kind != 11 && kind != 12) return;  // tried again next frame
        state = kActionMarker;
      }
    }
    line.state = state;
    const uint32_t time = uint32_t(s.words[kSectionTime]);
    // The end is counted from the previous end, not from now, so delays do not add up: times 100
    // and 200 end at 100 and 300 even if the first end is noticed at 120.
    st.clock += time;
    st.running = 1;
    // A section of time 0 goes round the loop again and is released in the same visit.
    if (time != 0) return;
  }
}

bool PassComplete(const ActionList& l) {
  for (int k = 0; k < kActionLineCount; ++k)
    if (l.lines[k].count != 0 && l.states[k].index != l.lines[k].count) return false;
  return true;
}

void ListStep(GameContext* ctx, ActionList& l) {
  KuvApi& kuv = Kuv();
  l.passFlag = 0;
  const uint32_t elapsed = kuv.KuvtimeGetTime() - l.start;
  // A synchronous list ends before its lines are stepped, on any skip or at its limit;
  // action_uninit then brings the remaining sections to their end state.
  if (l.mode == kActionModeSync && (AdvSkipIs(ctx) != 0 || elapsed >= uint32_t(l.limit))) {
    action_uninit(ctx, &l);
    return;
  }
  for (int k = 0; k < kActionLineCount; ++k)
    if (l.lines[k].count != 0 && l.states[k].index != l.lines[k].count) LineStep(l.lines[k], l.states[k], elapsed);
  if (l.mode == kActionModeRun) {
    if (elapsed >= uint32_t(l.limit)) {
      l.passFlag = 1;
      action_uninit(ctx, &l);
    }
  } else if (l.mode == kActionModeLoop && PassComplete(l)) {
    l.start = kuv.KuvtimeGetTime();
    // A limit of -1 loops without end; otherwise it counts passes down, so 3 ends the list after
    // the third.
    if (l.limit == -1) {
      l.passFlag = 1;
    } else if (--l.limit == 0) {
      action_uninit(ctx, &l);
      return;
    }
    // Index, clock and running go back to 0 together with the new start time, since the section
    // ends are measured from it.
    std::memset(l.states, 0, sizeof l.states);
  }
}

int32_t* StopFlagOf(GameContext* ctx, const ActionList* list) {
  ActionEngine& e = ctx->actions;
  for (int i = 0; i < kActionListCount; ++i)
    if (list == &e.lists[i]) return &e.stopFlags[i];
  return nullptr;
}

}  // namespace

EaseWindow& AdvEaseWindow() { return g_window; }
void AdvEaseWindowReset() { g_window = {0, 1000}; }

int AdvActionActive(const GameContext* ctx) {
  const int32_t a = ctx->actions.active;
  return a >= 0 && a < kActionListCount ? a : 0;
}

ActionList* AdvActionListOf(GameContext* ctx, int32_t list) {
  if (list == -1) return &ctx->actions.lists[AdvActionActive(ctx)];
  if (list < 0 || list >= kActionListCount) return nullptr;
  return &ctx->actions.lists[list];
}

void AdvActionListStart(ActionList* l) {
  int32_t marker = 0;
  for (int k = 0; k < kActionLineCount; ++k)
    if (marker < l->lines[k].count) marker = k;
  l->lineMarker = marker;
  l->running = 1;
  l->start = Kuv().KuvtimeGetTime();
}

void AdvActionUpdate(GameContext* ctx) {
  ActionEngine& e = ctx->actions;
  char status[kActionListCount + 1];
  for (int i = 0; i < kActionListCount; ++i) {
    ActionList& l = e.lists[i];
    if (l.running) ListStep(ctx, l);
  }
  // A second loop, after all lists were stepped, so a list that ended in this frame already shows
  // as '-'.
  for (int i = 0; i < kActionListCount; ++i) {
    const ActionList& l = e.lists[i];
    status[i] = !l.running ? '-' : l.mode == kActionModeSync ? 'S' : l.mode == kActionModeLoop ? 'L' : 'R';
  }
  status[kActionListCount] = '\0';
  Kuv().DebugSetActionList(status);
}

void action_uninit(GameContext* ctx, ActionList* l) {
  CommandTrace("action_uninit");
  int32_t* stopFlag = StopFlagOf(ctx, l);
  // Read before anything is released: with 1 the running sections keep their partial result and
  // the waiting ones are left out.
  const int stop = stopFlag && *stopFlag ? 1 : 0;
  const ActionKindTable& kinds = AdvActionKindTable();
  // A list never written holds zero lines, which finish nothing.
  const int lines = UtilUntouched(l, sizeof *l) ? 0 : kActionLineCount;
  for (int k = 0; k < lines; ++k) {
    ActionLine& line = l->lines[k];
    ActionLineState& st = l->states[k];
    if (!LineBounded(line, st)) {
      AdvActionStateFree(line.state);  // a damaged line keeps no block
      continue;
    }
    if (st.running) {
      // The index moves past the released section, which has already added its whole change;
      // otherwise the finish loop would add it again and a fade of -100 would end as -200.
      const ActionSection& s = line.sections[st.index++];
      if (line.state) {
        StateRelease(s, line.state, stop);
        line.state = 0;
      }
    }
    if (stop) continue;
    for (int n = st.index; n < line.count; ++n)
      if (ActionFinishFn finish = kinds.finish[KindOf(line.sections[n])]) finish(line.sections[n]);
  }
  // Comes after the lines because their release and finish functions put their totals into the
  // velocity values.
  AdvGraphicVelocityFold();
  if (l->mode == kActionModeSync && (AdvSkipIs(ctx) & kSkipFastForward) == 0) AdvScriptPointPop(ctx);
  UtilZeroSparse(l, sizeof *l);
  if (stopFlag) *stopFlag = 0;
}

void AdvActionUninitAll(GameContext* ctx) {
  ActionEngine& e = ctx->actions;
  for (int i = 0; i < kActionListCount; ++i) {
    if (!e.clearFlags[i]) continue;
    if (e.lists[i].running) action_uninit(ctx, &e.lists[i]);
    UtilZeroSparse(&e.lists[i], sizeof e.lists[i]);
    e.clearFlags[i] = 0;
    e.stopFlags[i] = 0;
  }
}

int AdvActionSyncIs(GameContext* ctx) {
  for (const ActionList& l : ctx->actions.lists)
    if (l.running == 1 && l.mode == kActionModeSync) return 1;
  return 0;
}

void AdvActionRelease(GameContext* ctx) {
  ActionEngine& e = ctx->actions;
  // The copy's lines hold state ids of their own, which must be freed first: they are known only
  // from the copy.
  if (auto* copy = AdvActionStateOf<ActionList>(e.pushedCopy)) {
    for (const ActionLine& line : copy->lines) AdvActionStateFree(line.state);
    AdvActionStateFree(e.pushedCopy);
  }
  e.pushedCopy = 0;
  // Ended before the engine is zeroed, while the state ids and stop flags can still be read.
  for (ActionList& l : e.lists) action_uninit(ctx, &l);
  UtilZeroSparse(&e, sizeof e);
  AdvEaseWindowReset();
}

void AdvActionListStop(GameContext* ctx, int list) {
  if (list < 0 || list >= kActionListCount) return;
  ActionList& l = ctx->actions.lists[list];
  if (l.running) action_uninit(ctx, &l);
  // Also clears a list that was filled but not started, which action_uninit was not called for.
  UtilZeroSparse(&l, sizeof l);
}

void AdvActionHooksInstall(EngineHooks& hooks) {
  ActionHooks& a = hooks.action;
  a.uninitAll = AdvActionUninitAll;
  a.update = AdvActionUpdate;
  a.syncIs = AdvActionSyncIs;
  a.release = AdvActionRelease;
  a.easingValue = [](int32_t type, int32_t now, int32_t max) {
    return AdvEasingValue(EaseType(type), uint32_t(now), uint32_t(max));
  };
  a.listStop = AdvActionListStop;
  // A button that jumps ends the list the action commands are building.
  a.activeStop = [](GameContext* ctx) { AdvActionListStop(ctx, AdvActionActive(ctx)); };
}
