// Group 0x02, showing and hiding the message window together with a choice
// block that waits: nothing while fast-forwarding; a non-zero flag lets the
// script go on in the next frame.
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/select/select.h"
#include "program/message/window/text_window_life.h"

namespace {

int TextShow(GameContext* ctx) {
  const int32_t flag = AdvArgPop(ctx);
  CommandTrace("text_show %d", flag);
  if (AdvFastForwardIs(ctx)) return 1;
  if (!AdvTextReadyOrTrace(ctx, "_text_show")) return 0;
  AdvSelectSetVisible(ctx->select, 1);
  AdvTextWindowShow(ctx, true);
  if (flag) ctx->cursor.stop = 1;
  return 1;
}

int TextHide(GameContext* ctx) {
  const int32_t flag = AdvArgPop(ctx);
  CommandTrace("text_hide %d", flag);
  if (AdvFastForwardIs(ctx) || !ctx->textWindow.initialised) return 1;
  AdvSelectSetVisible(ctx->select, 0);
  AdvTextWindowShow(ctx, false);
  if (flag) ctx->cursor.stop = 1;
  return 1;
}

}  // namespace

void RegisterTextShowCommands(CommandTable& table) {
  table.Set(CMD_text_show, TextShow);
  table.Set(CMD_text_hide, TextHide);
}
