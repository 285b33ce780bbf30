/*
 * Runs a text entry inside the overlay, editing UTF-8 while the caller's record holds Shift-JIS.
 * Create converts the record's text into a fixed buffer and registers Draw with the overlay; an
 * edit calls Recount, which asks the caller for the counter line and whether OK is enabled. OK
 * converts the buffer back into the record. Draw only sets result_ and leaves the closing to the
 * code that reads it, since it runs inside an overlay frame.
 */
#include "kuv/dialog/text_entry.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/sjis.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/modal.h"
#include "kuv/dialog/overlay.h"

namespace kuv::dialog {

namespace {

constexpr size_t kFieldBytes = 4096;  // UTF-8 room for the 1024 bytes of the field
constexpr int kCounterBytes = 64;

void CopyRect(int out[4]) {
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  out[0] = int(a.x);
  out[1] = int(a.y);
  out[2] = int(b.x - a.x);
  out[3] = int(b.y - a.y);
}

}  // namespace

std::string EntryToSjis(const std::string& utf8) {
  std::string sjis = host::Utf8ToSjis(utf8), out;
  for (size_t i = 0; i < sjis.size(); ++i) {
    if (host::IsSjisLead(uint8_t(sjis[i])) && i + 1 < sjis.size()) {
      // A two-byte character is copied whole, so its second byte is not tested as a line end; i++
      // and the loop's own step together pass over both.
      out += sjis.substr(i++, 2);
      continue;
    }
    // Line-end CRs come only from here, since those of the input are dropped: both LF and CR LF
    // become CR LF.
    if (sjis[i] == '\n') out += '\r';
    if (sjis[i] != '\r') out += sjis[i];
  }
  return out;
}

std::string EntryFromSjis(const std::string& sjis) {
  std::string utf8 = host::SjisToUtf8(sjis);
  utf8.erase(std::remove(utf8.begin(), utf8.end(), '\r'), utf8.end());
  return utf8;
}

std::unique_ptr<TextEntryDialog> TextEntryDialog::Create(KuvTextEntry* entry) {
  std::unique_ptr<TextEntryDialog> d(new TextEntryDialog);
  d->entry_ = entry;
  d->title_ = host::SjisToUtf8(entry->title ? entry->title : "");
  d->buffer_ = EntryFromSjis(entry->text ? entry->text : "");
  // Leaves room for the ending zero; the next resize fills the buffer up to 4096 bytes, which the
  // field edits in place.
  if (d->buffer_.size() >= kFieldBytes) d->buffer_.resize(kFieldBytes - 1);
  d->buffer_.resize(kFieldBytes, '\0');
  TextEntryDialog* raw = d.get();
  // The slot keeps a plain pointer, so the dialog must stay at its address until the destructor
  // clears the slot.
  if (!OverlaySet(kGameDialogSlot, [raw] { raw->Draw(); }, true)) return nullptr;
  d->Recount();
  return d;
}

TextEntryDialog::~TextEntryDialog() { OverlayClear(kGameDialogSlot); }

void TextEntryDialog::Recount() {
  char counter[kCounterBytes] = {};
  // c_str() ends the text at the first zero, so the padding is not converted.
  std::string sjis = EntryToSjis(buffer_.c_str());
  ok_ = entry_->update ? entry_->update(entry_->user, sjis.c_str(), counter, sizeof counter) != 0 : true;
  counter_ = counter;
}

void DimBehind() {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), size, IM_COL32(0, 0, 0, 96));
}

bool BeginCentred(const char* captionUtf8, const char* id, float width, float height) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(std::floor((display.x - width) / 2), std::floor((display.y - height) / 2)));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  // The GUI identifies the window by the part from ### on, so captions may change or repeat.
  std::string label = std::string(captionUtf8) + "###" + id;
  return ImGui::Begin(label.c_str(), nullptr,
                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                          ImGuiWindowFlags_NoSavedSettings);
}

void ItemRect(int out[4]) { CopyRect(out); }

void TextEntryDialog::Draw() {
  DimBehind();
  BeginCentred(title_.c_str(), "entry", 480, 170);
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  frameRect_[0] = int(pos.x), frameRect_[1] = int(pos.y), frameRect_[2] = int(size.x), frameRect_[3] = int(size.y);
  const float line = ImGui::GetFrameHeightWithSpacing();
  // Only on the first frame, or the field would keep pulling the focus back from the buttons.
  if (focus_) {
    ImGui::SetKeyboardFocusHere();
    focus_ = false;
  }
  if (ImGui::InputTextMultiline("##text", buffer_.data(), buffer_.size(),
                                ImVec2(-1, ImGui::GetContentRegionAvail().y - 2 * line)))
    Recount();
  CopyRect(fieldRect_);
  // The input method's composition at the caret, its candidates at the field.
  OverlayComposition();
  OverlayPlaceCandidates(fieldRect_[0], fieldRect_[1], fieldRect_[2], fieldRect_[3]);
  ImGui::TextUnformatted(counter_.c_str());
  ImGui::BeginDisabled(!ok_);
  if (ImGui::Button("OK", ImVec2(80, 0)) && ok_) {
    std::string sjis = EntryToSjis(buffer_.c_str());
    if (entry_->text && entry_->capacity) {
      // The capacity includes the ending zero: 16 takes at most 15 bytes of text.
      size_t n = std::min(sjis.size(), size_t(entry_->capacity - 1));
      std::memcpy(entry_->text, sjis.data(), n);
      entry_->text[n] = '\0';
    }
    result_ = kConfirmed;
  }
  CopyRect(okRect_);
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button("キャンセル", ImVec2(80, 0))) result_ = kCancelled;
  CopyRect(cancelRect_);
  // Escape cancels, as the system's dialogs do.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) result_ = kCancelled;
  ImGui::End();
}

using ThisModal = ModalPanel<TextEntryDialog, KuvTextEntry>;

TextEntryDialog* test::OpenEntry() { return ThisModal::Shown(); }

}  // namespace kuv::dialog

extern "C" int KuvDialogTextEntry(KuvTextEntry* entry) { return kuv::dialog::ThisModal::Run(entry); }
