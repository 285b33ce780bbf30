/*
 * Checks what AdvScriptReset does to a game state, once by its result and once by its order. The
 * first test fills the context with a byte pattern, so that a cleared word and an untouched one
 * can be told apart after the reset. The second replaces the modules' hooks with recorders, which
 * log their call and look at the context at that moment, so the engine's own steps can be placed
 * between the hooks. The last test pins where the context lies inside the state that owns it.
 */
#include <cstring>
#include <string>
#include <vector>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/return_list.h"
#include "tests/support/engine_fixture.h"

namespace {

// A word the reset leaves alone still reads 0x5A5A5A5A, while a cleared one reads 0. Fields set by
// hand get a value that differs from the one expected after the reset, except where the field has
// to survive.
TEST(GameState, ResetClearsTheScriptSideAndKeepsTheRest) {
  FakeKuv kuv;
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
  // Fill every block with a pattern (pointers are left null).
  std::memset(&ctx->state, 0x5A, sizeof ctx->state);
  std::memset(&ctx->vars, 0x5A, sizeof ctx->vars);
  std::memset(&ctx->wait, 0x5A, sizeof ctx->wait);
  std::memset(&ctx->thread, 0x5A, sizeof ctx->thread);
  std::memset(&ctx->messages, 0x5A, sizeof ctx->messages);
  std::memset(&ctx->save.saveText, 0x5A, sizeof ctx->save.saveText);
  std::memset(ctx->cursor.points, 0x5A, sizeof ctx->cursor.points);
  // The memset over vars also overwrote these pointers; they go back to null so that nothing can
  // follow the pattern as an address.
  ctx->vars.debugUserMemory = nullptr;
  ctx->vars.debugTempMemory = nullptr;
  ctx->vars.debugSystemMemory = nullptr;
  ctx->vars.debugFrameBase = nullptr;
  ctx->vars.debugFrameTop = nullptr;
  ctx->cursor.count = 3;
  ctx->cursor.pc = 40;
  ctx->save.afterLoadLabel = 8;
  ctx->save.snapshotValid = 1;
  ctx->save.savePointLock = 1;
  ctx->save.screenThumbnail = 0;
  ctx->save.mosaic = 1;
  std::strcpy(ctx->playerName.name, "name");
  ctx->playerName.length = 4;
  // The system words lie outside the context and must come through the reset unchanged.
  gs->system.words[7] = 50;

  AdvScriptReset(ctx);

  const ScriptState& s = ctx->state;
  const int32_t pattern = 0x5A5A5A5A;
  // The marked words are cleared; word 4 only in its first byte.
  EXPECT_EQ(s.priorityBase, 0);
  EXPECT_EQ(s.keyCancelSaved, 0);
  EXPECT_EQ(s.skipOn, 0);
  // Only the single byte skipOn is cleared, so the byte behind it keeps the pattern; a 32-bit
  // store would fail here.
  EXPECT_EQ(s.skipOnRest[0], 0x5A);
  EXPECT_EQ(s.autoOn, 0);
  EXPECT_EQ(s.sceneSkip, 0);
  EXPECT_EQ(s.historySkip, 0);
  EXPECT_EQ(s.beginSkip, 0);
  EXPECT_EQ(s.beginSkipLatch, 0u);
  // These words belong to the same struct as the cleared ones, so the struct must not be wiped as
  // a whole.
  EXPECT_EQ(s.keyCancel, pattern);
  EXPECT_EQ(s.sceneSkipCount, pattern);
  EXPECT_EQ(s.unwindFramePairs, pattern);
  EXPECT_EQ(s.skipState, pattern);

  const ScriptVars& v = ctx->vars;
  EXPECT_EQ(v.argIndex, 0);
  EXPECT_EQ(v.frameTop, 0);
  EXPECT_EQ(v.frameBase, 0);
  // The arrays are probed at their last element, or near it, to show that the clear is not limited
  // to their start.
  EXPECT_EQ(v.argStack[63], 0);
  EXPECT_EQ(v.workRegisters[254], 0);
  EXPECT_EQ(v.frameLocals[511], 0);
  EXPECT_EQ(v.userMemory[1023], 0);
  EXPECT_EQ(v.memoryStack.depth, 0);
  EXPECT_EQ(v.memoryStack.levels[31][255], 0);
  // Temporary memory, system memory and the string variables outlive the reset, though they share
  // a struct with the memory cleared above.
  EXPECT_EQ(v.tempMemory[4095], pattern);
  EXPECT_EQ(v.systemMemory[0], pattern);
  EXPECT_EQ(v.stringVariables[15][2046], 0x5A);
  EXPECT_EQ(v.activeString, pattern);

  // The save words get values of their own, -1 for the label and 1 for the thumbnail, so zeroing
  // them is not enough; mosaic and the save text stay.
  EXPECT_EQ(ctx->save.afterLoadLabel, -1);
  EXPECT_EQ(ctx->save.snapshotValid, 0);
  EXPECT_EQ(ctx->save.savePointLock, 0);
  EXPECT_EQ(ctx->save.screenThumbnail, 1);
  EXPECT_EQ(ctx->save.mosaic, 1);
  EXPECT_EQ(ctx->save.saveText[0], 0x5A);

  EXPECT_EQ(ctx->wait.length, 0);
  EXPECT_EQ(ctx->wait.clear, 0);
  EXPECT_EQ(ctx->cursor.count, 0u);
  EXPECT_EQ(ctx->cursor.points[31], 0u);
  // The script points are dropped but the read position stays at 40, so the reset does not move
  // the script.
  EXPECT_EQ(ctx->cursor.pc, 40u);
  EXPECT_EQ(ctx->thread.label, 0u);
  EXPECT_EQ(ctx->messages.pending, 0);
  EXPECT_EQ(ctx->messages.slots[7].parameter, 0);
  // The pending flag and the slots are cleared while the registered label stays.
  EXPECT_EQ(ctx->messages.label, uint32_t(pattern));
  EXPECT_EQ(ctx->playerName.length, 0);
  EXPECT_EQ(ctx->playerName.name[0], 0);
  EXPECT_EQ(gs->system.words[7], 50);
}

// Every step of the reset in its order: the modules' steps as the calls of
// their hooks, the engine's own steps as what each hook finds done.
struct ResetLog {
  // The hooks are plain function pointers, so their lambdas cannot capture; the log and the
  // expected context have to be static.
  static inline std::vector<std::string> calls;
  static inline GameContext* ctx = nullptr;
};

// Each field set below is something one of the steps must undo, and the recorder of a later hook
// checks that it is gone, or still there if its step comes later.
TEST(GameState, ResetRunsEveryStepInItsOrder) {
  FakeKuv kuv;
  kuv.ServeLists();
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
  ResetLog::calls.clear();
  ResetLog::ctx = ctx;
  ctx->taggedList = kuv.table.KuvListCreate();
  // An entry in the tagged list gives the final count something to prove.
  AdvDataEntryPush(ctx, kListReturn, 40, kEntryGosub);
  ctx->state.skipOn = 1;
  AdvClickLatch().on = 1;
  ctx->save.afterLoadLabel = 3;
  ctx->thread.created = 1;
  ctx->effects.waitBits = 2;  // a flash holds its script point
  ctx->effects.activeBits = 2;
  // Two points separate two steps: releasing the flash gives back one, leaving 1 at
  // playerName.close, and the general clear drops the other, leaving 0 at graphic.followersClear.
  ctx->cursor.count = 2;
  ctx->cursor.points[1] = 24;
  ctx->vars.argIndex = 5;
  ctx->messages.pending = 1;
  ctx->playerName.length = 4;

// The check runs inside the hook, so it sees the context as it is between two steps of the reset.
// The parameter is given the local name ctx because the lambda cannot use the test's variable; the
// cast keeps an empty check from leaving it unused.
#define RECORD(table, entry, check)                                      \
  AdvEngineHooks().table.entry = [](GameContext* c) {                    \
    EXPECT_EQ(c, ResetLog::ctx);                                         \
    ResetLog::calls.push_back(#table "." #entry);                        \
    GameContext* ctx = c;                                                \
    (void)ctx;                                                           \
    check;                                                               \
  };
  // This hook takes no context, so the macro does not fit it.
  AdvEngineHooks().platform.endUpdate = [] { ResetLog::calls.push_back("platform.endUpdate"); };
  RECORD(anim, releaseAll, {
    EXPECT_EQ(ctx->state.skipOn, 0) << "the engine words are cleared first";
    EXPECT_EQ(AdvClickLatch().on, 0) << "then the click latch";
  })
  RECORD(fx, reset, {})
  RECORD(text, release, {})
  RECORD(buttons, releaseAll, {})
  RECORD(sound, seReleaseAll, { EXPECT_EQ(ctx->save.afterLoadLabel, -1) << "the save words come before the sound"; })
  RECORD(sound, bgmRelease, {})
  RECORD(sound, voiceRelease, {})
  RECORD(graphic, reset, {})
  RECORD(select, release, {})
  RECORD(action, release, {})
  RECORD(history, clear, { EXPECT_EQ(ctx->thread.created, 1) << "the thread state goes with the history"; })
  RECORD(effect, release, {
    EXPECT_EQ(ctx->thread.created, 0);
    EXPECT_EQ(ctx->effects.activeBits, 2) << "the effects release what runs before the state is cleared";
  })
  RECORD(playerName, close, {
    EXPECT_EQ(ctx->cursor.count, 1u) << "the flash gave its script point back";
    EXPECT_EQ(ctx->effects.waitBits, 0);
    EXPECT_EQ(ctx->effects.activeBits, 0);
  })
  RECORD(graphic, followersClear, {
    EXPECT_EQ(ctx->cursor.count, 0u) << "waits and script points are cleared before the followers";
    EXPECT_EQ(ctx->vars.argIndex, 0);
    EXPECT_EQ(ctx->messages.pending, 0);
    EXPECT_EQ(ctx->playerName.length, 4);
  })
  RECORD(sound, resetBlockClear, { EXPECT_EQ(ctx->playerName.length, 0); })
  RECORD(tips, leaveCall, {})
#undef RECORD

  AdvScriptReset(ctx);
  // The hook table is global, so the recorders are removed before later tests can run into them.
  AdvEngineHooksReset();

  // Comparing the whole list catches a step that is missing, doubled or swapped.
  EXPECT_EQ(ResetLog::calls, (std::vector<std::string>{
                                 "platform.endUpdate", "anim.releaseAll", "fx.reset", "text.release",
                                 "buttons.releaseAll", "sound.seReleaseAll", "sound.bgmRelease",
                                 "sound.voiceRelease", "graphic.reset", "select.release", "action.release",
                                 "history.clear", "effect.release", "playerName.close", "graphic.followersClear",
                                 "sound.resetBlockClear", "tips.leaveCall"}));
  EXPECT_EQ(AdvDataEntryCount(ctx, kListReturn), 0) << "the tagged list is emptied last";
  // The reset empties the list but does not release it, so the handle created above is released
  // here.
  kuv.table.KuvListRelease(ctx->taggedList);
  ctx->taggedList = nullptr;
}

// The way back from a context to its state relies on a fixed distance of 824 bytes. A change in
// the size of what lies before ctx shows up here.
TEST(GameState, ContextIsFoundFromItsState) {
  GameStatePtr gs = NewGameState();
  EXPECT_EQ(AdvGameStateOf(&gs->ctx), gs.get());
  EXPECT_EQ(reinterpret_cast<char*>(&gs->ctx) - reinterpret_cast<char*>(gs.get()), 824);
}

}  // namespace
