// The text-entry dialog: a multi-line field, the caller's counter line
// under it, OK (enabled as the caller says) and Cancel. The field edits
// UTF-8; the caller sees Shift-JIS with CR LF line ends.
#pragma once
#include <memory>
#include <string>

#include "kuv/dialog/dialog.h"
#include "kuv/include/kuv.h"

namespace kuv::dialog {

class TextEntryDialog {
 public:
  enum Result { kOpen = 0, kConfirmed = 1, kCancelled = 2 };
  // Null when the window cannot be made. The entry must outlive the dialog.
  static std::unique_ptr<TextEntryDialog> Create(KuvTextEntry* entry, const Geometry& g);

  Dialog& Window() { return *dialog_; }
  Result GetResult() const { return result_; }
  // The counter line and the OK switch as the caller set them last.
  const std::string& Counter() const { return counter_; }
  bool OkEnabled() const { return ok_; }
  // Where OK, Cancel and the field were drawn last (client pixels: x, y, w, h).
  const int* OkRect() const { return okRect_; }
  const int* CancelRect() const { return cancelRect_; }
  const int* FieldRect() const { return fieldRect_; }

 private:
  TextEntryDialog() = default;
  void Draw();
  void Recount();

  KuvTextEntry* entry_ = nullptr;
  std::unique_ptr<Dialog> dialog_;
  std::string buffer_;  // UTF-8, sized for the field
  std::string counter_;
  bool ok_ = false;
  bool focus_ = true;
  Result result_ = kOpen;
  int okRect_[4] = {}, cancelRect_[4] = {}, fieldRect_[4] = {};
};

namespace test {
// The entry that KuvDialogTextEntry shows now (UI thread), or null.
TextEntryDialog* OpenEntry();
}  // namespace test

// Shift-JIS text with CR LF line ends from the field's UTF-8, and back.
std::string EntryToSjis(const std::string& utf8);
std::string EntryFromSjis(const std::string& sjis);

}  // namespace kuv::dialog
