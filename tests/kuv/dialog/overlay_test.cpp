// The overlay over the game frame, headless: each device draws it over its
// presented frame; the name field takes the text and keys the player types
// while the game keeps the rest; the name-and-line dialog and the file
// chooser answer through their records.
#include <gtest/gtest.h>
#include "kuv/render/gl/gl_api.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/sjis.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/window/window.h"
#include "kuv/dialog/file_chooser.h"
#include "kuv/dialog/fonts.h"
#include "kuv/dialog/name_field.h"
#include "kuv/dialog/name_line.h"
#include "kuv/dialog/overlay.h"
#include "kuv/render/gl/gl_device.h"
#include "kuv/render/device.h"
#include "kuv/render/render_list.h"
#include "tests/support/render_list_fixture.h"
#include "tests/support/sdl_events.h"
#include "tests/support/temp_folder.h"

namespace {

namespace nf = kuv::dialog::name_field;
// The three channels differ, so a readback that swapped red and blue would miss by 0x60 and fail
// IsGame.
constexpr uint32_t kGameColour = 0xFF204080;

// The game's colour as the device presented it (its blend may round a step).
bool IsGame(uint32_t rgb) {
  // Each channel is compared on its own and the top byte is ignored, so masked pixels match too.
  // For blue, 0x7C to 0x84 pass and 0x85 does not.
  for (int shift : {0, 8, 16})
    if (std::abs(int((rgb >> shift) & 0xFF) - int((kGameColour >> shift) & 0xFF)) > 4) return false;
  return true;
}

uint32_t Id() { return SDL_GetWindowID(kuv::MainSdlWindow()); }

// Runs overlay frames between input and checks. Something must be open in the overlay, because the
// context is null once the overlay is empty.
void Frames(int n = 3) {
  for (int i = 0; i < n; ++i) kuv::dialog::OverlayContext()->Frame();
}

// Puts one sprite of a known colour under the overlay, as large as the window, so that a presented
// pixel is either the game's colour or something drawn over it.
class OverlayDeviceTest : public DeviceListTest {
 protected:
  void SetUp() override {
    DeviceListTest::SetUp();
    KuvGetWindowSize(&w_, &h_);
    KuvHandle s = sprite_ = Sprite(w_, h_, w_, h_);
    int pitch = 0, height = 0;
    uint32_t* px = KuvSpriteLock(s, &pitch, &height);
    // The loop counts in 32-bit pixels over the whole pitch, so padding at the end of a row is
    // filled as well.
    for (int i = 0; i < pitch * height; ++i) px[i] = kGameColour;
    KuvSpriteUnlock(s);
  }
  void TearDown() override {
    // Also runs when an assertion ended the test early. After a full run the field is already
    // closed and this is a second close.
    nf::Close();
    // The sprite belongs to list_, so it goes before the base class tears down.
    KuvSpriteRelease(list_, sprite_);
    DeviceListTest::TearDown();
  }
  // The window's pixels as presented (0x00RRGGBB), top row first.
  std::vector<uint32_t> Presented(int* width) {
    std::vector<uint32_t> px;
    // The frame is presented before the render lock is taken; the lock is then held for the whole
    // readback.
    EXPECT_EQ(kuv::RenderFrame(), 1);
    KuvRenderLockEnter();
    if (Gpu()) {
      int dw = 0, dh = 0;
      // The drawable size is in real pixels and can differ from the window size on a scaled
      // display, so the buffer and the returned width follow it.
      SDL_GL_GetDrawableSize(kuv::MainSdlWindow(), &dw, &dh);
      std::vector<uint32_t> rows(size_t(dw) * dh);
      kuv::GlBind(static_cast<kuv::GlDevice*>(kuv::CurrentDevice()));
      // Framebuffer 0 is the window's own, so the read does not come from an offscreen target that
      // was left bound.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      // This format and type give 0xAARRGGBB in each uint32_t, the same channel order as
      // kGameColour. With four bytes a pixel the default pack alignment adds no padding.
      glReadPixels(0, 0, dw, dh, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
      px.resize(rows.size());
      // GL returns the bottom row first, so the rows are turned over: with dh 360, output row 0
      // comes from row 359. The mask drops alpha.
      for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) px[size_t(y) * dw + x] = rows[size_t(dh - 1 - y) * dw + x] & 0xFFFFFF;
      *width = dw;
    } else {
      SDL_Surface* s = SDL_GetWindowSurface(kuv::MainSdlWindow());
      px.resize(size_t(s->w) * s->h);
      // The surface's pitch is in bytes and may exceed the visible row, so it is divided by 4 to
      // step in pixels. This relies on a 32-bit surface.
      for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
          px[size_t(y) * s->w + x] = static_cast<const uint32_t*>(s->pixels)[size_t(y) * (s->pitch / 4) + x] & 0xFFFFFF;
      *width = s->w;
    }
    KuvRenderLockLeave();
    return px;
  }
  int w_ = 0, h_ = 0;
  KuvHandle sprite_ = 0;
};

TEST_P(OverlayDeviceTest, TheNameFieldIsDrawnOverThePresentedFrameAndLeavesWithIt) {
  ASSERT_TRUE(nf::Open(KuvNameField{20, 40, 200, 60, 32, 32}));
  Frames();  // the field takes the focus
  EXPECT_TRUE(kuv::dialog::Route(Text(Id(), "花子")));
  Frames();
  int width = 0;
  std::vector<uint32_t> px = Presented(&width);
  // The checks below index up to x 219 within a row; a narrower frame would make them read from
  // the next row.
  ASSERT_GT(width, 230);
  EXPECT_TRUE(IsGame(px[10 * width + 10])) << "the game frame around the field";
  // The field covers x 20 to 219 and y 40 to 99. This point is near its right edge, clear of two
  // 32-pixel characters that start at the left.
  EXPECT_EQ(px[45 * width + 215], 0xFFFFFFu) << "the field's white ground";
  int dark = 0;
  // Counts pixels by their blue byte: the white ground has 0xFF and dark strokes fall below 0x80.
  for (int y = 40; y < 100; ++y)
    for (int x = 20; x < 220; ++x) dark += (px[size_t(y) * width + x] & 0xFF) < 0x80;
  EXPECT_GT(dark, 30) << "the name's strokes";
  nf::Close();
  EXPECT_FALSE(kuv::dialog::OverlayVisible());
  // Closing changes nothing already on the window, so a new frame is presented before the same
  // point is read again.
  px = Presented(&width);
  EXPECT_TRUE(IsGame(px[45 * width + 215]));
}

INSTANTIATE_TEST_SUITE_P(Devices, OverlayDeviceTest, kDeviceParams, DeviceParamName);

class NameFieldTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Start();
    ASSERT_TRUE(nf::Open(KuvNameField{20, 40, 200, 60, 32, 32}));
    Frames();
  }
  void TearDown() override {
    nf::Close();
    CoreTest::TearDown();
  }
};

