// The settings words of the SystemRecord, and the window, the monitor, the
// screen metrics and the search folders.
#include "host/display_query.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/command_table.h"
#include "program/message/settings/settings_commands.h"

namespace {

// Returns a reference into the record, so one helper serves both reads and writes. The index is
// not range-checked; callers here pass kSys constants.
int32_t& SystemWord(GameContext* ctx, int word) { return AdvGameStateOf(ctx)->system.words[word]; }

// Tells the platform first, then records the mode. get_window_mode later answers from the record
// without asking the platform, so both must be updated together.
int SetWindowMode(GameContext* ctx) {
  const int32_t mode = AdvArgPop(ctx);
  Kuv().KuvWindowChangeMode(mode);
  SystemWord(ctx, kSysWindowMode) = mode;
  return 1;
}

int GetWindowMode(GameContext* ctx) {
  AdvSetResult(ctx, SystemWord(ctx, kSysWindowMode));
  return 1;
}

// Only the record changes; no platform call goes with this word, so the setting works through
// whatever reads the word later.
int SetSkipUnread(GameContext* ctx) {
  SystemWord(ctx, kSysSkipUnread) = AdvArgPop(ctx);
  return 1;
}

int GetSkipUnread(GameContext* ctx) {
  AdvSetResult(ctx, SystemWord(ctx, kSysSkipUnread));
  return 1;
}

// Writes the value to the platform and to the record. The getter below asks the platform, not the
// record, so storing the word alone would not change what a script reads back.
int SetEffectEnable(GameContext* ctx) {
  const int32_t value = AdvArgPop(ctx);
  Kuv().KuvEffectEnable(value);
  SystemWord(ctx, kSysTransitions) = value;
  return 1;
}

int GetEffectEnable(GameContext* ctx) {
  AdvSetResult(ctx, Kuv().KuvEffectEnableIs());
  return 1;
}

// Stored and traced only; the window is not touched at this point.
int AspectPositionEnable(GameContext* ctx) {
  const int32_t value = AdvArgPop(ctx);
  SystemWord(ctx, kSysAspectPosition) = value;
  CommandTrace("aspect_position_enable %d", value);
  return 1;
}

int IsAspectPositionEnable(GameContext* ctx) {
  AdvSetResult(ctx, SystemWord(ctx, kSysAspectPosition));
  return 1;
}

int SetAllMosaicThumbnail(GameContext* ctx) {
  const int32_t value = AdvArgPop(ctx);
  SystemWord(ctx, kSysAllMosaic) = value;
  CommandTrace("set_allmosaicthumbnail %d", value);
  return 1;
}

int SetHideCursorTime(GameContext* ctx) {
  const int32_t ms = AdvArgPop(ctx);
  SystemWord(ctx, kSysCursorHideTime) = ms;
  // The record keeps the signed value while the platform takes it unsigned, so a negative time
  // arrives as a very large one: -1 becomes 4294967295.
  Kuv().KuvCursorSetAutoHideTime(uint32_t(ms));
  CommandTrace("set_hide_cursor_time %d", ms);
  return 1;
}

int GetHideCursorTime(GameContext* ctx) {
  const int32_t ms = SystemWord(ctx, kSysCursorHideTime);
  AdvSetResult(ctx, ms);
  CommandTrace("[%d]get_hide_cursor_time", ms);
  return 1;
}

// The operand popped first is also the first one passed on. The size is not written to the
// SystemRecord.
int ChangeWindowSize(GameContext* ctx) {
  const int32_t first = AdvArgPop(ctx);
  const int32_t second = AdvArgPop(ctx);
  Kuv().KuvChangeWindowSize(first, second);
  CommandTrace("change_window_size %d, %d", first, second);
  return 1;
}

// Unlike the window mode, the aspect mode is not kept in the record here, which is why
// get_aspect_mode asks the platform.
int ChangeAspectMode(GameContext* ctx) {
  const int32_t mode = AdvArgPop(ctx);
  Kuv().KuvChangeAspectMode(mode);
  CommandTrace("change_aspect_mode %d", mode);
  return 1;
}

int GetAspectMode(GameContext* ctx) {
  const int32_t mode = Kuv().KuvCheckAspectMode();
  AdvSetResult(ctx, mode);
  CommandTrace("get_aspect_mode %d", mode);
  return 1;
}

int EnableWindowChange(GameContext* ctx) {
  const int32_t value = AdvArgPop(ctx);
  Kuv().KuvWindowChangeEnable(value);
  CommandTrace("enable_window_change %d", value);
  return 1;
}

int IsEnableWindowChange(GameContext* ctx) {
  const int32_t value = Kuv().KuvWindowChangeEnableIs();
  AdvSetResult(ctx, value);
  CommandTrace("[%d]is_enable_window_change", value);
  return 1;
}

// The full rectangle of the monitor nearest to the window's centre.
int GetMonitorSize(GameContext* ctx) {
  // Both operands name script variables that receive the results; they are not sizes themselves.
  const int32_t widthVar = AdvArgPop(ctx);
  const int32_t heightVar = AdvArgPop(ctx);
  int x = 0, y = 0, w = 0, h = 0;
  Kuv().KuvWindowGetPos(&x, &y);
  Kuv().KuvGetWindowSize(&w, &h);
  // The centre is summed in 64 bits so that a position near the int limit cannot overflow.
  // Coordinates may be negative on a monitor left of the primary one: x = -1920 with w = 1280
  // gives a centre of -1280.
  const host::MonitorRect r =
      host::MonitorNearest(int32_t(int64_t(x) + w / 2), int32_t(int64_t(y) + h / 2));
  // Edges are subtracted because a monitor need not start at 0: left -1920 and right 0 give a
  // width of 1920.
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  AdvSettingsStore(ctx, widthVar, width);
  AdvSettingsStore(ctx, heightVar, height);
  CommandTrace("get_monitor_size %d, %d", width, height);
  return 1;
}

int GetWindowPos(GameContext* ctx) {
  const int32_t xVar = AdvArgPop(ctx);
  const int32_t yVar = AdvArgPop(ctx);
  // Zeroed first, so the script variables get 0 rather than garbage if the platform leaves them
  // unset.
  int x = 0, y = 0;
  Kuv().KuvWindowGetPos(&x, &y);
  AdvSettingsStore(ctx, xVar, x);
  AdvSettingsStore(ctx, yVar, y);
  return 1;
}

int GetSystemMetrics(GameContext* ctx) {
  // The index goes to the host query as the script gave it, without a range check.
  const int32_t index = AdvArgPop(ctx);
  const int32_t value = host::SystemMetric(index);
  AdvSetResult(ctx, value);
  CommandTrace("[%d]get_system_metrics %d", value, index);
  return 1;
}

int IsActive(GameContext* ctx) {
  const int32_t active = Kuv().IsActive();
  AdvSetResult(ctx, active);
  CommandTrace("is_active %XH", active);
  return 1;
}

// The operand reaches only the trace. The search folders are cleared before the archive data is
// loaded again; if that load fails, the command returns 0, the folders stay cleared and no result
// is stored for the script.
int SetSystemPath(GameContext* ctx) {
  const int32_t value = AdvArgPop(ctx);
  CommandTrace("set_system_path %d", value);
  Kuv().KuvSystemPathClear();
  if (!AdvArchiveDataLoad()) return 0;
  AdvSetResult(ctx, 1);
  return 1;
}

}  // namespace

