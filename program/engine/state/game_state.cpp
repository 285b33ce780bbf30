#include "program/engine/state/game_state.h"

#include <cstring>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/util.h"
#include "program/engine/vm/return_list.h"

namespace {

template <typename T>
void Clear(T& block) {
  UtilZeroSparse(&block, sizeof block);
}

void ScriptStateClear(ScriptState& s) {
  s.priorityBase = 0;
  s.keyCancelSaved = 0;
  s.skipOn = 0;
  s.autoOn = 0;
  s.sceneSkip = 0;
  s.historySkip = 0;
  s.beginSkip = 0;
  s.beginSkipLatch = 0;
  Clear(s.skipPoint);
}

void ScriptVarsClear(ScriptVars& v) {
  v.argIndex = 0;
  v.frameTop = 0;
  v.frameBase = 0;
  Clear(v.memoryStack);
  Clear(v.argStack);
  Clear(v.workRegisters);
  Clear(v.frameLocals);
  Clear(v.userMemory);
}

}  // namespace

// The modules' steps go through their hooks, in this order: a module that
// arrives fills its hook and the order stays.
void AdvScriptReset(GameContext* ctx) {
  EngineHooks& hooks = AdvEngineHooks();
  hooks.platform.endUpdate();
  ScriptStateClear(ctx->state);
  AdvClickLatchClear();

  hooks.anim.releaseAll(ctx);
  hooks.fx.reset(ctx);
  hooks.text.release(ctx);
  hooks.buttons.releaseAll(ctx);

  SaveState& save = ctx->save;
  save.afterLoadLabel = -1;
  save.snapshotValid = 0;
  save.savePointLock = 0;
  save.screenThumbnail = 1;

  AdvSoundChannelsRelease(ctx);
  hooks.graphic.reset(ctx);
  hooks.select.release(ctx);
  hooks.action.release(ctx);
  hooks.history.clear(ctx);
  Clear(ctx->thread);

  // A shake or flash that holds a script point gives it back.
  hooks.effect.release(ctx);
  if (ctx->effects.waitBits != 0) AdvScriptPointPop(ctx);
  Clear(ctx->effects);

  hooks.playerName.close(ctx);
  Clear(ctx->wait);
  Clear(ctx->cursor.points);
  ctx->cursor.count = 0;
  ScriptVarsClear(ctx->vars);
  ctx->messages.pending = 0;
  Clear(ctx->messages.slots);

  hooks.graphic.followersClear(ctx);
  Clear(ctx->playerName);
  hooks.sound.resetBlockClear(ctx);
  hooks.tips.leaveCall(ctx);

  // Pending display requests and the whole return list.
  AdvTaggedListFreeAll(ctx);
}
