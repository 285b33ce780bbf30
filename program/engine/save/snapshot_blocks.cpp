#include "program/engine/save/snapshot_blocks.h"

#include <algorithm>

#include "program/engine/save/snapshot.h"
#include "program/engine/vm/return_list.h"

namespace {

using host::ByteCursor;
using host::Field;

// A block of fixed size passes the check when it fits.
template <size_t kSize>
bool Fits(const GameContext*, ByteCursor& c) {
  return c.Skip(kSize);
}

void UserMemory(GameContext* ctx, ByteCursor& c) { Field(c, ctx->vars.userMemory); }

void MemoryStackBlock(GameContext* ctx, ByteCursor& c) {
  MemoryStack& m = ctx->vars.memoryStack;
  Field(c, m.depth);
  Field(c, m.levels);
}

void StringVariables(GameContext* ctx, ByteCursor& c) {
  Field(c, ctx->vars.activeString);
  Field(c, ctx->vars.stringVariables);
  if (c.reading())
    for (char* text : ctx->vars.stringVariables) text[kStringVariableSize - 1] = '\0';
}

void ScriptWords(GameContext* ctx, ByteCursor& c) {
  Field(c, ctx->state.priorityBase);
  Field(c, ctx->state.keyCancelSaved);
}

void SkipPointWords(GameContext* ctx, ByteCursor& c) {
  Field(c, ctx->state.skipPoint[1]);
  Field(c, ctx->state.skipPoint[2]);
}

// SystemMemory[509] and [511]; a restore puts them into ScriptState words 14
// and 15, and the load commands decide what becomes of them.
void HistoryCounters(GameContext* ctx, ByteCursor& c) {
  if (c.reading()) {
    Field(c, ctx->state.loadWord);
    Field(c, ctx->state.historyLoadWord);
  } else {
    Field(c, ctx->vars.systemMemory[509]);
    Field(c, ctx->vars.systemMemory[511]);
  }
}

void ArgStack(GameContext* ctx, ByteCursor& c) {
  Field(c, ctx->vars.argIndex);
  Field(c, ctx->vars.argStack);
}

void Frames(GameContext* ctx, ByteCursor& c) {
  Field(c, ctx->vars.frameBase);
  Field(c, ctx->vars.frameTop);
  Field(c, ctx->vars.frameLocals);
}

// The name fills its 32 bytes (its length says how many count): all of them
// come back as they were; a length outside the field is cut to it.
void PlayerName(GameContext* ctx, ByteCursor& c) { Field(c, ctx->playerName.name); }

void PlayerNameWords(GameContext* ctx, ByteCursor& c) {
  PlayerNameState& p = ctx->playerName;
  Field(c, p.length);
  Field(c, p.changed);
  if (c.reading()) p.length = std::clamp<int32_t>(p.length, 0, int32_t(sizeof p.name));
}

void ScriptThread(GameContext* ctx, ByteCursor& c) {
  ScriptThreadState& t = ctx->thread;
  Field(c, t.created);
  Field(c, t.enabled);
  Field(c, t.runningCount);
  Field(c, t.label);
  Field(c, t.labelNumber);
}

// The return list: a count, then the script points oldest first; entry types
// are not kept (every entry comes back as a plain return).
void ReturnListSave(GameContext* ctx, ByteCursor& c) {
  uint32_t n = uint32_t(AdvDataEntryCount(ctx, kListReturn));
  Field(c, n);
  for (uint32_t i = n; i-- > 0;) {
    const DataEntry* e = AdvDataEntryGet(ctx, kListReturn, i);
    uint32_t point = e ? e->value : 0;
    Field(c, point);
  }
}

void ReturnListLoad(GameContext* ctx, ByteCursor& c) {
  uint32_t n = 0;
  if (!Field(c, n) || n > c.remaining() / 4) {
    c.Skip(c.remaining() + 1);  // the count is beyond the snapshot: nothing more is read
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t point = 0;
    Field(c, point);
    AdvDataEntryPush(ctx, kListReturn, point, kEntryGosub);
  }
}

bool ReturnListCheck(const GameContext*, ByteCursor& c) {
  uint32_t n = 0;
  return Field(c, n) && n <= c.remaining() / 4 && c.Skip(4 * size_t(n));
}

}  // namespace

void AdvSnapshotEngineBlocksRegister() {
  AdvSnapshotBlockRegister(kBlockUserMemory, {UserMemory, UserMemory, Fits<4096>});
  AdvSnapshotBlockRegister(kBlockMemoryStack, {MemoryStackBlock, MemoryStackBlock, Fits<32772>});
  AdvSnapshotBlockRegister(kBlockStringVariables, {StringVariables, StringVariables, Fits<32756>});
  AdvSnapshotBlockRegister(kBlockScriptWords, {ScriptWords, ScriptWords, Fits<8>});
  AdvSnapshotBlockRegister(kBlockSkipPointWords, {SkipPointWords, SkipPointWords, Fits<8>});
  AdvSnapshotBlockRegister(kBlockHistoryCounters, {HistoryCounters, HistoryCounters, Fits<8>});
  AdvSnapshotBlockRegister(kBlockArgStack, {ArgStack, ArgStack, Fits<260>});
  AdvSnapshotBlockRegister(kBlockFrames, {Frames, Frames, Fits<2056>});
  AdvSnapshotBlockRegister(kBlockPlayerName, {PlayerName, PlayerName, Fits<32>});
  AdvSnapshotBlockRegister(kBlockPlayerNameWords, {PlayerNameWords, PlayerNameWords, Fits<8>});
  AdvSnapshotBlockRegister(kBlockScriptThread, {ScriptThread, ScriptThread, Fits<20>});
  AdvSnapshotBlockRegister(kBlockReturnList, {ReturnListSave, ReturnListLoad, ReturnListCheck});
}
