// Group 0x0E, the backlog: the page's layout and switches, opening,
// scrolling and closing it, its sounds and line buttons, and reading lines.
#include <cstring>
#include <string>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/message/button/buttons.h"
#include "program/message/history/history_page.h"
#include "program/message/history/history_store.h"
#include "program/message/sound/sound_loader.h"

namespace {

constexpr int kSoundTypeSe = 5;

HistoryPage& Page(GameContext* ctx) { return ctx->history.page; }

bool EntryOk(int32_t entry) { return uint32_t(entry) < uint32_t(kHistoryEntryCount); }

// A file-name operand into a 32-byte image field.
void ImageStore(GameContext* ctx, char field[kHistoryImageSize], uint32_t operand) {
  char name[32] = {};
  AdvGetFileName(ctx, name, operand, 1);
  std::memset(field, 0, kHistoryImageSize);
  std::memcpy(field, name, strnlen(name, kHistoryImageSize - 1));
}

// A sound effect of a file-name operand; 0 for none.
SoundHandle SoundOf(GameContext* ctx, uint32_t operand) {
  if (operand == 0) return 0;
  char name[32] = {};
  AdvGetFileName(ctx, name, operand, 1);
  return name[0] ? AdvSoundLoad(ctx, name, kSoundTypeSe, 1.0f, nullptr) : 0;
}

int Init(GameContext* ctx) {
  HistoryPage& p = Page(ctx);
  int32_t v[9];
  for (int32_t& value : v) value = AdvArgPop(ctx);
  p.namePos = {v[0], v[1]};
  p.textPos = {v[2], v[3]};
  p.voiceIconPos = {v[4], v[5]};
  p.lineSpacing = v[6];
  p.normalColor = uint32_t(v[7]) | 0xFF000000u;
  p.hoverColor = uint32_t(v[8]) | 0xFF000000u;
  p.pageRect = {0, 0, GraphScreenWidth(), GraphScreenHeight()};
  // The lines go, their number stays: the page then shows that many empty
  // lines.
  std::memset(ctx->history.entries, 0, sizeof ctx->history.entries);
  p.voiceIconOn = 0;
  std::memset(p.voiceIconImage, 0, sizeof p.voiceIconImage);
  CommandTrace("history_init %d, %d, %d, %d, %d, %d, %d, 0x%x, 0x%x", v[0], v[1], v[2], v[3], v[4], v[5], v[6],
               v[7], v[8]);
  return 1;
}

int Begin(GameContext* ctx) {
  AdvHistoryPageBegin(ctx);
  CommandTrace("history_begin");
  return 1;
}

int End(GameContext* ctx) {
  AdvHistoryPageEnd(ctx);
  CommandTrace("history_end");
  return 1;
}

int GetCount(GameContext* ctx) {
  AdvSetResult(ctx, ctx->history.count);
  return 1;
}

int SetPos(GameContext* ctx) {
  const int32_t position = AdvArgPop(ctx);
  if (position != Page(ctx).position) AdvHistoryPageDraw(ctx, position);
  return 1;
}

int GetHeight(GameContext* ctx) {
  const int32_t height = Page(ctx).contentHeight;
  CommandTrace("[%d] history_get_height", height);
  AdvSetResult(ctx, height);
  return 1;
}

int VoiceUpdate(GameContext* ctx) {
  AdvHistoryVoiceUpdate(ctx);
  return 1;
}

int GetPos(GameContext* ctx) {
  AdvSetResult(ctx, Page(ctx).position);
  return 1;
}

int GetPageValue(GameContext* ctx) {
  AdvSetResult(ctx, Page(ctx).scrollRange);
  return 1;
}

int GetLineCount(GameContext* ctx) {
  AdvSetResult(ctx, Page(ctx).lineCount);
  return 1;
}

int SetRect(GameContext* ctx) {
  const int32_t left = AdvArgPop(ctx), top = AdvArgPop(ctx), right = AdvArgPop(ctx), bottom = AdvArgPop(ctx);
  Page(ctx).pageRect = {left, top, right, bottom};
  CommandTrace("history_set_rect %d, %d, %d, %d", left, top, right, bottom);
  return 1;
}

int Clear(GameContext* ctx) {
  AdvHistoryClear(ctx);
  ctx->state.skipPoint[1] = 0;
  ctx->state.skipPoint[2] = 0;
  CommandTrace("history_clear");
  return 1;
}

int Set(GameContext* ctx) {
  HistoryPage& p = Page(ctx);
  ImageStore(ctx, p.voiceIconImage, uint32_t(AdvArgPop(ctx)));
  p.voiceIconOn = 1;
  CommandTrace("history_set %s", p.voiceIconImage);
  return 1;
}

int SoundInit(GameContext* ctx) {
  const int32_t on = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  ctx->state.faceSwitch = ctx->state.faceMark = on != 0 ? 1 : 0;
  Page(ctx).facePos = {x, y};
  return 1;
}

int SoundEnable(GameContext* ctx) {
  const int32_t flag = AdvArgPop(ctx);
  ctx->state.faceMark = flag != 0 ? ctx->state.faceSwitch : 0;
  return 1;
}

int SetSound(GameContext* ctx) {
  const int32_t group = AdvArgPop(ctx);
  const uint32_t sound = uint32_t(AdvArgPop(ctx));
  const int32_t label = AdvArgPop(ctx);
  HistoryPage& p = Page(ctx);
  p.faceGroup = group;
  p.faceLabel = 0;
  if (!ctx->state.faceSwitch) return 1;
  // The sounds they replace go first: each would hold a channel.
  AdvHistorySoundsRelease(ctx);
  if (const ButtonGroup* g = AdvButtonGroupAt(ctx, group)) {
    p.sounds[0] = SoundOf(ctx, g->hoverSoundName);
    p.sounds[1] = SoundOf(ctx, g->clickSoundName);
  }
  p.sounds[2] = SoundOf(ctx, sound);
  p.faceLabel = label;
  return 1;
}

int SoundRelease(GameContext* ctx) {
  if (ctx->state.faceSwitch) AdvHistorySoundsRelease(ctx);
  return 1;
}

int SetFaceCall(GameContext* ctx) {
  const int32_t label = AdvArgPop(ctx);
  Page(ctx).faceLabel = label;
  CommandTrace("history_set_face_call %d", label);
  return 1;
}

int SetFaceSound(GameContext* ctx) {
  const uint32_t sound = uint32_t(AdvArgPop(ctx));
  if (sound != 0) {
    AdvHistoryFaceSoundRelease(ctx);
    Page(ctx).faceSound = SoundOf(ctx, sound);
  }
  CommandTrace("history_set_face_sound %s", CommandFileName(ctx, sound).c_str());
  return 1;
}

int SetFaceSoundRelease(GameContext* ctx) {
  AdvHistoryFaceSoundRelease(ctx);
  CommandTrace("history_set_face_sound_release");
  return 1;
}

// A stored field as the string it holds (never past the field).
std::string_view Field(const char* field, size_t size) { return {field, strnlen(field, size)}; }

int GetText(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const uint32_t nameVar = uint32_t(AdvArgPop(ctx));
  const uint32_t voiceVar = uint32_t(AdvArgPop(ctx));
  const uint32_t textVar = uint32_t(AdvArgPop(ctx));
  char* name = CommandStringVarSlot(ctx, nameVar);
  char* voice = CommandStringVarSlot(ctx, voiceVar);
  char* text = CommandStringVarSlot(ctx, textVar);
  if (!name || !voice || !text) {
    CommandTraceTo(0, SJ("history_get_text : string型以外の型を指定しました。").c_str());
    AdvSetResult(ctx, 0);
    return 0;
  }
  if (!EntryOk(entry)) {
    CommandTraceTo(0, "history_get_text : entry %d is not 0-127", entry);
    AdvSetResult(ctx, 0);
    return 1;
  }
  const HistoryEntry& e = ctx->history.entries[entry];
  CommandStringStore(name, Field(e.name, sizeof e.name));
  CommandStringStore(voice, Field(e.voice, sizeof e.voice));
  CommandStringStore(text, Field(e.text, sizeof e.text));
  CommandTrace("history_get_text %s %s %s", name, voice, text);
  AdvSetResult(ctx, int32_t(e.scriptPoint));
  return 1;
}

int GetEntryValue(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  if (!EntryOk(entry)) {
    CommandTraceTo(0, "history_get_entry_value : entry %d is not 0-127", entry);
    AdvSetResult(ctx, -1);
    return 1;
  }
  AdvSetResult(ctx, ctx->history.entries[entry].historyId);
  return 1;
}

int SetJumpButton(GameContext* ctx) {
  const int32_t group = AdvArgPop(ctx);
  const uint32_t image = uint32_t(AdvArgPop(ctx));
  const int32_t click = AdvArgPop(ctx), hover = AdvArgPop(ctx), arrival = AdvArgPop(ctx);
  HistoryPage& p = Page(ctx);
  p.jumpGroup = 0;
  p.jumpLabel = 0;
  p.jumpArrivalLabel = 0;
  if (!ctx->state.historyJumpSwitch) return 1;
  p.jumpGroup = group;
  ImageStore(ctx, p.jumpImage, image);
  p.jumpLabel = click;
  p.jumpHoverLabel = hover;
  uint32_t offset = 0;
  if (arrival != 0 && CommandLabelOffset(ctx, "history_set_jump_button", arrival, &offset))
    p.jumpArrivalLabel = offset;
  return 1;
}

int ClearJumpButton(GameContext* ctx) {
  if (!ctx->state.historyJumpSwitch) return 1;
  HistoryPage& p = Page(ctx);
  p.jumpGroup = 0;
  p.jumpLabel = 0;
  p.jumpHoverLabel = 0;
  return 1;
}

int SetJump(GameContext* ctx) {
  const int32_t on = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  ctx->state.historyJumpSwitch = on != 0 ? 1 : 0;
  Page(ctx).jumpPos = {x, y};
  return 1;
}

int SetSeparator(GameContext* ctx) {
  const int32_t on = AdvArgPop(ctx);
  const uint32_t image = uint32_t(AdvArgPop(ctx));
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  HistoryPage& p = Page(ctx);
  ctx->state.separatorSwitch = on != 0 ? 1 : 0;
  ImageStore(ctx, p.separatorImage, image);
  p.separatorPos = {x, y};
  return 1;
}

}  // namespace

