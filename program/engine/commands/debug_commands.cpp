// Group 0x0F: trace lines and formatted traces into the debug windows, the
// VM dump, the argument-stack index and the frame base, the debug window
// state, a message box, every file marked seen, and the scene title.
#include <algorithm>
#include <cstring>

#include "host/msgbox.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/dialogs.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"

namespace {

constexpr int kOutputWindow = 16;
// DebugBreak reads this many entries of systemButtons, so it must not exceed the size of that
// array.
constexpr int kSystemButtons = 32;

// The expanded title of the last set_window_text (debug mode).
char g_sceneTitle[260];

// The operand is popped and its text read in every mode; debug mode decides only whether the line
// is written. Skipping the pop would leave the argument stack one value too deep.
int DebugPrint(GameContext* ctx) {
  std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 520 + 5);
  if (Kuv().KuvDebugIs()) CommandTraceTo(kOutputWindow, "%s", text.c_str());
  return 1;
}

// Unlike debug_print, this shows its box whether debug mode is on or not.
int MessageBoxCommand(GameContext* ctx) {
  std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 520 + 5);
  AdvDialogs().messageBox(text, "messagebox", host::kMbOk | host::kMbTopmost);
  return 1;
}

// Only debug mode touches the window caption. Both pops, the end of the begin-skip section and the
// save point happen in every mode, so the script's state does not depend on debug mode.
int SetWindowText(GameContext* ctx) {
  uint32_t title = uint32_t(AdvArgPop(ctx));
  int32_t mode = AdvArgPop(ctx);
  if (Kuv().KuvDebugIs()) {
    const char* product = AdvStartupSettings().productName;
    std::string caption = product;
    if (title != kNoText) {
      // 259 + 5 bytes of work buffer give at most 259 bytes of title, which with a terminator fill
      // g_sceneTitle.
      std::string text = CommandText(ctx, title, sizeof g_sceneTitle - 1 + 5);
      char expanded[sizeof g_sceneTitle] = {};
      // Without the expansion the title stands as it is.
      if (!AdvEngineHooks().text.expand(ctx, text.c_str(), expanded, int(sizeof expanded)))
        std::memcpy(expanded, text.data(), std::min(text.size(), sizeof expanded - 1));
      // Ends the title even if the expansion filled the whole buffer.
      expanded[sizeof expanded - 1] = '\0';
      std::memcpy(g_sceneTitle, expanded, sizeof g_sceneTitle);
      const int count = Kuv().KuvGetAllocCount();
      CommandTraceTo(kOutputWindow, "-- %s -- / mem_cnt=%d", g_sceneTitle, count);
      CommandTraceTo(0, "-- %s -- / mem_cnt=%d", g_sceneTitle, count);
      // With the product name "Game" and the title "Scene 1", mode 1 gives "Scene 1" and any other
      // mode "Game - Scene 1". Without a title the product name stands alone.
      caption = mode == 1 ? std::string(g_sceneTitle) : caption + " - " + g_sceneTitle;
    }
    Kuv().KuvWindowSetTitle(caption.c_str());
    CommandTrace("set_window_text %s", caption.c_str());
  }
  // Both words are cleared before the save point, so the capture hook runs with the begin-skip
  // section already over.
  ctx->state.beginSkip = 0;
  ctx->state.beginSkipLatch = 0;
  CommandSavePoint(ctx);
  return 1;
}

int DebugMarkAllSeen(GameContext* ctx) {
  GameState* gs = AdvGameStateOf(ctx);
  // Sets each bit of the table, including spare bits in its last byte. A table that was not
  // allocated is left alone.
  if (gs->fileSeenBits) std::memset(gs->fileSeenBits, 0xFF, gs->fileSeenBytes);
  return 1;
}

int DebugPrintf(GameContext* ctx) {
  AdvDebugOutputCore(ctx, kOutputWindow);
  return 1;
}

int SetDebugWindowState(GameContext* ctx) {
  int32_t state = AdvArgPop(ctx);
  // The result is read before the new state is set, so the script gets the previous state and can
  // put it back later.
  AdvSetResult(ctx, Kuv().KuvDebugWindowGetState());
  Kuv().KuvDebugWindowSetState(state);
  return 1;
}

int GetDebugWindowState(GameContext* ctx) {
  AdvSetResult(ctx, Kuv().KuvDebugWindowGetState());
  return 1;
}

