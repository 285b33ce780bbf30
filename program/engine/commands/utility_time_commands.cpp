// Group 0x12, clocks and sleeping.
#include "host/clock.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/state/script_vars.h"

namespace {

// A clock of 12345 gives 1234; the remainder is dropped, not rounded.
int GetTime10(GameContext* ctx) {
  AdvSetResult(ctx, int32_t(CommandNow() / 10u));
  return 1;
}

// The undivided clock as a signed 32-bit result, so a reading above 2147483647 reaches the script
// as a negative number.
int GetTick(GameContext* ctx) {
  AdvSetResult(ctx, int32_t(host::NowMs()));
  return 1;
}

int Sleep(GameContext* ctx) {
  int32_t ms = AdvArgPop(ctx);
  // A negative time would be an endless sleep: the game would hang.
  if (ms <= 0) return 1;
  // Under the test clock no real time is spent: the clock is moved on by the same amount instead
  // of blocking.
  if (host::TestClockActive()) {
    host::AdvanceTestClock(uint32_t(ms));
  } else {
    host::SleepMs(uint32_t(ms));
  }
  return 1;
}

// The value is fetched once, so the result and the trace show the same number.
int GetChangeWindowModeTime(GameContext* ctx) {
  int32_t value = int32_t(Kuv().KuvGetChangeWindowModeTime());
  AdvSetResult(ctx, value);
  CommandTrace("get_change_window_mode_time %d", value);
  return 1;
}

}  // namespace

void RegisterUtilityTimeCommands(CommandTable& table) {
  table.Set(CMD_get_time10, GetTime10);
  table.Set(CMD_get_tick, GetTick);
  table.Set(CMD_sleep, Sleep);
  table.Set(CMD_get_change_window_mode_time, GetChangeWindowModeTime);
}
