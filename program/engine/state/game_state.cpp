#include "program/engine/state/game_state.h"

#include <cstring>

#include "program/engine/vm/return_list.h"
#include "program/engine/run/scheduler_words.h"

namespace {

template <typename T>
void Clear(T& block) {
  std::memset(&block, 0, sizeof block);
}

}  // namespace

// The steps of the reset that belong to modules not built yet (window redraw,
// click latch, animation players, layer fx, message window, buttons, sound
// channels, layers, choices, actions, backlog entries, screen effects, the
// player-name window and the follower table) join here with those modules,
// in the order of the reset.
void AdvScriptReset(GameContext* ctx) {
  ScriptState& s = ctx->state;
  s.priorityBase = 0;
  s.keyCancelSaved = 0;
  s.skipOn = 0;
  s.autoOn = 0;
  s.sceneSkip = 0;
  s.historySkip = 0;
  s.beginSkip = 0;
  s.beginSkipLatch = 0;
  Clear(s.skipPoint);
  AdvClickLatchClear();

  SaveState& save = ctx->save;
  save.afterLoadLabel = -1;
  save.snapshotValid = 0;
  save.savePointLock = 0;
  save.screenThumbnail = 1;

  Clear(ctx->thread);

  Clear(ctx->wait);
  Clear(ctx->cursor.points);
  ctx->cursor.count = 0;

  ScriptVars& v = ctx->vars;
  v.argIndex = 0;
  v.frameTop = 0;
  v.frameBase = 0;
  Clear(v.memoryStack);
  Clear(v.argStack);
  Clear(v.workRegisters);
  Clear(v.frameLocals);
  Clear(v.userMemory);

  ctx->messages.pending = 0;
  Clear(ctx->messages.slots);

  Clear(ctx->playerName);

  // Pending display requests and the whole return list.
  AdvTaggedListFreeAll(ctx);
}
