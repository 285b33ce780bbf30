/*
 * Answers requests for a text, a message-box choice or a file through a table of three functions
 * that callers reach by reference and can replace. A text entry keeps its own rules: each edit in
 * the platform's dialog comes back through a callback, is recounted, and decides the counter and
 * whether OK may be pressed. Text and file requests fall back to the message-box layer when the
 * platform reports a negative result, meaning that nothing was shown.
 */
#include "program/engine/system/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/msgbox.h"
#include "program/engine/system/file_dialog_tool.h"
#include "host/sjis.h"
#include "program/kuvapi/kuv_api.h"

void TextEntry::Update() {
  count = TextEntryCount(text);
  char buffer[64];
  // Exactly maximum is still accepted. With a maximum of 10, a count of 12 gives "12/10(over 2)"
  // and blocks OK, as an empty text does.
  if (count > maximum) {
    std::snprintf(buffer, sizeof buffer, "%d/%d(over %d)", count, maximum, count - maximum);
    okEnabled = false;
  } else {
    std::snprintf(buffer, sizeof buffer, "%d/%d", count, maximum);
    okEnabled = count != 0;
  }
  counter = buffer;
}

void TextEntry::SetText(const std::string& sjis) {
  text = sjis;
  Update();
}

int32_t TextEntryCount(const std::string& sjis) {
  int32_t count = 0;
  for (size_t i = 0; i < sjis.size(); ++i) {
    uint8_t c = uint8_t(sjis[i]);
    // A two-byte character counts as two units and its second byte is skipped.
    if (c & 0x80) {
      count += 2;
      // A carriage return is not counted, so a CR LF line end costs one unit: "a\r\nb" counts 3.
      ++i;
    } else if (c != '\r') {
      ++count;
    }
  }
  return count;
}

std::string TextEntryInitial(const std::string& sjis) {
  std::string out;
  for (size_t i = 0; i < sjis.size(); ++i) {
    // Tested before the backslash, because the second byte of a pair can be 0x5C and, followed by
    // an n, would be taken for a line break. A lead byte at the very end is copied as it is.
    if (host::IsSjisLead(uint8_t(sjis[i])) && i + 1 < sjis.size()) {
      out += sjis.substr(i++, 2);
    } else if (sjis[i] == '\\' && i + 1 < sjis.size() && sjis[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += sjis[i];
    }
  }
  return out;
}

std::string FileDialogFilter(const std::string& extension) {
  std::string filter = extension + SJ("ファイル(*.") + extension + ")";
  // The list is made of label and pattern pairs, each part closed by a zero byte. The zeros are
  // added as single characters, since a string literal would end at its first zero and add
  // nothing.
  filter += '\0';
  filter += "*." + extension;
  filter += '\0';
  filter += SJ("全てのファイル(*.*)");
  filter += '\0';
  filter += "*.*";
  filter += '\0';
  // An extra zero after the last pattern ends the whole list.
  filter += '\0';
  return filter;
}

namespace {

constexpr size_t kTextEntryBytes = 1024;  // the field's room
constexpr size_t kFilePathBytes = 520;

bool Confirmed(int answer) { return answer == host::kIdOk || answer == host::kIdYes; }

// The counting stays here; the platform's dialog shows the counter.
int EntryUpdate(void* user, const char* text, char* counter, uint32_t counterSize) {
  TextEntry* entry = static_cast<TextEntry*>(user);
  // Storing the text also recounts it, so the counter and the OK state below belong to this edit.
  entry->SetText(text);
  std::snprintf(counter, counterSize, "%s", entry->counter.c_str());
  return entry->okEnabled ? 1 : 0;
}

// The platform's dialog; with no display to show it on, the message-box
// layer answers.
bool ShowEdit(TextEntry* entry) {
  entry->Update();
  // The additional byte keeps the buffer terminated when the text fills all 1024.
  std::string buffer(kTextEntryBytes + 1, '\0');
  std::memcpy(buffer.data(), entry->text.data(), std::min(entry->text.size(), kTextEntryBytes));
  KuvTextEntry request{entry->title.c_str(), buffer.data(), uint32_t(buffer.size()), EntryUpdate, entry};
  int shown = Kuv().KuvDialogTextEntry(&request);
  if (shown >= 0) {
    // The final text is taken over and counted again before okEnabled is read, so the verdict fits
    // what was accepted. On cancel the buffer is not copied back.
    if (shown == 1) entry->SetText(buffer.c_str());
    return shown == 1 && entry->okEnabled;
  }
  // Nothing can be typed on this route: the entry's present text is shown and, if confirmed,
  // stands under the count made at the top.
  int answer = host::AskMessageBox(entry->text, entry->title, host::kMbOkCancel, host::kIdCancel);
  return Confirmed(answer) && entry->okEnabled;
}

int AskBox(const std::string& text, const std::string& caption, uint32_t type) {
  return host::ShowMessageBox(text, caption, type);
}

// The desktop's file dialog when one is installed, else the platform's
// chooser over the game window; with no display (or with the test hook set)
// the message-box layer answers.
bool AskFile(const FileDialogRequest& request, std::string* path) {
  if (host::HaveDisplay() && !host::MessageBoxHooked()) {
    const char* pathVariable = std::getenv("PATH");
    const std::string tool = FileDialogToolFind(pathVariable ? pathVariable : "");
    if (!tool.empty()) {
      const int chosen = FileDialogToolRun(tool, FileDialogToolArguments(tool, request), path);
      // A negative value means the tool gave no answer, and the chooser below is tried; 0 is a
      // cancel and ends the request.
      if (chosen >= 0) return chosen == 1;
    }
    std::string buffer(kFilePathBytes, '\0');
    // At most 519 bytes are copied, so the zero-filled buffer stays terminated.
    std::memcpy(buffer.data(), request.initialName.data(), std::min(request.initialName.size(), kFilePathBytes - 1));
    KuvFileChooser chooser{request.title.c_str(), request.folder.c_str(), request.extension.c_str(),
                           request.save ? 1 : 0,  buffer.data(),         uint32_t(buffer.size())};
    const int shown = Kuv().KuvDialogFileChoose(&chooser);
    if (shown >= 0) {
      if (shown == 1) *path = buffer.c_str();
      return shown == 1;
    }
  }
  int answer = host::AskMessageBox(request.initialName, request.title, host::kMbOkCancel, host::kIdCancel);
  // Without an initial name there is no file to confirm. On a refusal here, path is left as it
  // was.
  if (!Confirmed(answer) || request.initialName.empty()) return false;
  *path = request.folder.empty() ? request.initialName : request.folder + "\\" + request.initialName;
  return true;
}

constexpr DialogProvider kDefault = {ShowEdit, AskBox, AskFile};
DialogProvider g_dialogs = kDefault;

}  // namespace

// Hands out the table itself, so a replaced entry stays in force for every caller until
// AdvDialogsReset copies the defaults back.
DialogProvider& AdvDialogs() { return g_dialogs; }
void AdvDialogsReset() { g_dialogs = kDefault; }