int GetFrameBase(GameContext* ctx) {
  AdvSetResult(ctx, ctx->vars.frameBase);
  return 1;
}

// Pops nothing, so the answer is the number of arguments waiting on the stack at the call.
int GetStackPos(GameContext* ctx) {
  AdvSetResult(ctx, ctx->vars.argIndex);
  return 1;
}

// Values that would leave the ArgStack or the FrameLocals are refused:
// later pops and frame accesses must stay inside them.
int SetBounded(GameContext* ctx, int32_t* word, int32_t max, const char* command, const char* table) {
  // The pop comes before the write. For set_stack_pos this matters, since the accepted value must
  // replace the index that the pop left behind.
  int32_t value = AdvArgPop(ctx);
  // max itself is accepted: an argument index equal to kArgStackSize means a full stack. A refused
  // value leaves the word as the pop left it, and the command still returns 1.
  if (value < 0 || value > max) {
    CommandTraceTo(0, "%s : %d is outside the %s", command, value, table);
    return 1;
  }
  *word = value;
  return 1;
}

int SetStackPos(GameContext* ctx) {
  return SetBounded(ctx, &ctx->vars.argIndex, kArgStackSize, "set_stack_pos", "argument stack");
}
int SetFrameBase(GameContext* ctx) {
  return SetBounded(ctx, &ctx->vars.frameBase, kFrameLocalCount, "set_frame_base", "frame locals");
}

// Reads one 32-bit word of an entry by its position: word 0 is bytes 0 to 3, word 1 is bytes 4 to
// 7. DebugBreak prints these two as bInit and bEnable, so moving fields within the first 8 bytes
// of an entry changes what its trace means.
int32_t SystemButtonWord(const GameContext* ctx, int entry, int word) {
  int32_t value = 0;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&ctx->systemButtons.entries[entry]) + 4 * size_t(word), 4);
  return value;
}

// Writes its dump to the trace window and returns 1 like the other commands; nothing here halts
// the script.
int DebugBreak(GameContext* ctx) {
  const ScriptVars& v = ctx->vars;
  CommandTrace("-- debug_break --");
  CommandTrace("scrpt point: 0x%X", ctx->cursor.pc);
  CommandTrace("stack point: 0x%X (%d / MAX 64)", v.argIndex, v.argIndex);
  CommandTrace("ebp : 0x%08X (%d)", v.frameBase, v.frameBase);
  CommandTrace("btn dwInvalidTime=%d", AdvButtonHeaderGet(ctx).lockLength);
  for (int n = 0; n < kSystemButtons; ++n)
    CommandTrace("btn [%d] bInit=%d / bEnable=%d", n, SystemButtonWord(ctx, n, 0), SystemButtonWord(ctx, n, 1));
  // The index is clamped so that the walk stays inside argStack. It runs from the newest value
  // down: an index of 3 prints entries 2, 1 and 0.
  const int32_t top = v.argIndex < kArgStackSize ? v.argIndex : kArgStackSize;
  for (int32_t n = top - 1; n >= 0; --n) CommandTrace("stack -- %d[%d (0x%08X)] --", n, v.argStack[n], v.argStack[n]);
  AdvDumpRetStack(ctx);
  CommandTrace("-----------------");
  return 1;
}

int DebugNop(GameContext*) { return 1; }

}  // namespace

void RegisterDebugCommands(CommandTable& table) {
  table.Set(CMD_debug_print, DebugPrint);
  table.Set(CMD_messagebox, MessageBoxCommand);
  table.Set(CMD_set_window_text, SetWindowText);
  table.Set(CMD_debug_mark_all_seen, DebugMarkAllSeen);
  table.Set(CMD_debug_printf, DebugPrintf);
  table.Set(CMD_set_debug_window_state, SetDebugWindowState);
  table.Set(CMD_get_debug_window_state, GetDebugWindowState);
  table.Set(CMD_get_frame_base, GetFrameBase);
  table.Set(CMD_get_stack_pos, GetStackPos);
  table.Set(CMD_set_stack_pos, SetStackPos);
  table.Set(CMD_debug_break, DebugBreak);
  table.Set(CMD_set_frame_base, SetFrameBase);
  // The second name shares the handler of get_stack_pos, so a change there affects both commands.
  table.Set(CMD_get_stack_pos2, GetStackPos);
  table.Set(CMD_debug_nop, DebugNop);
}