TEST_F(NameFieldTest, TypedTextAndKeysGoToTheFieldWithinItsBytesAndTheRestToTheGame) {
  EXPECT_TRUE(kuv::dialog::Route(Text(Id(), "山田")));
  Frames();
  EXPECT_EQ(nf::Text(), host::Utf8ToSjis("山田"));
  // Keys while the field has the focus are the field's; their ups follow.
  EXPECT_TRUE(kuv::dialog::Route(Key(Id(), true, SDL_SCANCODE_BACKSPACE)));
  // A frame runs between press and release, so the two do not arrive in the same frame.
  Frames();
  EXPECT_TRUE(kuv::dialog::Route(Key(Id(), false, SDL_SCANCODE_BACKSPACE)));
  Frames();
  // One Backspace removes a whole double-byte character, not a single byte.
  EXPECT_EQ(nf::Text(), host::Utf8ToSjis("山"));
  // A click outside the field stays the game's and leaves the focus.
  EXPECT_FALSE(kuv::dialog::Route(Motion(Id(), 400, 300)));
  Frames();
  EXPECT_FALSE(kuv::dialog::Route(MouseButton(Id(), true, 400, 300, 1)));
  EXPECT_FALSE(kuv::dialog::Route(MouseButton(Id(), false, 400, 300, 1)));
  // The field takes no more than its 32 bytes, and nothing without a
  // Shift-JIS form.
  kuv::dialog::Route(Text(Id(), "あいうえおかきく"));
  // With 山 and the first eight characters the field holds 18 bytes. Seven of these eight bring it
  // to 32, and た no longer fits; the text is cut between characters, never inside one.
  kuv::dialog::Route(Text(Id(), "けこさしすせそた"));
  kuv::dialog::Route(Text(Id(), "😀"));
  Frames();
  EXPECT_EQ(nf::Text(), host::Utf8ToSjis("山あいうえおかきくけこさしすせそ"));
  EXPECT_EQ(nf::Text().size(), 32u);
}

