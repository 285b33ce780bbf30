#include <cstring>

#include "tests/support/engine_fixture.h"

namespace {

TEST(GameState, ResetClearsTheScriptSideAndKeepsTheRest) {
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
  gs->system.words[7] = 50;

  AdvScriptReset(ctx);

  const ScriptState& s = ctx->state;
  const int32_t pattern = 0x5A5A5A5A;
  // The marked words are cleared; word 4 only in its first byte.
  EXPECT_EQ(s.priorityBase, 0);
  EXPECT_EQ(s.keyCancelSaved, 0);
  EXPECT_EQ(s.skipOn, 0);
  EXPECT_EQ(s.skipOnRest[0], 0x5A);
  EXPECT_EQ(s.autoOn, 0);
  EXPECT_EQ(s.sceneSkip, 0);
  EXPECT_EQ(s.historySkip, 0);
  EXPECT_EQ(s.beginSkip, 0);
  EXPECT_EQ(s.beginSkipLatch, 0u);
  EXPECT_EQ(s.keyCancel, pattern);
  EXPECT_EQ(s.sceneSkipCount, pattern);
  EXPECT_EQ(s.unwindFramePairs, pattern);
  EXPECT_EQ(s.skipState, pattern);

  const ScriptVars& v = ctx->vars;
  EXPECT_EQ(v.argIndex, 0);
  EXPECT_EQ(v.frameTop, 0);
  EXPECT_EQ(v.frameBase, 0);
  EXPECT_EQ(v.argStack[63], 0);
  EXPECT_EQ(v.workRegisters[254], 0);
  EXPECT_EQ(v.frameLocals[511], 0);
  EXPECT_EQ(v.userMemory[1023], 0);
  EXPECT_EQ(v.memoryStack.depth, 0);
  EXPECT_EQ(v.memoryStack.levels[31][255], 0);
  EXPECT_EQ(v.tempMemory[4095], pattern);
  EXPECT_EQ(v.systemMemory[0], pattern);
  EXPECT_EQ(v.stringVariables[15][2046], 0x5A);
  EXPECT_EQ(v.activeString, pattern);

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
  EXPECT_EQ(ctx->cursor.pc, 40u);
  EXPECT_EQ(ctx->thread.label, 0u);
  EXPECT_EQ(ctx->messages.pending, 0);
  EXPECT_EQ(ctx->messages.slots[7].parameter, 0);
  EXPECT_EQ(ctx->messages.label, uint32_t(pattern));
  EXPECT_EQ(ctx->playerName.length, 0);
  EXPECT_EQ(ctx->playerName.name[0], 0);
  EXPECT_EQ(gs->system.words[7], 50);
}

TEST(GameState, ContextIsFoundFromItsState) {
  GameStatePtr gs = NewGameState();
  EXPECT_EQ(AdvGameStateOf(&gs->ctx), gs.get());
  EXPECT_EQ(reinterpret_cast<char*>(&gs->ctx) - reinterpret_cast<char*>(gs.get()), 824);
}

}  // namespace
