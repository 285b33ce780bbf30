// Group 0x02, the page commands: text and its variants, the backlog-only
// lines, redraw and clear, and the settings and queries of the page, its
// wait, voice and read state.
#include <algorithm>
#include <cstdint>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/command_table.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/page/page_show.h"
#include "program/message/page/page_wait.h"
#include "program/message/voice/bgv.h"
#include "program/message/voice/voice_slots.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_life.h"

namespace {

//                       name      fail      dur    mode     latch  point  backlog novel  async  quick
constexpr PageVariant kText{"text", "text", true, 0x10001, false, true, true, true, true, false};
constexpr PageVariant kTextW{"text_w", "text_w", true, 0x20001, true, false, true, true, true, false};
constexpr PageVariant kTextA{"text_a", "text_a", false, 0x40001, false, true, true, true, false, false};
constexpr PageVariant kTextWa{"text_wa", "text_wa", false, 0x60001, true, false, true, true, false, false};
constexpr PageVariant kTextN{"text_n", "_text_n", true, 0x80001, true, true, false, false, true, false};
constexpr PageVariant kTextH{"text_h", "text_h", true, 0x10001, false, true, false, true, false, true};
constexpr PageVariant kTextWh{"text_wh", "text_wh", true, 0x20001, true, false, false, true, false, false};

int32_t& SysWord(GameContext* ctx, int word) { return AdvGameStateOf(ctx)->system.words[word]; }

int Text(GameContext* ctx) { return AdvTextPageCommand(ctx, kText); }
int TextW(GameContext* ctx) { return AdvTextPageCommand(ctx, kTextW); }
int TextA(GameContext* ctx) { return AdvTextPageCommand(ctx, kTextA); }
int TextWa(GameContext* ctx) { return AdvTextPageCommand(ctx, kTextWa); }
int TextN(GameContext* ctx) { return AdvTextPageCommand(ctx, kTextN); }
int TextH(GameContext* ctx) { return AdvTextPageCommand(ctx, kTextH); }
int TextWh(GameContext* ctx) { return AdvTextPageCommand(ctx, kTextWh); }
int TextCat(GameContext* ctx) { return AdvTextCatCommand(ctx); }
int SetHistory(GameContext* ctx) { return AdvSetHistoryCommand(ctx, false); }
int SetHistoryEx(GameContext* ctx) { return AdvSetHistoryCommand(ctx, true); }

int Redraw(GameContext* ctx) {
  CommandTrace("text_redraw");
  AdvTextRedraw(ctx);
  return 1;
}

int Clear(GameContext* ctx) {
  if (!AdvTextReadyOrTrace(ctx, "text_clear")) return 0;
  CommandTrace("text_clear");
  AdvTextClear(ctx);
  return 1;
}

int RequestAdvance(GameContext* ctx) {
  AdvTextAdvanceRequestSet(ctx, true);
  return 1;
}

int EndWait(GameContext* ctx) {
  AdvTextEndWait(ctx);
  return 1;
}

int GetMode(GameContext* ctx) {
  AdvSetResult(ctx, int32_t(AdvTextModeWord(ctx)));
  return 1;
}

int SetClickThrough(GameContext* ctx) {
  AdvTextSettings().clickThrough = AdvArgPop(ctx) != 0 ? 1 : 0;
  return 1;
}

int GetClickThrough(GameContext* ctx) {
  AdvSetResult(ctx, AdvTextSettings().clickThrough);
  return 1;
}

// The commands that set a word and give back its previous value.
int Swap(GameContext* ctx, int32_t& word) {
  const int32_t on = AdvArgPop(ctx);
  AdvSetResult(ctx, word);
  word = on;
  return 1;
}
int SetExternal(GameContext* ctx) { return Swap(ctx, AdvTextWindow(ctx).externalSwitch); }
int SetPageRead(GameContext* ctx) { return Swap(ctx, AdvTextWindow(ctx).pageRead); }
int SetAsyncVoice(GameContext* ctx) { return Swap(ctx, AdvTextSettings().asyncVoice); }

int SetPaintColor(GameContext* ctx) {
  const uint32_t colour = uint32_t(AdvArgPop(ctx));
  TextSettings& s = AdvTextSettings();
  AdvSetResult(ctx, int32_t(s.paintColour));
  s.paintColour = colour;
  CommandTrace("text_set_paint_color [color=%08X(h)]", colour);
  return 1;
}

int ClearBuffer(GameContext* ctx) {
  AdvTextPageSet(ctx, "");
  ctx->save.saveText[0] = 0;
  return 1;
}

int VoicePlay(GameContext* ctx) {
  const int32_t loop = AdvArgPop(ctx);
  if (!AdvTextReadyOrTrace(ctx, "text_voice_play")) return 0;
  AdvVoiceCallEnd(ctx);
  AdvVoiceSlotsRelease(ctx);
  AdvBgvAutoPause(ctx, nullptr);
  const TextWindow& w = AdvTextWindow(ctx);
  AdvVoicePlay(ctx, 0, w.voiceName, loop ? kVoiceLoop : 0, 0, false);
  CommandTrace("text_voice_play %d : %s", loop, w.voiceName);
  return 1;
}

int EnableVoiceCut(GameContext* ctx) {
  const int32_t flag = AdvArgPop(ctx);
  ctx->sound.voiceCut = flag;
  CommandTrace("enable_voice_cut %d", flag);
  return 1;
}

int IsVoiceCut(GameContext* ctx) {
  AdvSetResult(ctx, ctx->sound.voiceCut);
  CommandTrace("[%d]is_voice_cut", ctx->sound.voiceCut);
  return 1;
}

int SetSpeed(GameContext* ctx) {
  const int32_t speed = AdvArgPop(ctx);
  SysWord(ctx, kSysTextSpeed) = speed > 100 || speed < 0 ? 100 : speed;
  return 1;
}

int GetTime(GameContext* ctx) {
  const int32_t speed = SysWord(ctx, kSysTextSpeed);
  AdvSetResult(ctx, speed);
  CommandTrace("text_get_time [%d]", speed);
  return 1;
}

int IsVisible(GameContext* ctx) {
  if (!AdvTextReadyOrTrace(ctx, "is_text_visible")) return 0;
  AdvSetResult(ctx, AdvTextWindow(ctx).visible);
  return 1;
}

int GetText(GameContext* ctx) {
  const uint32_t nameVar = uint32_t(AdvArgPop(ctx)), voiceVar = uint32_t(AdvArgPop(ctx)),
                 textVar = uint32_t(AdvArgPop(ctx));
  char* name = CommandStringVarSlot(ctx, nameVar);
  char* voice = CommandStringVarSlot(ctx, voiceVar);
  char* text = CommandStringVarSlot(ctx, textVar);
  if (!name || !voice || !text) {
    CommandTraceTo(0, "%s", SJ("Get Tex : string型以外の型を指定しました。").c_str());
    AdvSetResult(ctx, 0);
    return 0;
  }
  // Each copy is cut between characters to what a string variable holds.
  CommandStringStore(name, AdvTextNameOf(ctx));
  CommandStringStore(voice, AdvTextVoiceOf(ctx));
  CommandStringStore(text, AdvTextPageOf(ctx));
  CommandTrace("Get Text %s %s %s", name, voice, text);
  AdvSetResult(ctx, 1);
  return 1;
}

int SetHistoryEnable(GameContext* ctx) {
  ctx->history.disabled = AdvArgPop(ctx) != 0 ? 0 : 1;
  return 1;
}

int IsTextRead(GameContext* ctx) {
  const uint32_t operand = uint32_t(AdvArgPop(ctx));
  AdvSetResult(ctx, AdvTextReadBitValue(AdvGameStateOf(ctx), AdvTextUnitOf(ctx, operand)));
  return 1;
}

int SetTextRead(GameContext* ctx) {
  const uint32_t operand = uint32_t(AdvArgPop(ctx));
  AdvTextReadSet(AdvGameStateOf(ctx), AdvTextUnitOf(ctx, operand));
  return 1;
}

int SetReadColor(GameContext* ctx) {
  const int32_t on = AdvArgPop(ctx);
  const uint32_t text = uint32_t(AdvArgPop(ctx)), edge = uint32_t(AdvArgPop(ctx));
  TextSettings& s = AdvTextSettings();
  s.readColourSwitch = on != 0 ? 1 : 0;
  s.readTextColour = text;
  s.readEdgeColour = edge;
  return 1;
}

}  // namespace

