#include "kuv/dialog/text_entry.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "host/sjis.h"
#include "kuv/core/system_core.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/window/window.h"
#include "kuv/core/messages.h"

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
      out += sjis.substr(i++, 2);
      continue;
    }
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

std::unique_ptr<TextEntryDialog> TextEntryDialog::Create(KuvTextEntry* entry, const Geometry& g) {
  std::unique_ptr<TextEntryDialog> d(new TextEntryDialog);
  d->entry_ = entry;
  d->buffer_ = EntryFromSjis(entry->text ? entry->text : "");
  if (d->buffer_.size() >= kFieldBytes) d->buffer_.resize(kFieldBytes - 1);
  d->buffer_.resize(kFieldBytes, '\0');
  TextEntryDialog* raw = d.get();
  d->dialog_ = Dialog::Create(host::SjisToUtf8(entry->title ? entry->title : ""), g, kShown, [raw] { raw->Draw(); });
  if (!d->dialog_) return nullptr;
  d->Recount();
  return d;
}

void TextEntryDialog::Recount() {
  char counter[kCounterBytes] = {};
  std::string sjis = EntryToSjis(buffer_.c_str());
  ok_ = entry_->update ? entry_->update(entry_->user, sjis.c_str(), counter, sizeof counter) != 0 : true;
  counter_ = counter;
}

void TextEntryDialog::Draw() {
  ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::Begin("##entry", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  const float line = ImGui::GetFrameHeightWithSpacing();
  if (focus_) {
    ImGui::SetKeyboardFocusHere();
    focus_ = false;
  }
  if (ImGui::InputTextMultiline("##text", buffer_.data(), buffer_.size(), ImVec2(-1, io.DisplaySize.y - 2 * line - 8)))
    Recount();
  // The input method's candidates open at the field.
  CopyRect(fieldRect_);
  SDL_Rect r{fieldRect_[0], fieldRect_[1] + fieldRect_[3], fieldRect_[2], 0};
  SDL_SetTextInputRect(&r);
  ImGui::TextUnformatted(counter_.c_str());
  ImGui::BeginDisabled(!ok_);
  if (ImGui::Button("OK", ImVec2(80, 0)) && ok_) {
    std::string sjis = EntryToSjis(buffer_.c_str());
    if (entry_->text && entry_->capacity) {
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
  ImGui::End();
  if (dialog_ && dialog_->TakeCloseAsk()) result_ = kCancelled;
}

namespace {

// One entry at a time, opened and run on the UI thread while the caller
// waits.
struct Modal {
  std::mutex mutex;
  std::condition_variable done;
  KuvTextEntry* entry = nullptr;
  std::unique_ptr<TextEntryDialog> dialog;
  int result = 0;
  bool finished = false;
};
Modal g_modal;

void Finish(int result) {
  {
    std::lock_guard<std::mutex> lock(g_modal.mutex);
    g_modal.result = result;
    g_modal.finished = true;
  }
  g_modal.done.notify_all();
}

void ModalTick(uint32_t now) {
  TextEntryDialog* d = g_modal.dialog.get();
  if (!d) return;
  d->Window().FrameIfDue(now);
  if (d->GetResult() == TextEntryDialog::kOpen) return;
  int result = d->GetResult() == TextEntryDialog::kConfirmed ? 1 : 0;
  g_modal.dialog.reset();
  SetUser(kGameDialogSlot, nullptr, nullptr);
  Finish(result);
}

void ModalClose() {
  g_modal.dialog.reset();
  SetUser(kGameDialogSlot, nullptr, nullptr);
  Finish(0);
}

// Centred over the game window.
void ModalOpen(void*) {
  Geometry g{0, 0, 480, 160};
  if (SystemCore* core = Core()) {
    g.x = core->live.x + (core->live.width - g.w) / 2;
    g.y = core->live.y + (core->live.height - g.h) / 2;
  }
  g_modal.dialog = TextEntryDialog::Create(g_modal.entry, g);
  if (!g_modal.dialog) {
    Finish(-1);
    return;
  }
  SetUser(kGameDialogSlot, ModalTick, ModalClose);
}

}  // namespace

TextEntryDialog* test::OpenEntry() { return g_modal.dialog.get(); }

}  // namespace kuv::dialog

extern "C" int KuvDialogTextEntry(KuvTextEntry* entry) {
  using namespace kuv::dialog;
  if (!entry || kuv::display::Headless() || !kuv::MainSdlWindow() || kuv::IsUiThread()) return -1;
  {
    std::lock_guard<std::mutex> lock(g_modal.mutex);
    if (g_modal.entry) return -1;  // one at a time
    g_modal.entry = entry;
    g_modal.finished = false;
  }
  if (!kuv::PostToWindow(kuv::KUV_MSG_CALL, reinterpret_cast<uintptr_t>(&ModalOpen), 0)) {
    std::lock_guard<std::mutex> lock(g_modal.mutex);
    g_modal.entry = nullptr;
    return -1;
  }
  std::unique_lock<std::mutex> lock(g_modal.mutex);
  g_modal.done.wait(lock, [] { return g_modal.finished; });
  g_modal.entry = nullptr;
  return g_modal.result;
}
