// Group 0x12, the player name and the name-and-line dialog. The field over
// the game window and the dialog belong to the platform's UI side (reached
// through the player-name hooks); what is accepted is decided here.
#include <cstring>
#include <string>

#include "host/msgbox.h"
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/player_name/player_name.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/state/util.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/command_table.h"

namespace {

// Runs the entry of the player name and the separate name-and-line dialog. The edit state goes
// from kNoEdit to kEditing in SetBegin, to kAccepted when SetCheck approves the field's text, and
// back to kNoEdit in SetEnd, which stores the text only if it was accepted. The name and this
// state live in the context, the field's geometry in AdvPlayerNameEdit(), and the field itself is
// driven through Ui(). The dialog keeps its own data in AdvStandEdit().
enum : int32_t { kNoEdit = 0, kEditing = 1, kAccepted = 2 };
constexpr size_t kNameBytes = sizeof(PlayerNameState::name);

PlayerNameHooks& Ui() { return AdvEngineHooks().playerName; }

// The length is clamped to 0..kNameBytes before the copy, so -1 gives an empty name and 40 gives
// 32 bytes. The length decides where the name ends, not a terminator, because a full name has
// none.
std::string StoredName(const GameContext* ctx) {
  const PlayerNameState& p = ctx->playerName;
  size_t length = p.length < 0 ? 0 : size_t(p.length) > kNameBytes ? kNameBytes : size_t(p.length);
  return std::string(p.name, length);
}

// Texts longer than the name are refused with a warning box.
bool NameFits(GameContext*, const char* command, const std::string& text) {
  // A text of exactly kNameBytes still fits, as no terminator is stored.
  if (text.size() <= kNameBytes) return true;
  host::ShowMessageBox(SJ("バッファオーバー"), command, host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
  return false;
}

// The array is zeroed first so that nothing of a longer earlier name remains behind a shorter one.
// Anything beyond kNameBytes is cut.
void NameStore(GameContext* ctx, const std::string& text) {
  PlayerNameState& p = ctx->playerName;
  std::memset(p.name, 0, kNameBytes);
  std::memcpy(p.name, text.data(), text.size() < kNameBytes ? text.size() : kNameBytes);
  p.length = int32_t(text.size() < kNameBytes ? text.size() : kNameBytes);
}

// Lays the field out for the window as it is now; false when it is unchanged.
bool Layout(PlayerNameEdit* e) {
  int width = 0, height = 0, x = 0, y = 0;
  KuvApi& kuv = Kuv();
  kuv.KuvGetWindowSize(&width, &height);
  int fullScreen = kuv.KuvCheckWindowMode();
  // The window position is asked for only when KuvCheckWindowMode gives a nonzero value; otherwise
  // x and y go into the layout as 0.
  if (fullScreen) kuv.KuvWindowGetPos(&x, &y);
  const StartupSettings& s = AdvStartupSettings();
  return AdvPlayerNameLayout(e, width, height, fullScreen, x, y, s.screenWidth, s.screenHeight);
}

// Reports what the last accepted SetCheck found; reading it does not reset it.
int IsPlayerName(GameContext* ctx) {
  CommandTrace("[%d]is_playername", ctx->playerName.changed);
  AdvSetResult(ctx, ctx->playerName.changed);
  return 1;
}

int SetBegin(GameContext* ctx) {
  const std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 260);
  int32_t characters = AdvArgPop(ctx);
  // The declarators are evaluated from left to right, so the pops keep the script's order x, y, w,
  // h, font.
  int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx), w = AdvArgPop(ctx), h = AdvArgPop(ctx), font = AdvArgPop(ctx);
  if (!NameFits(ctx, "player_name_set_begin", text)) return 0;
  // A field left open by an earlier begin is closed first, so two are not open at once.
  if (ctx->playerName.edit != kNoEdit) Ui().close(ctx);
  PlayerNameEdit& e = AdvPlayerNameEdit();
  e = PlayerNameEdit{};
  const StartupSettings& s = AdvStartupSettings();
  // The last known window is seeded with the present mode and the configured screen size, which
  // gives Layout something to compare with.
  e.lastFullScreen = Kuv().KuvCheckWindowMode();
  e.lastWidth = s.screenWidth;
  e.lastHeight = s.screenHeight;
  e.x = x, e.y = y, e.width = w, e.height = h, e.font = font;
  // When Layout reports no change, the operands are used unscaled.
  if (!Layout(&e)) e.scaledX = x, e.scaledY = y, e.scaledWidth = w, e.scaledHeight = h, e.scaledFont = font;
  PlayerNameState& p = ctx->playerName;
  // The limit is in bytes, two for each character: 10 characters give 20.
  p.maximum = 2 * characters;
  std::memset(p.name, 0, kNameBytes);
  // NameFits has already limited the text to kNameBytes, so this copy stays inside the array.
  std::memcpy(p.name, text.data(), text.size());
  Ui().open(ctx, e.scaledX, e.scaledY, e.scaledWidth, e.scaledHeight, e.scaledFont);
  CommandTrace("player_name_set_begin %s, %d, %d, %d, %d, %d, %d", text.c_str(), characters, x, y, w, h, font);
  Ui().textSet(ctx, text.c_str());
  p.edit = kEditing;
  return 1;
}

