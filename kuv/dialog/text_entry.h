// The text-entry dialog, drawn over the game frame: its title, a
// multi-line field, the caller's counter line under it, OK (enabled as the
// caller says) and Cancel. The field edits UTF-8; the caller sees
// Shift-JIS with CR LF line ends.
#pragma once
#include <memory>
#include <string>

#include "kuv/include/kuv.h"

namespace kuv::dialog {

class TextEntryDialog {
 public:
  enum Result { kOpen = 0, kConfirmed = 1, kCancelled = 2 };
  // Puts the dialog into the overlay (UI thread); null when there is no
  // game window. The entry must outlive the dialog, which leaves the
  // overlay when it is destroyed.
  static std::unique_ptr<TextEntryDialog> Create(KuvTextEntry* entry);
  ~TextEntryDialog();

  Result GetResult() const { return result_; }
  // The counter line and the OK switch as the caller set them last.
  const std::string& Counter() const { return counter_; }
  bool OkEnabled() const { return ok_; }
  const std::string& Title() const { return title_; }
  // Where the dialog, OK, Cancel and the field were drawn last (window
  // pixels: x, y, w, h).
  const int* FrameRect() const { return frameRect_; }
  const int* OkRect() const { return okRect_; }
  const int* CancelRect() const { return cancelRect_; }
  const int* FieldRect() const { return fieldRect_; }

 private:
  TextEntryDialog() = default;
  void Draw();
  void Recount();

  KuvTextEntry* entry_ = nullptr;
  std::string title_;   // UTF-8
  std::string buffer_;  // UTF-8, sized for the field
  std::string counter_;
  bool ok_ = false;
  bool focus_ = true;
  Result result_ = kOpen;
  int frameRect_[4] = {}, okRect_[4] = {}, cancelRect_[4] = {}, fieldRect_[4] = {};
};

namespace test {
// The entry that KuvDialogTextEntry shows now (UI thread), or null.
TextEntryDialog* OpenEntry();
}  // namespace test

// Shift-JIS text with CR LF line ends from the field's UTF-8, and back.
std::string EntryToSjis(const std::string& utf8);
std::string EntryFromSjis(const std::string& sjis);

// The dialogs' shared pieces: the game frame dimmed under a modal dialog,
// a window of the given size centred over the game window with a caption,
// and the last item's rectangle.
void DimBehind();
bool BeginCentred(const char* captionUtf8, const char* id, float width, float height);
void ItemRect(int out[4]);

}  // namespace kuv::dialog
