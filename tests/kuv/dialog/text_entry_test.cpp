// The text-entry dialog over the game window, driven headless by key, text
// and mouse events of that window: the caller's counter and OK switch
// follow every edit, OK copies the text and Cancel leaves it.
#include <gtest/gtest.h>

#include "host/sjis.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/overlay.h"
#include "kuv/dialog/text_entry.h"
#include "tests/kuv/dialog/entry_rule.h"
#include "tests/support/core_fixture.h"
#include "tests/support/sdl_events.h"

namespace {

class TextEntryTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Start();
  }
  // Fills the caller's buffer in Shift-JIS and opens the dialog on it. The record points at the
  // fixture's own members, and EntryRule receives maximum_ through the user pointer.
  void Open(const std::string& utf8Text) {
    std::snprintf(text_, sizeof text_, "%s", host::Utf8ToSjis(utf8Text).c_str());
    entry_ = {title_.c_str(), text_, sizeof text_, EntryRule, &maximum_};
    dialog_ = kuv::dialog::TextEntryDialog::Create(&entry_);
    ASSERT_NE(dialog_, nullptr);
    for (int i = 0; i < 3; ++i) Frame();  // the field takes the focus
  }
  void Frame() { kuv::dialog::OverlayContext()->Frame(); }
  // An event of the game window and the frames the field takes to settle.
  void Send(const SDL_Event& e) {
    EXPECT_TRUE(kuv::dialog::OverlayRoute(e)) << "a modal dialog takes every input of the window";
    for (int i = 0; i < 3; ++i) Frame();
  }
  // Press and release are sent apart, with frames after each, so the dialog sees the key go down
  // before it comes up.
  void Press(SDL_Scancode code) {
    Send(Key(id(), true, code));
    Send(Key(id(), false, code));
  }
  // rect holds x, y, width and height. The pointer is moved to the middle before the button goes
  // down.
  void Click(const int* rect) {
    const int x = rect[0] + rect[2] / 2, y = rect[1] + rect[3] / 2;
    Send(Motion(id(), x, y));
    Send(MouseButton(id(), true, x, y, 1));
    Send(MouseButton(id(), false, x, y, 1));
  }
  uint32_t id() { return SDL_GetWindowID(kuv::MainSdlWindow()); }

  std::string title_ = host::Utf8ToSjis("文字を入力してください。");
  char text_[1025] = {};
  // Ten counts are five double-byte characters under EntryRule.
  int maximum_ = 10;
  KuvTextEntry entry_{};
  // Declared last, so it is destroyed before the title, buffer and record it was created from.
  std::unique_ptr<kuv::dialog::TextEntryDialog> dialog_;
};

TEST_F(TextEntryTest, OverTheMaximumOkStaysOffUntilTheTextIsShortened) {
  Open("あいうえおか");
  EXPECT_EQ(dialog_->Counter(), "12/10(over 2)");
  EXPECT_FALSE(dialog_->OkEnabled());
  Click(dialog_->OkRect());
  EXPECT_EQ(dialog_->GetResult(), kuv::dialog::TextEntryDialog::kOpen) << "a disabled OK does nothing";
  Click(dialog_->FieldRect());  // back into the field

  // The click may have put the caret anywhere in the text; End makes sure that Backspace removes
  // か, which takes the count from 12 to 10.
  Press(SDL_SCANCODE_END);
  Press(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(dialog_->Counter(), "10/10");
  EXPECT_TRUE(dialog_->OkEnabled());
  Send(Text(id(), "x"));
  EXPECT_EQ(dialog_->Counter(), "11/10(over 1)");
  Press(SDL_SCANCODE_RETURN);  // a line end counts 1 and takes CR LF
  EXPECT_EQ(dialog_->Counter(), "12/10(over 2)");
  // The first Backspace removes the line end as one step and the second removes the x: 12, 11, 10.
  Press(SDL_SCANCODE_BACKSPACE);
  Press(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(dialog_->Counter(), "10/10");
  Click(dialog_->OkRect());
  EXPECT_EQ(dialog_->GetResult(), kuv::dialog::TextEntryDialog::kConfirmed);
  // OK copies the edited text over the six characters that the buffer was opened with.
  EXPECT_EQ(std::string(text_), host::Utf8ToSjis("あいうえお"));
}

TEST_F(TextEntryTest, AnEmptyEntryDisablesOkAndCancelKeepsTheText) {
  Open("");
  EXPECT_EQ(dialog_->Counter(), "0/10");
  EXPECT_FALSE(dialog_->OkEnabled());
  Send(Text(id(), "ab"));
  Press(SDL_SCANCODE_RETURN);
  Send(Text(id(), "c"));
  // Two letters, a line end and one letter: 2 + 1 + 1, as the CR of the line end counts 0.
  EXPECT_EQ(dialog_->Counter(), "4/10");
  Click(dialog_->CancelRect());
  EXPECT_EQ(dialog_->GetResult(), kuv::dialog::TextEntryDialog::kCancelled);
  // The four counts typed above never reach the caller's buffer.
  EXPECT_EQ(std::string(text_), "");
}

TEST_F(TextEntryTest, TheDialogIsCentredOverTheGameWindowAndLeavesTheOverlayWhenDone) {
  Open("");
  int w = 0, h = 0;
  SDL_GetWindowSize(kuv::MainSdlWindow(), &w, &h);
  const int* r = dialog_->FrameRect();
  // The integer division rounds an odd remainder down, so the dialog has to round the same way.
  EXPECT_EQ(r[0], (w - r[2]) / 2);
  EXPECT_EQ(r[1], (h - r[3]) / 2);
  EXPECT_TRUE(kuv::dialog::OverlayVisible());
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(dialog_->GetResult(), kuv::dialog::TextEntryDialog::kCancelled);
  // The overlay context lasts until the dialog object is destroyed, not just until it is answered.
  // The release of Escape and its frames above still need it.
  dialog_.reset();
  EXPECT_EQ(kuv::dialog::OverlayContext(), nullptr);
  EXPECT_FALSE(kuv::dialog::OverlayVisible());
}

TEST(TextEntryText, LineEndsAreCrLfForTheCaller) {
  EXPECT_EQ(kuv::dialog::EntryToSjis("a\nb"), "a\r\nb");
  EXPECT_EQ(kuv::dialog::EntryFromSjis("a\r\nb"), "a\nb");
  // ソ is 0x83 0x5C in Shift-JIS, and its second byte equals an ASCII backslash, so a conversion
  // that treated single bytes as characters could damage it.
  EXPECT_EQ(kuv::dialog::EntryToSjis("ソ"), host::Utf8ToSjis("ソ")) << "a 0x5C second byte is kept";
}

TEST_F(TextEntryTest, WithNoDisplayTheExportSaysItCannotShowOne) {
  KuvTextEntry entry{"t", text_, sizeof text_, EntryRule, &maximum_};
  // The result -1 is distinct from the 1 returned for a confirmed entry, so a caller can tell that
  // no dialog was shown.
  EXPECT_EQ(KuvDialogTextEntry(&entry), -1);
}

}  // namespace
