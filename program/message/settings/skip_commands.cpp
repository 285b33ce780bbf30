// Skip and auto with their wait icons and buttons, and the two
// fast-forwards: the scene skip and the history skip.
#include <atomic>

#include "host/clock.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/script_thread.h"
#include "program/engine/vm/vm.h"
#include "program/message/button/buttons.h"
#include "program/message/settings/settings_commands.h"
#include "program/message/window/text_icon_select.h"

namespace {

enum : int { kSkipIcon = 1, kAutoIcon = 2 };
enum : int { kSkipStyle = 0, kAutoStyle = 1 };

// The scene skip's start (host ms clock), for the trace at its end.
uint32_t g_sceneSkipStart = 0;

int32_t& SystemWord(GameContext* ctx, int word) { return AdvGameStateOf(ctx)->system.words[word]; }

// The skip or auto button of the message window's button group shows row
// 3 x value; false when the window has no button group.
bool ButtonRow(GameContext* ctx, int style, int32_t row, const char* command) {
  ButtonGroup* group = AdvButtonGroupAt(ctx, ctx->textWindow.buttonGroup);
  if (ctx->textWindow.buttonGroup == kTextNoButtonGroup || !group) return false;
  const int32_t index = group->styles[style];
  if (index == -1) return true;
  const ButtonRecord* record = AdvButtonRecordAt(ctx, ctx->textWindow.buttonGroup, index);
  const KuvHandle sprite = record ? AdvButtonRecordSprite(record) : 0;
  if (!sprite) {
    CommandTraceTo(16, "*Warnning %s SpriteIcon is NULL !!", command);
    return true;
  }
  Kuv().KuvButtonSetPos(group->buttonSet, sprite, row);
  return true;
}

int SkipSet(GameContext* ctx) {
  const int32_t on = AdvArgPop(ctx);
  if (on != 0 && SystemWord(ctx, kSysSkipUnread) == 0 && !ctx->textWindow.pageRead) {
    AdvMessagePost(ctx, 1, 0);
    CommandTrace("cancel skip_set");
    return 1;
  }
  // Any non-zero value is on (a byte of 256 would read 0).
  const bool skip = on != 0;
  ctx->state.skipOn = skip ? 1 : 0;
  AdvTextSelectIcon(ctx, skip ? kSkipIcon : 0);
  if (!ButtonRow(ctx, kSkipStyle, skip ? 3 : 0, "skip_set")) {
    CommandTrace("not skip button");
    return 1;
  }
  CommandTrace("skip_set %d", on);
  return 1;
}

int SkipIs(GameContext* ctx) {
  AdvSetResult(ctx, ctx->state.skipOn);
  CommandTrace("[%d]skip_is", int(ctx->state.skipOn));
  return 1;
}

int AutoSet(GameContext* ctx) {
  const int32_t on = AdvArgPop(ctx);
  ctx->state.autoOn = on;
  AdvTextSelectIcon(ctx, on != 0 ? kAutoIcon : 0);
  if (!ButtonRow(ctx, kAutoStyle, int32_t(3u * uint32_t(on)), "auto_set")) {
    CommandTrace("not auto button");
    return 1;
  }
  CommandTrace("auto_set %d", on);
  return 1;
}

int AutoIs(GameContext* ctx) {
  AdvSetResult(ctx, ctx->state.autoOn);
  CommandTrace("[%d]auto_is", ctx->state.autoOn);
  return 1;
}

int AutoSetTime(GameContext* ctx) {
  const uint32_t speed = uint32_t(AdvArgPop(ctx));
  SystemWord(ctx, kSysAutoSpeed) = int32_t(speed > 100 ? 100 : speed);
  return 1;
}

int AutoGetTime(GameContext* ctx) {
  const int32_t speed = SystemWord(ctx, kSysAutoSpeed);
  AdvSetResult(ctx, speed);
  CommandTrace("auto_get_time  [%d]", speed);
  return 1;
}

bool StepRunning(GameContext* ctx) { return std::atomic_ref<uint32_t>(ctx->cursor.running).load() != 0; }

int SceneSkip(GameContext* ctx) {
  const int32_t value = AdvArgPop(ctx);
  ctx->state.sceneSkip = 1;
  ctx->state.sceneSkipCount = value;
  CommandTrace("scene_skip %d", value);
  // No waiting command holds the script any more.
  for (uint32_t& point : ctx->cursor.points) point = 0;
  ctx->cursor.count = 0;
  g_sceneSkipStart = host::NowMs();
  // Inside a running step the step itself goes on, fast-forwarding through
  // the same instructions; only outside one is the script run here, so a
  // scene skip never nests.
  if (!StepRunning(ctx)) AdvScriptRun(ctx);
  return 1;
}

// The end of a fast-forward: a snapshot at this point (unless the save point
// is locked) rebuilds the scene with its images and sounds.
void FastForwardEnd(GameContext* ctx) {
  SaveState& save = ctx->save;
  if (!save.savePointLock) {
    save.scriptPoint = ctx->cursor.pc;
    save.position = 0;
    AdvEngineHooks().snapshot.capture(ctx);
  }
  AdvLoadResume(ctx);
}

}  // namespace

int32_t AdvSceneSkipElapsedMs() { return int32_t(host::NowMs() - g_sceneSkipStart); }

namespace {

int CancelSceneSkip(GameContext* ctx) {
  if (!ctx->state.sceneSkip) return 1;
  ctx->state.sceneSkip = 0;
  CommandTrace("cancel scene skip");
  CommandTraceTo(0, "  scene skip time = %d ms", AdvSceneSkipElapsedMs());
  FastForwardEnd(ctx);
  return 1;
}

int HistorySkip(GameContext* ctx) {
  const uint32_t point = uint32_t(AdvArgPop(ctx));
  ctx->state.historySkipTarget = point;
  ctx->state.historySkip = 1;
  CommandTrace("history_skip %x", point);
  return 1;
}

int CancelHistorySkip(GameContext* ctx) {
  if (!ctx->state.historySkip) return 1;
  ctx->state.historySkip = 0;
  CommandTrace("cancel history skip");
  FastForwardEnd(ctx);
  return 1;
}

int IsHistorySkip(GameContext* ctx) {
  AdvSetResult(ctx, ctx->state.historySkip);
  return 1;
}

int AdvSkipSet(GameContext* ctx) {
  const uint32_t word = AdvSkipIs(ctx);
  AdvSetResult(ctx, int32_t(word));
  CommandTrace("adv_skip_set %XH", word);
  return 1;
}

}  // namespace

void RegisterSettingsSkipCommands(CommandTable& table) {
  table.Set(CMD_skip_set, SkipSet);
  table.Set(CMD_skip_is, SkipIs);
  table.Set(CMD_auto_set, AutoSet);
  table.Set(CMD_auto_is, AutoIs);
  table.Set(CMD_auto_set_time, AutoSetTime);
  table.Set(CMD_auto_get_time, AutoGetTime);
  table.Set(CMD_scene_skip, SceneSkip);
  table.Set(CMD_cancel_scene_skip, CancelSceneSkip);
  table.Set(CMD_history_skip, HistorySkip);
  table.Set(CMD_cancel_history_skip, CancelHistorySkip);
  table.Set(CMD_is_history_skip, IsHistorySkip);
  table.Set(CMD_adv_skip_set, AdvSkipSet);
}