// The handlers have internal linkage, so this table is how the rest of the program reaches them. A
// new command needs an entry here as well as its function.
void RegisterSettingsWordCommands(CommandTable& table) {
  table.Set(CMD_set_window_mode, SetWindowMode);
  table.Set(CMD_get_window_mode, GetWindowMode);
  table.Set(CMD_set_skip_unread, SetSkipUnread);
  table.Set(CMD_get_skip_unread, GetSkipUnread);
  table.Set(CMD_set_effect_enable, SetEffectEnable);
  table.Set(CMD_get_effect_enable, GetEffectEnable);
  table.Set(CMD_aspect_position_enable, AspectPositionEnable);
  table.Set(CMD_is_aspect_position_enable, IsAspectPositionEnable);
  table.Set(CMD_set_allmosaicthumbnail, SetAllMosaicThumbnail);
  table.Set(CMD_set_hide_cursor_time, SetHideCursorTime);
  table.Set(CMD_get_hide_cursor_time, GetHideCursorTime);
  table.Set(CMD_change_window_size, ChangeWindowSize);
  table.Set(CMD_change_aspect_mode, ChangeAspectMode);
  table.Set(CMD_get_aspect_mode, GetAspectMode);
  table.Set(CMD_enable_window_change, EnableWindowChange);
  table.Set(CMD_is_enable_window_change, IsEnableWindowChange);
  table.Set(CMD_get_monitor_size, GetMonitorSize);
  table.Set(CMD_get_window_pos, GetWindowPos);
  table.Set(CMD_get_system_metrics, GetSystemMetrics);
  table.Set(CMD_is_active, IsActive);
  table.Set(CMD_set_system_path, SetSystemPath);
}
