// The in-window file chooser over the game frame, for machines without a
// desktop file dialog: the folder's entries (folders first, files of the
// chosen filter), a file-name field, OK and Cancel. Modal for the caller.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kuv/include/kuv.h"

namespace kuv::dialog {

class FileChooserDialog {
 public:
  enum Result { kOpen = 0, kConfirmed = 1, kCancelled = 2 };
  static std::unique_ptr<FileChooserDialog> Create(KuvFileChooser* record);
  ~FileChooserDialog();
  Result GetResult() const { return result_; }
  // UTF-8: the folder shown and its entries as listed ("name/" for folders).
  const std::string& Folder() const { return folder_; }
  const std::vector<std::string>& Entries() const { return entries_; }
  // What a double click on an entry does: a folder is entered, a file chosen.
  void Activate(size_t index);
  // What OK does with the name field as it is.
  void Confirm();
  void SetName(const std::string& utf8);

 private:
  FileChooserDialog() = default;
  void Draw();
  void List();

  KuvFileChooser* record_ = nullptr;
  std::string caption_, folder_, extension_;
  bool allFiles_ = false;
  std::vector<std::string> entries_;
  std::string name_;  // UTF-8 buffer
  Result result_ = kOpen;
};

namespace test {
FileChooserDialog* OpenChooser();
}  // namespace test

}  // namespace kuv::dialog
