// The name-and-line dialog over the game frame: a label line, the name
// with the names of the caller's list to pick from (sorted), the line in a
// multi-line field (Enter breaks the line), OK and Cancel. Modal for the
// caller; its texts are Shift-JIS with CR LF line ends at the export.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kuv/include/kuv.h"

namespace kuv::dialog {

class NameLineDialog {
 public:
  enum Result { kOpen = 0, kConfirmed = 1, kCancelled = 2 };
  // Into the overlay (UI thread); null without a game window. The record
  // outlives the dialog.
  static std::unique_ptr<NameLineDialog> Create(KuvNameLineDialog* record);
  ~NameLineDialog();
  Result GetResult() const { return result_; }
  const std::vector<std::string>& Names() const { return names_; }  // UTF-8, as listed
  const int* OkRect() const { return okRect_; }
  const int* NameRect() const { return nameRect_; }
  const int* LineRect() const { return lineRect_; }
  // Picks a name of the list, as a click in the list does.
  void Pick(size_t index);

 private:
  NameLineDialog() = default;
  void Draw();

  KuvNameLineDialog* record_ = nullptr;
  std::string caption_, label_;
  std::vector<std::string> names_;
  std::string name_, line_;  // UTF-8 buffers sized for their fields
  bool focus_ = true;
  bool reloadName_ = false;
  Result result_ = kOpen;
  int okRect_[4] = {}, nameRect_[4] = {}, lineRect_[4] = {};
};

namespace test {
NameLineDialog* OpenNameLine();
}  // namespace test

}  // namespace kuv::dialog