void RegisterTextPageCommands(CommandTable& table) {
  table.Set(CMD_text, Text);
  table.Set(CMD_text_w, TextW);
  table.Set(CMD_text_a, TextA);
  table.Set(CMD_text_wa, TextWa);
  table.Set(CMD_text_n, TextN);
  table.Set(CMD_text_h, TextH);
  table.Set(CMD_text_wh, TextWh);
  table.Set(CMD_text_cat, TextCat);
  table.Set(CMD_set_history, SetHistory);
  table.Set(CMD_set_history_ex, SetHistoryEx);
  table.Set(CMD_text_redraw, Redraw);
  table.Set(CMD_text_clear, Clear);
  table.Set(CMD_text_request_advance, RequestAdvance);
  table.Set(CMD_text_end_wait, EndWait);
  table.Set(CMD_text_get_mode, GetMode);
  table.Set(CMD_text_set_click_through, SetClickThrough);
  table.Set(CMD_text_get_click_through, GetClickThrough);
  table.Set(CMD_text_set_external, SetExternal);
  table.Set(CMD_text_set_page_read, SetPageRead);
  table.Set(CMD_text_clear_buffer, ClearBuffer);
  table.Set(CMD_text_voice_play, VoicePlay);
  table.Set(CMD_enable_voice_cut, EnableVoiceCut);
  table.Set(CMD_is_voice_cut, IsVoiceCut);
  table.Set(CMD_text_set_async_voice, SetAsyncVoice);
  table.Set(CMD_text_set_paint_color, SetPaintColor);
  table.Set(CMD_text_set_speed, SetSpeed);
  table.Set(CMD_text_get_time, GetTime);
  table.Set(CMD_is_text_visible, IsVisible);
  table.Set(CMD_get_text, GetText);
  table.Set(CMD_text_set_history_enable, SetHistoryEnable);
  table.Set(CMD_is_text_read, IsTextRead);
  table.Set(CMD_set_text_read, SetTextRead);
  table.Set(CMD_text_set_read_color, SetReadColor);
}
