/*
 * Asks for a name, typed or picked from a sorted list, and a multi-line text to go with it. Create
 * fills UTF-8 buffers from the caller's record, Draw edits them each frame, and OK converts them
 * back into the record and lets the caller's accept function decide. The outcome is left in
 * result_, which ModalPanel polls before it destroys the dialog.
 */
#include "kuv/dialog/name_line.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "host/sjis.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/modal.h"
#include "kuv/dialog/overlay.h"
#include "kuv/dialog/text_entry.h"

namespace kuv::dialog {

namespace {

constexpr size_t kNameBytes = 256, kLineBytes = 2048;  // UTF-8 room over the fields' Shift-JIS sizes

// Gives a buffer of exactly the asked size, which InputText edits in place; the text is cut to
// bytes - 1 so that a zero ends it.
std::string Sized(const std::string& utf8, size_t bytes) {
  std::string b = utf8.substr(0, bytes - 1);
  b.resize(bytes, '\0');
  return b;
}

// A null target or zero capacity is left alone; otherwise the output is always terminated, a
// capacity of 16 taking 15 bytes of text.
void CopyOut(const std::string& utf8, char* out, uint32_t capacity) {
  if (!out || !capacity) return;
  const std::string sjis = EntryToSjis(utf8.c_str());
  const size_t n = std::min(sjis.size(), size_t(capacity - 1));
  std::memcpy(out, sjis.data(), n);
  out[n] = '\0';
}

}  // namespace

std::unique_ptr<NameLineDialog> NameLineDialog::Create(KuvNameLineDialog* record) {
  std::unique_ptr<NameLineDialog> d(new NameLineDialog);
  d->record_ = record;
  d->caption_ = host::SjisToUtf8(record->caption ? record->caption : "");
  d->label_ = host::SjisToUtf8(record->label ? record->label : "");
  // Null entries, or a null list, are skipped, so an index into names_ need not match one in the
  // record.
  for (uint32_t i = 0; i < record->nameCount; ++i)
    if (record->names && record->names[i]) d->names_.push_back(host::SjisToUtf8(record->names[i]));
  std::sort(d->names_.begin(), d->names_.end());  // the list is sorted, as the name box's is
  d->name_ = Sized(EntryFromSjis(record->name ? record->name : ""), kNameBytes);
  d->line_ = Sized(EntryFromSjis(record->line ? record->line : ""), kLineBytes);
  // The overlay calls through this bare pointer until the destructor clears the slot.
  NameLineDialog* raw = d.get();
  if (!OverlaySet(kGameDialogSlot, [raw] { raw->Draw(); }, true)) return nullptr;
  return d;
}

NameLineDialog::~NameLineDialog() { OverlayClear(kGameDialogSlot); }

void NameLineDialog::Pick(size_t index) {
  if (index >= names_.size()) return;
  name_ = Sized(names_[index], kNameBytes);
  // The list is drawn after the name field, so the field takes the picked name in the next frame.
  reloadName_ = true;
}

void NameLineDialog::Draw() {
  DimBehind();
  BeginCentred(caption_.c_str(), "nameline", 440, 250);
  ImGui::TextUnformatted("入力");
  ImGui::Separator();
  ImGui::TextUnformatted("説明");
  ImGui::SameLine(60);
  ImGui::TextUnformatted(label_.c_str());
  ImGui::TextUnformatted("名前");
  ImGui::SameLine(60);
  // Focus is asked for once; asking in each frame would keep the player from the other fields.
  if (focus_) {
    ImGui::SetKeyboardFocusHere();
    focus_ = false;
  }
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight());
  // A field being edited keeps its own copy: a picked name replaces it.
  if (reloadName_ && ImGui::GetActiveID() == ImGui::GetID("##name")) ImGui::ClearActiveID();
  reloadName_ = false;
  ImGui::InputText("##name", name_.data(), name_.size());
  ItemRect(nameRect_);
  OverlayComposition();
  // Two fields share the candidate window, so only the one being edited may place it.
  if (ImGui::IsItemActive()) OverlayPlaceCandidates(nameRect_[0], nameRect_[1], nameRect_[2], nameRect_[3]);
  ImGui::SameLine(0, 0);
  if (ImGui::BeginCombo("##names", nullptr, ImGuiComboFlags_NoPreview | ImGuiComboFlags_PopupAlignLeft)) {
    for (size_t i = 0; i < names_.size(); ++i)
      if (ImGui::Selectable((names_[i] + "##" + std::to_string(i)).c_str(), names_[i] == name_.c_str())) Pick(i);
    ImGui::EndCombo();
  }
  ImGui::TextUnformatted("台詞");
  ImGui::SameLine(60);
  // Keeps a row free for the buttons, with 4 pixels to spare, below the text box.
  const float buttons = ImGui::GetFrameHeightWithSpacing();
  ImGui::InputTextMultiline("##line", line_.data(), line_.size(),
                            ImVec2(-1, ImGui::GetContentRegionAvail().y - buttons - 4));
  ItemRect(lineRect_);
  OverlayComposition();
  if (ImGui::IsItemActive()) OverlayPlaceCandidates(lineRect_[0], lineRect_[1], lineRect_[2], lineRect_[3]);
  if (ImGui::Button("OK", ImVec2(80, 0))) {
    // Written before accept is asked, so it judges the text as converted and cut to the record's
    // capacities. A refused text stays in the record.
    CopyOut(name_.c_str(), record_->name, record_->nameCapacity);
    CopyOut(line_.c_str(), record_->line, record_->lineCapacity);
    // The caller's rules decide; a refusal keeps the dialog as it is.
    if (!record_->accept || record_->accept(record_->user, record_->name, record_->line)) result_ = kConfirmed;
  }
  ItemRect(okRect_);
  ImGui::SameLine();
  // Cancelling copies nothing out, but does not undo what an earlier refused OK wrote.
  if (ImGui::Button("キャンセル", ImVec2(80, 0))) result_ = kCancelled;
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) result_ = kCancelled;
  ImGui::End();
}

using ThisModal = ModalPanel<NameLineDialog, KuvNameLineDialog>;

NameLineDialog* test::OpenNameLine() { return ThisModal::Shown(); }

}  // namespace kuv::dialog

// Returns 1 for OK, 0 for cancel and -1 when the dialog cannot be shown.
extern "C" int KuvDialogNameLine(KuvNameLineDialog* dialog) { return kuv::dialog::ThisModal::Run(dialog); }
