// Group 0x12, engine state: the platform's counters and debug flag, the
// start-up words, flag B, the mosaic switch of thumbnails and the favourite
// memory.
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/state/engine_state.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/state/script_vars.h"
#include "host/sjis.h"
#include "program/engine/system/startup_settings.h"

namespace {

// Answers script queries about the engine and keeps three pieces of state of its own: the
// favourite memory, its capacity and flag B. They are file-wide globals, not part of the
// GameContext, and start at zero. Scripts reach them through the commands, other code through the
// accessors at the end, which hand out the storage itself without a range check.
int32_t g_favoriteMemory[kFavoriteMemorySize];
int32_t g_favoriteCapacity = 0;
int32_t g_flagB = 0;

int GetAllocCount(GameContext* ctx) {
  AdvSetResult(ctx, Kuv().KuvGetAllocCount());
  return 1;
}

int IsDebug(GameContext* ctx) {
  AdvSetResult(ctx, Kuv().KuvDebugIs());
  return 1;
}

int GetStartupValue(GameContext* ctx) {
  // Until start-up has finished the answer is 0 and the game state is not read.
  AdvSetResult(ctx, AdvStartupSettings().started ? AdvGameStateOf(ctx)->startValue : 0);
  return 1;
}

// Nothing in this program writes the start-up word it reads.
int GetRunFlag(GameContext* ctx) {
  AdvSetResult(ctx, 0);
  return 1;
}

// The slot without a named command answers 0: this program keeps no record
// to build another value from.
int Unnamed00120011(GameContext* ctx) {
  AdvSetResult(ctx, 0);
  return 1;
}

int GetFlagB(GameContext* ctx) {
  AdvSetResult(ctx, g_flagB);
  return 1;
}

int SetFlagB(GameContext* ctx) {
  // Stored as 0 or 1, so a script that sets 5 reads back 1.
  g_flagB = AdvArgPop(ctx) != 0;
  return 1;
}

int IsMosaicThumbnail(GameContext* ctx) {
  // The conditional applies to the whole "or": either the saved setting or the system-wide switch
  // is enough for 1.
  AdvSetResult(ctx, ctx->save.mosaic || AdvEngineHooks().system.allMosaicIs(ctx) ? 1 : 0);
  return 1;
}

bool FavoriteIndexOk(int32_t index) { return index >= 0 && index < kFavoriteMemorySize; }

int FavSetMem(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  // Both operands are popped before the range check, so a bad index still leaves the stack
  // balanced.
  int32_t value = AdvArgPop(ctx);
  if (!FavoriteIndexOk(index)) {
    Kuv().KuvDebugPrintf(0, "", SJ("favsetmem : 範囲オーバーです[%d]").c_str(), index);
    // The result is written only on this failing path; a successful store leaves it as it was.
    AdvSetResult(ctx, 0);
    return 1;
  }
  g_favoriteMemory[index] = value;
  return 1;
}

int FavGetMem(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  if (!FavoriteIndexOk(index)) {
    Kuv().KuvDebugPrintf(0, "", SJ("favgetmem : 範囲オーバーです[%d]").c_str(), index);
    // A bad index reads as 0, which a script cannot tell from a stored 0.
    AdvSetResult(ctx, 0);
    return 1;
  }
  AdvSetResult(ctx, g_favoriteMemory[index]);
  return 1;
}

int FavSetCapacity(GameContext* ctx) {
  // The capacity is only stored: FavoriteIndexOk checks against the fixed kFavoriteMemorySize, not
  // against this value.
  g_favoriteCapacity = AdvArgPop(ctx);
  return 1;
}

}  // namespace

// Callers write straight into the array, so they must keep their index below kFavoriteMemorySize
// themselves.
int32_t* AdvFavoriteMemory() { return g_favoriteMemory; }
int32_t& AdvFavoriteCapacity() { return g_favoriteCapacity; }
int32_t& AdvFlagB() { return g_flagB; }

void RegisterUtilityStateCommands(CommandTable& table) {
  table.Set(CMD_get_alloc_count, GetAllocCount);
  table.Set(CMD_is_debug, IsDebug);
  table.Set(CMD_get_startup_value, GetStartupValue);
  table.Set(CMD_get_run_flag, GetRunFlag);
  table.Set(CMD_unnamed_00120011, Unnamed00120011);
  table.Set(CMD_get_flag_b, GetFlagB);
  table.Set(CMD_set_flag_b, SetFlagB);
  table.Set(CMD_is_mosaic_thumbnail, IsMosaicThumbnail);
  table.Set(CMD_favsetmem, FavSetMem);
  table.Set(CMD_favgetmem, FavGetMem);
  table.Set(CMD_fav_set_capacity, FavSetCapacity);
}