void RegisterHistoryCommands(CommandTable& table) {
  table.Set(CMD_history_init, Init);
  table.Set(CMD_history_begin, Begin);
  table.Set(CMD_history_end, End);
  table.Set(CMD_history_get_count, GetCount);
  table.Set(CMD_history_set_pos, SetPos);
  table.Set(CMD_history_get_height, GetHeight);
  table.Set(CMD_history_voice_update, VoiceUpdate);
  table.Set(CMD_history_get_pos, GetPos);
  table.Set(CMD_history_get_page_value, GetPageValue);
  table.Set(CMD_history_get_line_count, GetLineCount);
  table.Set(CMD_history_set_rect, SetRect);
  table.Set(CMD_history_clear, Clear);
  table.Set(CMD_history_set, Set);
  table.Set(CMD_history_sound_init, SoundInit);
  table.Set(CMD_history_sound_enable, SoundEnable);
  table.Set(CMD_history_set_sound, SetSound);
  table.Set(CMD_history_sound_release, SoundRelease);
  table.Set(CMD_history_set_face_call, SetFaceCall);
  table.Set(CMD_history_set_face_sound, SetFaceSound);
  table.Set(CMD_history_set_face_sound_release, SetFaceSoundRelease);
  table.Set(CMD_history_get_text, GetText);
  table.Set(CMD_history_get_entry_value, GetEntryValue);
  table.Set(CMD_history_set_jump_button, SetJumpButton);
  table.Set(CMD_history_clear_jump_button, ClearJumpButton);
  table.Set(CMD_history_set_jump, SetJump);
  table.Set(CMD_history_set_separator, SetSeparator);
}
