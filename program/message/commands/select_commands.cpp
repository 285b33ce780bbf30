// Group 0x06: choices. select_begin reads the whole block itself, so the
// select command is reached only outside a block.
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/select/select.h"

namespace {

int SelectInit(GameContext* ctx) {
  SelectState& s = ctx->select;
  const uint32_t image = uint32_t(AdvArgPop(ctx));
  const uint32_t normal = uint32_t(AdvArgPop(ctx)), hover = uint32_t(AdvArgPop(ctx)), spare = uint32_t(AdvArgPop(ctx));
  CommandTrace("select_init %s, %X, %X, %X", CommandFileName(ctx, image).c_str(), normal, hover, spare);
  s.imageName = image;
  s.normalColor = normal | 0xFF000000u;
  s.hoverColor = hover | 0xFF000000u;
  s.spareColor = spare | 0xFF000000u;
  return 1;
}

int SelectBegin(GameContext* ctx) { return AdvSelectBegin(ctx); }

int Select(GameContext* ctx) {
  Kuv().KuvDebugPrintf(0, "", SJ("[%d]意味のないselect命令が呼び出されました。").c_str(), int32_t(ctx->cursor.pc));
  return 0;
}

int EndSelect(GameContext* ctx) { return AdvSelectWait(ctx); }

int SelectClear(GameContext* ctx) {
  CommandTrace("select_clear");
  AdvSelectSpritesClear(ctx->select);
  return 1;
}

int SelectSetOffset(GameContext* ctx) {
  const int32_t index = AdvArgPop(ctx), step = AdvArgPop(ctx);
  CommandTrace("select_set_offset %d, %d", index, step);
  if (index < 0 || index >= kChoiceItemCount) return 1;
  ctx->select.rows[index] = int32_t(uint32_t(step) * 3u);
  return 1;
}

// A label that is not in the script sets no hook.
uint32_t HookLabel(GameContext* ctx, int32_t number) {
  uint32_t offset = 0;
  return CommandLabelOffset(ctx, "select_set_process", number, &offset) ? offset : 0;
}

int SelectSetProcess(GameContext* ctx) {
  const int32_t hover = AdvArgPop(ctx), leave = AdvArgPop(ctx), decide = AdvArgPop(ctx);
  CommandTrace("select_set_process %d, %d, %d", hover, leave, decide);
  SelectState& s = ctx->select;
  s.hoverLabel = HookLabel(ctx, hover);
  s.leaveLabel = HookLabel(ctx, leave);
  s.decideLabel = HookLabel(ctx, decide);
  return 1;
}

int SelectLock(GameContext* ctx) {
  const int32_t flag = AdvArgPop(ctx);
  CommandTrace("select_lock %d", flag);
  ctx->select.rowLock = flag;
  return 1;
}

int GetSelectOnKey(GameContext* ctx) {
  CommandTrace("[%d]get_select_on_key", int32_t(ctx->cursor.pc));
  AdvSetResult(ctx, int32_t(ctx->select.state & 0xFFu) - 1);
  return 1;
}

int GetSelectPullKey(GameContext* ctx) {
  CommandTrace("[%d]get_select_pull_key", int32_t(ctx->cursor.pc));
  AdvSetResult(ctx, int32_t(ctx->select.state >> 16 & 0xFFu) - 1);
  return 1;
}

int GetSelectPushKey(GameContext* ctx) {
  CommandTrace("[%d]get_select_push_key", int32_t(ctx->cursor.pc));
  const uint32_t state = ctx->select.state;
  AdvSetResult(ctx, (state & kChoiceDecided) ? int32_t(state & 0xFFu) - 1 : -1);
  return 1;
}

}  // namespace

void RegisterSelectCommands(CommandTable& table) {
  table.Set(CMD_select_init, SelectInit);
  table.Set(CMD_select_begin, SelectBegin);
  table.Set(CMD_select, Select);
  table.Set(CMD_end_select, EndSelect);
  table.Set(CMD_select_clear, SelectClear);
  table.Set(CMD_select_set_offset, SelectSetOffset);
  table.Set(CMD_select_set_process, SelectSetProcess);
  table.Set(CMD_select_lock, SelectLock);
  table.Set(CMD_get_select_on_key, GetSelectOnKey);
  table.Set(CMD_get_select_pull_key, GetSelectPullKey);
  table.Set(CMD_get_select_push_key, GetSelectPushKey);
}