TEST_F(NameFieldTest, SetTextReplacesWhatIsBeingEditedAndTheFieldScalesItsFace) {
  kuv::dialog::Route(Text(Id(), "花子"));
  Frames();
  nf::SetText(host::Utf8ToSjis("太郎"));
  Frames();
  EXPECT_EQ(nf::Text(), host::Utf8ToSjis("太郎"));
  kuv::dialog::Route(Text(Id(), "丸"));
  Frames();
  EXPECT_EQ(nf::Text(), host::Utf8ToSjis("太郎丸")) << "the field edits the new text, at its end";
  const SDL_Rect r = nf::DrawnRect();
  EXPECT_EQ(r.x, 20);
  EXPECT_EQ(r.y, 40);
  EXPECT_EQ(r.w, 200);
  EXPECT_EQ(r.h, 60);
  EXPECT_FLOAT_EQ(nf::DrawnFontHeight(), 32.0f);
  // Half the size in each direction and a font height of 16 instead of 32. The drawn values are
  // read after further frames, since they describe what was drawn.
  nf::Move(KuvNameField{10, 20, 100, 30, 16, 32});
  Frames();
  EXPECT_EQ(nf::DrawnRect().w, 100);
  EXPECT_FLOAT_EQ(nf::DrawnFontHeight(), 16.0f);
}

TEST_F(NameFieldTest, TheCompositionIsTheFieldsAndItsCandidatesOpenAtTheField) {
  SDL_Event e{};
  // SDL sends this event for text still being composed, which is not yet part of the field's text.
  e.type = SDL_TEXTEDITING;
  e.edit.windowID = Id();
  std::snprintf(e.edit.text, sizeof e.edit.text, "%s", "やまだ");
  EXPECT_TRUE(kuv::dialog::Route(e));
  Frames();
  EXPECT_STREQ(kuv::dialog::OverlayCompositionText(), "やまだ");
  // The candidate rectangle is the field's own, so the input method can place its list there.
  const SDL_Rect c = kuv::dialog::OverlayCandidateRect();
  EXPECT_EQ(c.x, 20);
  EXPECT_EQ(c.y, 40);
  EXPECT_EQ(c.w, 200);
  EXPECT_EQ(c.h, 60);
  kuv::dialog::Route(Text(Id(), "山田"));  // the conversion committed
  Frames();
  EXPECT_STREQ(kuv::dialog::OverlayCompositionText(), "");
  EXPECT_EQ(nf::Text(), host::Utf8ToSjis("山田"));
}

TEST_F(NameFieldTest, TheExportsRunOnTheUiThreadForAnotherThread) {
  std::string got;
  std::atomic<bool> done{false};
  // The calls come from a second thread while this one pumps. Joining before the loop would stop
  // the pumping that the calls wait for.
  std::thread game([&] {
    KuvNameFieldSetText(host::Utf8ToSjis("次郎").c_str());
    char buffer[260];
    KuvNameFieldGetText(buffer, sizeof buffer);
    got = buffer;
    KuvNameFieldClose();
    done = true;
  });
  while (!done) kuv::PumpOne(5);
  // The join also orders the thread's write to got before the read below.
  game.join();
  EXPECT_EQ(got, host::Utf8ToSjis("次郎"));
  EXPECT_FALSE(nf::IsOpen());
}

class ModalDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Start();
  }
  static void Send(const SDL_Event& e) {
    // A modal dialog takes every event of the window, so a false here means input leaked to the
    // game.
    EXPECT_TRUE(kuv::dialog::Route(e));
    Frames();
  }
  // r holds x, y, width and height, and the click goes to the middle. The motion comes first so
  // that the pointer is already there at the press.
  static void Click(const int* r) {
    const int x = r[0] + r[2] / 2, y = r[1] + r[3] / 2;
    Send(Motion(Id(), x, y));
    Send(MouseButton(Id(), true, x, y, 1));
    Send(MouseButton(Id(), false, x, y, 1));
  }
};

TEST_F(ModalDialogTest, TheNameAndLineDialogGivesTheNameAndTheLineWithCrLf) {
  const std::string caption = host::Utf8ToSjis("メッセージウィンドウの内容を入力してください");
  const std::string label = host::Utf8ToSjis("名前 4 文字以内 / 台詞 3x2 文字以内");
  const std::string b = host::Utf8ToSjis("太郎"), a = host::Utf8ToSjis("花子");
  const char* names[] = {b.c_str(), a.c_str()};
  char name[62] = {}, line[510] = {};
  // The record keeps pointers to the strings and to both output buffers, so these are declared
  // before the dialog and outlive it.
  KuvNameLineDialog record{caption.c_str(), label.c_str(), names, 2, name, sizeof name, line, sizeof line, nullptr, nullptr};
  auto d = kuv::dialog::NameLineDialog::Create(&record);
  ASSERT_NE(d, nullptr);
  Frames();
  EXPECT_EQ(d->Names(), (std::vector<std::string>{"太郎", "花子"}));  // sorted by their bytes
  // Entry 1 is 花子, since 太 begins with E5 in UTF-8 and 花 with E8.
  d->Pick(1);
  Click(d->LineRect());
  Send(Text(Id(), "あい"));
  // Return adds a line end to the line text and does not confirm the dialog.
  Send(Key(Id(), true, SDL_SCANCODE_RETURN));
  Send(Key(Id(), false, SDL_SCANCODE_RETURN));
  Send(Text(Id(), "う"));
  Click(d->OkRect());
  EXPECT_EQ(d->GetResult(), kuv::dialog::NameLineDialog::kConfirmed);
  EXPECT_EQ(std::string(name), host::Utf8ToSjis("花子"));
  EXPECT_EQ(std::string(line), host::Utf8ToSjis("あい\r\nう"));
}

