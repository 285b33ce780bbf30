// Mouse, keys, pads and the cursor.
#include "host/input_query.h"
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/settings/settings_commands.h"

namespace {

// Bit tested in the first operand of key_canncel, only to choose whether the debug trace appears.
constexpr uint32_t kKeyCtrl = 0x08;
// The system's number for its arrow, carried in a pointer parameter by SetCursor; it is not the
// address of a string.
constexpr uintptr_t kArrowCursor = 0x7F00;

// Both operands are TempMemory indices, not values. Each is checked on its own by
// AdvSettingsStore, so -1 and 5 store only the y position, in entry 5.
int GetMousePos(GameContext* ctx) {
  const int32_t xVar = AdvArgPop(ctx);
  const int32_t yVar = AdvArgPop(ctx);
  AdvSettingsStore(ctx, xVar, Kuv().KuvInputGetMouseX());
  AdvSettingsStore(ctx, yVar, Kuv().KuvInputGetMouseY());
  return 1;
}

// The two masks are kept in the game state as well as handed to the platform, the first as
// keyCancelSaved and the second as keyCancel.
int KeyCancel(GameContext* ctx) {
  const int32_t first = AdvArgPop(ctx);
  const int32_t second = AdvArgPop(ctx);
  ctx->state.keyCancelSaved = first;
  ctx->state.keyCancel = second;
  Kuv().KuvInputKeyCancel(uint32_t(first), uint32_t(second));
  CommandTrace("key_canncel %d", first);
  // A bit test, not a comparison: 0x0A contains 0x08 and traces, 0x07 does not.
  if (Kuv().KuvDebugIs() && (uint32_t(first) & kKeyCtrl) != 0)
    CommandTrace("%s", SJ("CTRLキーの制御がキャンセルされました").c_str());
  return 1;
}

int PushKeyLogClear(GameContext* ctx) {
  ctx->state.keyPushLog = 0;
  return 1;
}

// Reading leaves the log as it is, so a script that wants only later presses runs
// push_key_log_clear first.
int PushKeyLogGet(GameContext* ctx) {
  AdvSetResult(ctx, int32_t(ctx->state.keyPushLog));
  return 1;
}

// Common end of the four mask queries below. The format must hold exactly one %d, since the value
// is its only argument.
int KeyResult(GameContext* ctx, uint32_t value, const char* format) {
  AdvSetResult(ctx, int32_t(value));
  CommandTrace(format, int32_t(value));
  return 1;
}

int GetPullKey(GameContext* ctx) { return KeyResult(ctx, Kuv().KuvInputGetKeyPull(), "[%d] get_pull_key"); }
int GetOnKey(GameContext* ctx) { return KeyResult(ctx, Kuv().KuvInputGetKeyOn(), "[%d] get_on_key"); }
int GetPushKey(GameContext* ctx) { return KeyResult(ctx, Kuv().KuvInputGetKeyPush(), "[%d] get_push_key"); }
int GetOnPad(GameContext* ctx) { return KeyResult(ctx, Kuv().KuvInputGetJoyOn(), "[%d] get_on_pad"); }

int InputClear(GameContext* ctx) {
  Kuv().KuvInputClear();
  Kuv().KuvInputKeyRepeatClear();
  // A pending request to advance the text is dropped too, so input from before the clear cannot
  // move the message on.
  ctx->textWindow.advanceRequest = 0;
  CommandTrace("input_clear");
  return 1;
}

// The key or pad control at this moment, read only while the game window is
// active.
int GetAsyncKey(GameContext* ctx) {
  // Popped before the window check, so the operand is consumed on the inactive path as well, where
  // the result is 0.
  const int32_t key = AdvArgPop(ctx);
  if (!Kuv().IsActive()) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  const int32_t down = host::AsyncKeyDown(key) ? 1 : 0;
  AdvSetResult(ctx, down);
  CommandTrace("[%d] get_async_key %d", down, key);
  return 1;
}

int SetCursorPos(GameContext* ctx) {
  const int32_t x = AdvArgPop(ctx);
  const int32_t y = AdvArgPop(ctx);
  Kuv().KuvCursorSetPos(x, y);
  return 1;
}

int SetCursor(GameContext* ctx) {
  // All three operands are popped before the branch; the arrow case ignores x and y but must still
  // consume them.
  const uint32_t operand = uint32_t(AdvArgPop(ctx));
  const int32_t x = AdvArgPop(ctx);
  const int32_t y = AdvArgPop(ctx);
  if (operand == kNoText) {
    // The second argument is 1 where the first carries a number and 0 below, where it points to a
    // file name.
    Kuv().KuvSetCursor(reinterpret_cast<const char*>(kArrowCursor), 1, 0, 0);
    CommandTrace("set_cursor NULL");
    return 1;
  }
  const std::string name = CommandFileName(ctx, operand) + ".tga";
  Kuv().KuvSetCursor(name.c_str(), 0, x, y);
  CommandTrace("set_cursor %s, %d, %d", name.c_str(), x, y);
  return 1;
}

}  // namespace

void RegisterSettingsInputCommands(CommandTable& table) {
  table.Set(CMD_get_mouse_pos, GetMousePos);
  table.Set(CMD_key_canncel, KeyCancel);
  table.Set(CMD_push_key_log_clear, PushKeyLogClear);
  table.Set(CMD_push_key_log_get, PushKeyLogGet);
  table.Set(CMD_get_pull_key, GetPullKey);
  table.Set(CMD_get_on_key, GetOnKey);
  table.Set(CMD_get_push_key, GetPushKey);
  table.Set(CMD_get_on_pad, GetOnPad);
  table.Set(CMD_input_clear, InputClear);
  table.Set(CMD_get_async_key, GetAsyncKey);
  table.Set(CMD_set_cursor_pos, SetCursorPos);
  table.Set(CMD_set_cursor, SetCursor);
}
