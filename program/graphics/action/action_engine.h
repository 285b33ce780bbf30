// The action engine: the 16 action lists of the game state, advanced once per
// frame. A list's lines run side by side, a line's sections one after
// another; each section's work comes from its kind's routines. Lists run in
// one of three modes: run (ends at its time limit), sync (the script waits
// while it runs) and loop (its lines replay a number of times).
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/state/game_state.h"

constexpr int32_t kActionModeRun = 1;
constexpr int32_t kActionModeSync = 2;
constexpr int32_t kActionModeLoop = 3;

// The easing window that the windowed adders copy into their sections, per
// mille; kept outside the game state and stored in the snapshot.
struct EaseWindow {
  int32_t start;
  int32_t end;
};
EaseWindow& AdvEaseWindow();
void AdvEaseWindowReset();

// The per-frame runner over the 16 lists; then the status text of the lists
// ('-' idle, 'S' sync, 'L' loop, 'R' run) to the debug window.
void AdvActionUpdate(GameContext* ctx);
// Starts a list whose limit and mode are set: its line marker, running, the
// start time.
void AdvActionListStart(ActionList* list);
// Ends a list: the running sections released (committing their full change,
// or with the list's stop flag their change so far), the others finished
// unless stopped, velocities folded, a sync list's script point popped, the
// record emptied. Also for an idle list and for the pushed copy.
void action_uninit(GameContext* ctx, ActionList* list);
// Ends and empties every list whose clear flag is set.
void AdvActionUninitAll(GameContext* ctx);
// 1 while any list runs in sync mode.
int AdvActionSyncIs(GameContext* ctx);
// Teardown: the pushed copy and its states freed, every list ended, the
// engine and the easing window back to their start.
void AdvActionRelease(GameContext* ctx);
// One list ended when it runs, and emptied.
void AdvActionListStop(GameContext* ctx, int list);
// The list that a list argument names (-1 the active one), or null.
ActionList* AdvActionListOf(GameContext* ctx, int32_t list);
int AdvActionActive(const GameContext* ctx);

// Block 26 of the snapshot through the bounded cursor: written, read back
// (running lists start again from their first sections at the load's
// clock), and passed over without storing for the dry parse of a save file.
void AdvActionSave(GameContext* ctx, host::ByteCursor& c);
void AdvActionLoad(GameContext* ctx, host::ByteCursor& c);
bool AdvActionCheck(const GameContext* ctx, host::ByteCursor& c);

// The hook entries of the engine and block 26 of the snapshot.
void AdvActionHooksInstall(EngineHooks& hooks);
void AdvActionSnapshotBlocksRegister();