// An edit that was not accepted is closed without touching the stored name. For an accepted one
// the text has to be fetched before the field is closed.
int SetEnd(GameContext* ctx) {
  PlayerNameState& p = ctx->playerName;
  if (p.edit == kNoEdit) {
    CommandTrace("player_name_set_end not run");
    return 1;
  }
  if (p.edit == kAccepted) {
    std::string text;
    Ui().text(ctx, &text);
    // UtilCharacterCut picks the cut position for the limit of kNameBytes, so that the text fits
    // the name.
    NameStore(ctx, text.substr(0, size_t(UtilCharacterCut(text.data(), int(text.size()), int(kNameBytes)))));
  }
  Ui().close(ctx);
  p.edit = kNoEdit;
  CommandTrace("player_name_set_end");
  return 1;
}

// Works only while editing: a second check after an accepted one gives 0 and changes nothing.
int SetCheck(GameContext* ctx) {
  PlayerNameState& p = ctx->playerName;
  if (p.edit != kEditing) {
    CommandTrace("player_name_set_check not run");
    AdvSetResult(ctx, 0);
    return 1;
  }
  std::string text;
  Ui().text(ctx, &text);
  // The cut cannot make an overlong text acceptable, since 259 is still far above the 32 bytes
  // tested next.
  if (text.size() > 259) text.resize(259);
  // The name holds 32 bytes: a longer text is refused like any other.
  bool accepted = text.size() <= kNameBytes && AdvPlayerNameAcceptable(text);
  if (accepted) {
    // The stored name is still the old one here, because SetEnd replaces it later; that is what
    // makes the comparison meaningful.
    p.changed = text != StoredName(ctx) ? 1 : 0;
    p.edit = kAccepted;
  } else {
    // A refused text is replaced by the stored name, and the state stays kEditing so the player
    // can try again.
    Ui().textSet(ctx, StoredName(ctx).c_str());
    Ui().beep(ctx);
  }
  CommandTrace("[%d]player_name_set_check", accepted ? 1 : 0);
  AdvSetResult(ctx, accepted ? 1 : 0);
  return 1;
}

// Lets the field follow the window: it is moved only while editing and only when Layout reports a
// change.
int Attach(GameContext* ctx) {
  PlayerNameEdit& e = AdvPlayerNameEdit();
  if (ctx->playerName.edit == kEditing && Layout(&e))
    Ui().move(ctx, e.scaledX, e.scaledY, e.scaledWidth, e.scaledHeight, e.scaledFont);
  return 1;
}

int Reset(GameContext* ctx) {
  if (ctx->playerName.edit != kEditing) {
    CommandTrace("player_name_reset not run");
    return 1;
  }
  Ui().textSet(ctx, StoredName(ctx).c_str());
  CommandTrace("player_name_reset");
  return 1;
}

// Sets the name without opening a field. The maximum becomes the length of this name in bytes, and
// the edit state and the changed mark stay as they are.
int SetDirect(GameContext* ctx) {
  const std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)));
  if (!NameFits(ctx, "player_name_set_direct", text)) return 0;
  NameStore(ctx, text);
  ctx->playerName.maximum = ctx->playerName.length;
  CommandTrace("player_name_set_direct %s", text.c_str());
  return 1;
}

int GetStr(GameContext* ctx) {
  uint32_t destination = uint32_t(AdvArgPop(ctx));
  uint32_t n = destination & ~0xF0000000u;
  if (!IsStringVarOperand(destination) || n >= uint32_t(kStringVariableCount)) {
    Kuv().KuvDebugPrintf(0, "", "%s", SJ("player_name_get_str : string型以外の型を指定しました。").c_str());
    AdvSetResult(ctx, -1);
    return 1;
  }
  // Success gives 0 here and a wrong destination -1, so a script must not read 0 as a failure.
  CommandStringStore(ctx->vars.stringVariables[n], StoredName(ctx));
  AdvSetResult(ctx, 0);
  return 1;
}

