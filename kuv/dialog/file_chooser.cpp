/*
 * Lets the player walk through folders, pick or type a file name, and hands the chosen path back
 * in the caller's record. Create copies the record's strings, and from then on Draw runs each
 * frame and turns clicks and keys into Activate, SetName and Confirm. Those only change the fields
 * and result_; ModalPanel polls result_ and destroys the dialog. Text is UTF-8 inside and
 * Shift-JIS in the record.
 */
#include "kuv/dialog/file_chooser.h"

#include <imgui.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/sjis.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/modal.h"
#include "kuv/dialog/overlay.h"
#include "kuv/dialog/text_entry.h"

namespace kuv::dialog {

namespace {

namespace fs = std::filesystem;
constexpr size_t kNameBytes = 1024;

bool HasExtension(const std::string& name, const std::string& extension) {
  if (extension.empty()) return true;
  const std::string tail = "." + extension;
  // The strict comparison asks for at least one character before the dot: with extension "sav",
  // "a.SAV" (5 bytes against 4) matches whatever its case, while ".sav" alone does not.
  return name.size() > tail.size() && strcasecmp(name.c_str() + name.size() - tail.size(), tail.c_str()) == 0;
}

}  // namespace

std::unique_ptr<FileChooserDialog> FileChooserDialog::Create(KuvFileChooser* record) {
  std::unique_ptr<FileChooserDialog> d(new FileChooserDialog);
  d->record_ = record;
  d->caption_ = host::SjisToUtf8(record->caption ? record->caption : "");
  d->extension_ = host::SjisToUtf8(record->extension ? record->extension : "");
  std::string folder = host::SjisToUtf8(record->folder ? record->folder : "");
  std::error_code ec;
  // A missing folder, or a path that is no folder, falls back to the current directory.
  if (folder.empty() || !fs::is_directory(folder, ec)) folder = fs::current_path(ec).string();
  d->folder_ = folder;
  d->SetName(host::SjisToUtf8(record->path ? record->path : ""));
  d->List();
  // The overlay holds a bare pointer to the dialog, so the destructor must clear the slot before
  // the object goes.
  FileChooserDialog* raw = d.get();
  if (!OverlaySet(kGameDialogSlot, [raw] { raw->Draw(); }, true)) return nullptr;
  return d;
}

FileChooserDialog::~FileChooserDialog() { OverlayClear(kGameDialogSlot); }

void FileChooserDialog::SetName(const std::string& utf8) {
  // The buffer keeps its full 1024 bytes, since InputText edits it in place; at most 1023 hold
  // text, so a terminating zero remains.
  name_ = utf8.substr(0, kNameBytes - 1);
  name_.resize(kNameBytes, '\0');
}

void FileChooserDialog::List() {
  std::vector<std::string> folders, files;
  std::error_code ec;
  // The error-code overloads keep a folder that cannot be read from throwing; the list then holds
  // just "../".
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // An error of its own, so that one entry whose kind cannot be read does not end the whole
    // listing.
    std::error_code kindError;
    if (it->is_directory(kindError))
      folders.push_back(name + "/");
    else if (allFiles_ || HasExtension(name, extension_))
      files.push_back(name);
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  entries_.assign(1, "../");
  entries_.insert(entries_.end(), folders.begin(), folders.end());
  entries_.insert(entries_.end(), files.begin(), files.end());
}

void FileChooserDialog::Activate(size_t index) {
  if (index >= entries_.size()) return;
  const std::string& e = entries_[index];
  if (e.back() == '/') {
    // From "/a/b", "../" leads to "/a" and "c/" to "/a/b/c". The path is worked out before List,
    // which rebuilds entries_ and leaves e dangling.
    fs::path next = e == "../" ? fs::path(folder_).parent_path() : fs::path(folder_) / e.substr(0, e.size() - 1);
    folder_ = next.empty() ? std::string("/") : next.string();
    List();
    return;
  }
  SetName(e);
  Confirm();
}

void FileChooserDialog::Confirm() {
  const std::string name = name_.c_str();
  if (name.empty()) return;
  // An absolute path typed in stands by itself; other names are taken relative to the folder
  // shown.
  fs::path chosen = fs::path(name).is_absolute() ? fs::path(name) : fs::path(folder_) / name;
  std::error_code ec;
  if (fs::is_directory(chosen, ec)) {  // a folder typed in is entered
    folder_ = chosen.lexically_normal().string();
    SetName("");
    List();
    return;
  }
  if (!record_->save && !fs::exists(chosen, ec)) return;  // opening needs a file that is there
  const std::string sjis = host::Utf8ToSjis(chosen.lexically_normal().string());
  if (record_->path && record_->capacity) {
    // One byte is kept for the terminating zero: a capacity of 8 takes 7 bytes of path.
    const size_t n = std::min(sjis.size(), size_t(record_->capacity - 1));
    std::memcpy(record_->path, sjis.data(), n);
    record_->path[n] = '\0';
  }
  // Only marks the answer: Confirm can be running inside Draw, so the dialog must outlive this
  // call.
  result_ = kConfirmed;
}

void FileChooserDialog::Draw() {
  DimBehind();
  BeginCentred(caption_.c_str(), "chooser", 520, 340);
  ImGui::TextUnformatted(folder_.c_str());
  // Room for the three rows under the list: name field, filter choice and buttons.
  const float footer = 3 * ImGui::GetFrameHeightWithSpacing();
  if (ImGui::BeginListBox("##entries", ImVec2(-1, ImGui::GetContentRegionAvail().y - footer))) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      const bool isFile = entries_[i].back() != '/';
      // The index after "##" keeps the widget ids distinct without being displayed.
      if (ImGui::Selectable((entries_[i] + "##" + std::to_string(i)).c_str(), isFile && entries_[i] == name_.c_str(),
                            ImGuiSelectableFlags_AllowDoubleClick)) {
        // A folder is entered on a single click, a file needs a double one. The loop must stop
        // after Activate, as entries_ may have been rebuilt.
        if (ImGui::IsMouseDoubleClicked(0) || !isFile) {
          Activate(i);
          break;
        }
        SetName(entries_[i]);
      }
    }
    ImGui::EndListBox();
  }
  ImGui::SetNextItemWidth(-1);
  if (ImGui::InputText("##file", name_.data(), name_.size(), ImGuiInputTextFlags_EnterReturnsTrue)) Confirm();
  OverlayComposition();
  // Without an extension there is no filter to choose, and HasExtension lets every name through.
  const std::string filter = extension_.empty() ? std::string() : extension_ + "ファイル(*." + extension_ + ")";
  if (!filter.empty()) {
    if (ImGui::RadioButton(filter.c_str(), !allFiles_)) allFiles_ = false, List();
    ImGui::SameLine();
    if (ImGui::RadioButton("全てのファイル(*.*)", allFiles_)) allFiles_ = true, List();
  }
  if (ImGui::Button(record_->save ? "保存" : "開く", ImVec2(80, 0))) Confirm();
  ImGui::SameLine();
  if (ImGui::Button("キャンセル", ImVec2(80, 0))) result_ = kCancelled;
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) result_ = kCancelled;
  ImGui::End();
}

using ThisModal = ModalPanel<FileChooserDialog, KuvFileChooser>;

FileChooserDialog* test::OpenChooser() { return ThisModal::Shown(); }

}  // namespace kuv::dialog

extern "C" int KuvDialogFileChoose(KuvFileChooser* chooser) { return kuv::dialog::ThisModal::Run(chooser); }