TEST_F(ModalDialogTest, ARefusedOkKeepsTheNameAndLineDialogOpen) {
  char name[62] = {}, line[510] = {};
  // A static can be used without a capture, which lets the lambda convert to the record's plain
  // function pointer. It is reset so that a repeated run counts from 0.
  static int asked = 0;
  asked = 0;
  auto acceptSecond = [](void*, const char*, const char*) { return ++asked == 2 ? 1 : 0; };
  KuvNameLineDialog record{"c", "l", nullptr, 0, name, sizeof name, line, sizeof line, acceptSecond, nullptr};
  auto d = kuv::dialog::NameLineDialog::Create(&record);
  ASSERT_NE(d, nullptr);
  Frames();
  Click(d->OkRect());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(d->GetResult(), kuv::dialog::NameLineDialog::kOpen);
  Click(d->OkRect());
  EXPECT_EQ(d->GetResult(), kuv::dialog::NameLineDialog::kConfirmed);
}

TEST_F(ModalDialogTest, TheFileChooserListsFoldersAndFilesOfItsFilterAndGivesTheFullPath) {
  TempFolder folder;
  std::filesystem::create_directory(std::filesystem::path(folder.path()) / "sub");
  std::ofstream(std::filesystem::path(folder.path()) / "a.sav") << "x";
  std::ofstream(std::filesystem::path(folder.path()) / "b.txt") << "x";
  std::ofstream(std::filesystem::path(folder.path()) / "sub" / "c.sav") << "x";
  const std::string start = host::Utf8ToSjis(folder.path());
  char path[520] = {};
  KuvFileChooser record{"t", start.c_str(), "sav", 0, path, sizeof path};
  auto d = kuv::dialog::FileChooserDialog::Create(&record);
  ASSERT_NE(d, nullptr);
  // The parent comes first and folders end in a slash; b.txt is missing because the filter is
  // "sav".
  EXPECT_EQ(d->Entries(), (std::vector<std::string>{"../", "sub/", "a.sav"}));
  d->SetName("missing.sav");
  d->Confirm();
  EXPECT_EQ(d->GetResult(), kuv::dialog::FileChooserDialog::kOpen) << "opening needs a file that is there";
  d->Activate(1);  // into sub/
  EXPECT_EQ(d->Entries(), (std::vector<std::string>{"../", "c.sav"}));
  // Index 0 is still the parent, so 1 is now c.sav. Activating a file confirms, where activating a
  // folder only moves into it.
  d->Activate(1);
  EXPECT_EQ(d->GetResult(), kuv::dialog::FileChooserDialog::kConfirmed);
  EXPECT_EQ(std::string(path), start + "/sub/c.sav");
}

TEST_F(ModalDialogTest, WithNoDisplayTheDialogsSayTheyCannotShowOne) {
  KuvNameLineDialog record{};
  KuvFileChooser chooser{};
  EXPECT_EQ(KuvDialogNameLine(&record), -1);
  EXPECT_EQ(KuvDialogFileChoose(&chooser), -1);
}

}  // namespace

namespace {

// The field's face follows the text layer's font type: mincho for type 1,
// gothic otherwise (both Japanese faces are installed with the project).
TEST(DialogFonts, TheNameFieldTakesTheMinchoFaceForFontTypeOne) {
  ImFont* gothic = kuv::dialog::FieldFont(0);
  ASSERT_NE(gothic, nullptr);
  // Faces are compared by pointer, so type 2 must return the very font that type 0 did.
  EXPECT_NE(kuv::dialog::FieldFont(1), gothic);
  EXPECT_EQ(kuv::dialog::FieldFont(2), gothic);
  EXPECT_FLOAT_EQ(kuv::dialog::FieldFont(1)->FontSize, kuv::dialog::FieldFontPixels());
}

}  // namespace
