/*
 * Connects the engine's player-name hooks to the platform's name field and its name-and-line
 * dialog. The field hooks pass straight through to the platform, with a warning box when opening
 * fails. The dialog hook lends its buffers to the platform, which calls AcceptTyped on OK, so the
 * texts are checked and stored before the dialog closes. Where the dialog cannot be shown, a
 * message box supplies the answer.
 */
#include "program/engine/player_name/player_name_ui.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/msgbox.h"
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/player_name/player_name.h"
#include "program/engine/run/engine_hooks.h"

namespace {

constexpr uint32_t kNameBytes = sizeof(PlayerNameState::name);
constexpr uint32_t kFieldReadBytes = 260;
constexpr size_t kDialogNameBytes = 62, kDialogLineBytes = 510;  // what OK reads, with the terminator

KuvNameField Field(int32_t x, int32_t y, int32_t w, int32_t h, int32_t font) {
  // The field takes no more than the name holds.
  return KuvNameField{x, y, w, h, font, kNameBytes};
}

int Open(GameContext*, int32_t x, int32_t y, int32_t w, int32_t h, int32_t font) {
  const KuvNameField f = Field(x, y, w, h, font);
  if (Kuv().KuvNameFieldOpen(&f)) return 1;
  host::ShowMessageBox(SJ("名前変更に失敗"), SJ("エラー"), host::kMbOk | host::kMbIconWarning | host::kMbTopmost);
  return 0;
}

void Move(GameContext*, int32_t x, int32_t y, int32_t w, int32_t h, int32_t font) {
  const KuvNameField f = Field(x, y, w, h, font);
  Kuv().KuvNameFieldMove(&f);
}

void Text(GameContext*, std::string* text) {
  // A result of zero or less from the platform gives an empty text, not an error.
  char buffer[kFieldReadBytes] = {};
  const int n = Kuv().KuvNameFieldGetText(buffer, sizeof buffer);
  text->assign(buffer, n > 0 ? size_t(n) : 0);
}

void TextSet(GameContext*, const char* text) { Kuv().KuvNameFieldSetText(text); }

void Beep(GameContext*) {
  CommandTrace("MessageBeep");
  host::MessageBeep(host::kMbOk);
}

void Close(GameContext*) { Kuv().KuvNameFieldClose(); }

// OK in the dialog: the typed texts taken by the game's rules, or the
// refusal's box with the dialog kept open (on the UI thread, while the game
// thread waits for the dialog).
int AcceptTyped(void*, const char* name, const char* line) {
  std::string error;
  if (AdvStandEditTake(name, line, &error)) return 1;
  host::ShowMessageBox(error, SJ("入力エラー"), host::kMbOk | host::kMbIconWarning);
  return 0;
}

int StandEditAsk(GameContext*, const char* label, const std::vector<std::string>* names, std::string* name,
                 std::string* line) {
  // Holds borrowed pointers into the strings of names, which must stay unchanged until the dialog
  // returns.
  std::vector<const char*> list;
  for (const std::string& n : *names) list.push_back(n.c_str());
  std::string nameBuffer(kDialogNameBytes, '\0'), lineBuffer(kDialogLineBytes, '\0');
  // Copies at most one byte less than the buffer, so the zero fill always leaves a terminator: 61
  // bytes of name and 509 of line.
  std::memcpy(nameBuffer.data(), name->data(), std::min(name->size(), kDialogNameBytes - 1));
  std::memcpy(lineBuffer.data(), line->data(), std::min(line->size(), kDialogLineBytes - 1));
  const std::string& caption = SJ("メッセージウィンドウの内容を入力してください");
  KuvNameLineDialog d{caption.c_str(),  label,           list.data(),        uint32_t(list.size()),
                      nameBuffer.data(), uint32_t(nameBuffer.size()), lineBuffer.data(), uint32_t(lineBuffer.size()),
                      AcceptTyped,       nullptr};
  int shown = Kuv().KuvDialogNameLine(&d);
  // A negative result means no dialog was shown. OK or Yes then gives 1 with name and line
  // untouched, and nothing has gone through AdvStandEditTake.
  if (shown < 0) {
    const int answer = host::AskMessageBox(label, caption, host::kMbOkCancel, host::kIdCancel);
    return answer == host::kIdOk || answer == host::kIdYes ? 1 : -1;
  }
  // Cancel leaves the caller's name and line unchanged, since the buffers are copied back only
  // after OK.
  if (shown != 1) return -1;
  *name = nameBuffer.c_str();
  *line = lineBuffer.c_str();
  // Differs from the 1 above so that the caller can tell the texts are already converted and
  // stored.
  return 2;  // taken by the dialog's OK already
}

}  // namespace

void AdvPlayerNameHooksInstall(EngineHooks& hooks) {
  PlayerNameHooks& h = hooks.playerName;
  h.open = Open;
  h.move = Move;
  h.text = Text;
  h.textSet = TextSet;
  h.beep = Beep;
  h.close = Close;
  h.standEditAsk = StandEditAsk;
}
