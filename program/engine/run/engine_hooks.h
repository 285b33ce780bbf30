// Work that the script engine asks of modules and platform families that are
// not part of the engine itself: the message window, the backlog, buttons,
// graphics, snapshots and the platform's render lock. The engine calls them
// through this one table. Each entry starts as a no-op that does nothing and
// answers "nothing there"; the module that owns the work installs its
// function when it is built, so the engine needs no edit when it arrives.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

struct EngineHooks {
  // Platform render lock, taken around each instruction of a background run.
  void (*renderLockEnter)();
  void (*renderLockLeave)();

  // Applies every queued display request at once (the reset opcode and the
  // end of a history skip).
  void (*displayQueueRun)(GameContext* ctx);

  // Snapshots: capture the state into save buffer 1 from its position; read
  // it back after a reset.
  void (*snapshotCapture)(GameContext* ctx);
  void (*snapshotRestore)(GameContext* ctx);

  // Backlog: the jump-button label (a code offset, 0 = none).
  uint32_t (*historyJumpLabel)(GameContext* ctx);
  // The end of a history skip covers the screen black on layer 65 and applies
  // the display queue at once.
  void (*historySkipCover)(GameContext* ctx);

  // Buttons: ignore input for ms from now.
  void (*buttonInputLock)(GameContext* ctx, uint32_t ms);

  // Message window, for the wait commands. The click-latch entries start on
  // the engine's ClickLatch (scheduler_words.h).
  int (*clickThroughIs)(GameContext* ctx);         // the click-through switch
  int (*clickLatchIs)(GameContext* ctx);           // the latch is on
  int (*clickLatchAutoIs)(GameContext* ctx);       // both auto-advance bytes set
  void (*clickLatchClear)(GameContext* ctx, bool autoBytesToo);
  uint32_t (*textFlags)(GameContext* ctx);
  void (*textFlagsSet)(GameContext* ctx, uint32_t flags);
  void (*textWaitBegin)(GameContext* ctx);         // starts the window's click wait
  void (*textWaitSet)(GameContext* ctx, uint32_t start, int32_t length);
  int (*textSkipWaitIs)(GameContext* ctx);         // the window's skip-wait word
  int (*voiceWaitIs)(GameContext* ctx);            // auto advance waits for a voice
  int (*bgvPlayingIs)(GameContext* ctx);           // a background voice plays

  // Action engine: end the actions of every action list.
  void (*actionUninitAll)(GameContext* ctx);

  // --- The main task's calls --------------------------------------------
  // Render list family: create a list (0 = failure), make it the active one,
  // release it. The release needs the render context: the main task makes it
  // on the game thread.
  KuvHandle (*renderInit)();
  void (*renderSetActive)(KuvHandle list);
  void (*renderUninit)(KuvHandle list);

  // Screen transitions and effects.
  int (*effectIs)();        // a screen transition runs
  int (*effectEnableIs)();  // effects are switched on

  // graphic.dat (the graphics module keeps the table).
  void (*graphicDataLoad)(GameContext* ctx);
  void (*graphicDataRelease)(GameContext* ctx);

  // Sound: the 8 background-voice channels set to their start values; the
  // per-frame clean-up of SE, BGM and voice channels.
  void (*bgvChannelsInit)(GameContext* ctx);
  void (*soundUpdate)(GameContext* ctx);

  // The modules' per-frame updates, in the main update's order: clear the
  // per-frame transform channels of every live graphic object, the action
  // lists, the .ani players, the layers, the followers, and pushing every
  // transform to its platform sprite.
  void (*graphicClearFrameChannels)(GameContext* ctx);
  void (*actionUpdate)(GameContext* ctx);
  void (*animUpdate)(GameContext* ctx);
  void (*graphicUpdate)(GameContext* ctx);
  void (*followersUpdate)(GameContext* ctx);
  void (*graphicApplyAll)(GameContext* ctx);

  // Scheduler: the running screen effects and timed releases (non-zero: the
  // scheduler ends for this frame), the sync test of the action lists, the
  // button groups and system buttons (non-zero: one reacted and moved the
  // program counter), and the message window's wait.
  int (*screenEffectsUpdate)(GameContext* ctx);
  int (*actionSyncIs)(GameContext* ctx);
  int (*buttonUpdate)(GameContext* ctx);
  int (*systemButtonUpdate)(GameContext* ctx);
  void (*textWaitUpdate)(GameContext* ctx);

  // Release at the end, in the main release's order.
  void (*textRelease)(GameContext* ctx);
  void (*buttonReleaseAll)(GameContext* ctx);
  void (*seReleaseAll)(GameContext* ctx);
  void (*bgmRelease)(GameContext* ctx);
  void (*voiceRelease)(GameContext* ctx);
  void (*actionRelease)(GameContext* ctx);
  void (*graphicReset)(GameContext* ctx);
  void (*animReleaseAll)(GameContext* ctx);
  void (*selectRelease)(GameContext* ctx);
  void (*playerNameClose)(GameContext* ctx);

  // Backlog jump file of the current point (skip_point_set).
  void (*historySnapshotWrite)(GameContext* ctx);
  // The all-mosaic word of the SystemRecord (set by a system command).
  int (*allMosaicIs)(GameContext* ctx);
};

// Entries of modules that are not built yet are no-ops that do nothing and
// answer "nothing there"; three answer so that a game still runs without
// them: renderInit gives kNoRenderList, effectEnableIs says effects are on.
constexpr KuvHandle kNoRenderList = 0xFFFFFFFFu;

// The table in use. Entries are never null.
EngineHooks& AdvEngineHooks();
// Puts every entry back to its no-op (tests).
void AdvEngineHooksReset();