int StandEdit(GameContext* ctx) {
  StandEditState& s = AdvStandEdit();
  s.nameCharacters = AdvArgPop(ctx);
  s.lineCharacters = AdvArgPop(ctx);
  s.lines = AdvArgPop(ctx);
  char label[128];
  std::snprintf(label, sizeof label, SJ("名前 %d 文字以内 / 台詞 %dx%d 文字以内").c_str(), s.nameCharacters,
                s.lineCharacters, s.lines);
  std::string name = s.name, line = AdvStandEditLineShown(s.line);
  int result = -1;
  // 1 means the dialog returned texts that still have to be checked. If AdvStandEditTake refuses
  // them, the error is shown and the dialog opens again with name and line as they were handed
  // back. Another value ends the loop, and of those only 2 counts as OK.
  while ((result = Ui().standEditAsk(ctx, label, &s.names, &name, &line)) == 1) {
    std::string error;
    if (AdvStandEditTake(name, line, &error)) break;
    host::ShowMessageBox(error, SJ("入力エラー"), host::kMbOk | host::kMbIconWarning);
  }
  if (result == 2) result = 1;  // the dialog took them itself
  Kuv().KuvDebugPrintf(0, "", result == 1 ? "STAND EDIT OK" : "STAND EDIT CANCEL");
  AdvSetResult(ctx, result == 1 ? 1 : 0);
  return 1;
}

// The two checks give separate traces, one for an operand that is not a string variable and one
// for a number out of range. Both return 0 and store nothing.
int StandEditCopy(GameContext* ctx, const std::string& text) {
  uint32_t destination = uint32_t(AdvArgPop(ctx));
  uint32_t n = destination & ~0xF0000000u;
  if (!IsStringVarOperand(destination)) {
    Kuv().KuvDebugPrintf(0, "", SJ("文字変数ではありません %d").c_str(), int32_t(destination));
    return 0;
  }
  if (n >= uint32_t(kStringVariableCount)) {
    Kuv().KuvDebugPrintf(0, "", SJ("文字変数の番号が異常です %d").c_str(), int32_t(n));
    return 0;
  }
  CommandStringStore(ctx->vars.stringVariables[n], text);
  return 1;
}

int StandEditGetName(GameContext* ctx) { return StandEditCopy(ctx, AdvStandEdit().name); }
int StandEditGetLine(GameContext* ctx) { return StandEditCopy(ctx, AdvStandEdit().line); }

int StandEditListClear(GameContext*) {
  AdvStandEdit().names.clear();
  return 1;
}

int StandEditListAdd(GameContext* ctx) {
  // The name goes to the end of the list, and one that is already there is added again.
  AdvStandEdit().names.push_back(CommandText(ctx, uint32_t(AdvArgPop(ctx)), 64));
  return 1;
}

// The result is the mode before the call, in the form the operand takes, so a script can restore
// it: 1 stands for 1 unit and 0 for 2 units. An operand other than 0 counts as 1.
int SetInputMode(GameContext* ctx) {
  int32_t& units = AdvStandEdit().halfWidthUnits;
  AdvSetResult(ctx, units == 1 ? 1 : 0);
  units = AdvArgPop(ctx) == 0 ? 2 : 1;
  return 1;
}

}  // namespace

void RegisterUtilityPlayerNameCommands(CommandTable& table) {
  table.Set(CMD_is_playername, IsPlayerName);
  table.Set(CMD_player_name_set_begin, SetBegin);
  table.Set(CMD_player_name_set_end, SetEnd);
  table.Set(CMD_player_name_set_check, SetCheck);
  table.Set(CMD_player_name_attach, Attach);
  table.Set(CMD_player_name_reset, Reset);
  table.Set(CMD_player_name_set_direct, SetDirect);
  table.Set(CMD_player_name_get_str, GetStr);
  table.Set(CMD_stand_edit, StandEdit);
  table.Set(CMD_stand_edit_get_name, StandEditGetName);
  table.Set(CMD_stand_edit_get_line, StandEditGetLine);
  table.Set(CMD_stand_edit_list_clear, StandEditListClear);
  table.Set(CMD_stand_edit_list_add, StandEditListAdd);
  table.Set(CMD_set_input_mode, SetInputMode);
}
