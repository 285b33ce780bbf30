// The game's dialogs drawn over the game frame in a real window (Xvfb): the
// name field with a Japanese name typed in, and the text entry opened from
// another thread as the game thread opens it (holding the render lock, so
// that it shows the last frame again), answered by events. The screen is
// written as PPM beside the temporary files. Skipped when no Xvfb can be
// started.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "host/clock.h"
#include "host/sjis.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/window/window.h"
#include "kuv/dialog/name_field.h"
#include "kuv/dialog/overlay.h"
#include "kuv/dialog/text_entry.h"
#include "kuv/render/render_list.h"
#include "tests/kuv/dialog/entry_rule.h"
#include "tests/support/core_fixture.h"
#include "tests/support/sdl_events.h"

// Last: its macros would break the headers above.
#include "tests/support/xvfb.h"

namespace {

constexpr int kW = 640, kH = 360;
constexpr uint32_t kGameColour = 0xFF204080;

// The game's colour as the device presented it (its blend may round a step).
bool IsGame(uint32_t rgb) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((rgb >> shift) & 0xFF) - int((kGameColour >> shift) & 0xFF)) > 4) return false;
  return true;
}

class DialogX11Test : public CoreTest {
 protected:
  // The server outlives the system, which talks to it until its end.
  bool StartX() {
    server_ = std::make_unique<XvfbServer>(170, 20);
    XvfbServer& server = *server_;
    if (!server.Ready()) return false;
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    host::ClearTestClock();
    StartupParams p = Defaults();
    p.flags &= ~8u;  // the software device
    p.x = p.y = 0;
    p.width = p.virtualWidth = kW;
    p.height = p.virtualHeight = kH;
    EXPECT_EQ(KuvInit(&p), 1);
    list_ = KuvRenderInit();
    KuvRenderSetActive(list_);
    // The game frame: one sprite over the whole screen.
    KuvHandle s = KuvSpriteCreate(list_, kW, kH, 100);
    int pitch = 0, height = 0;
    uint32_t* px = KuvSpriteLock(s, &pitch, &height);
    for (int i = 0; i < pitch * height; ++i) px[i] = kGameColour;
    KuvSpriteUnlock(s);
    KuvSpriteViewCtrl(s, 1);
    return true;
  }
  void TearDown() override {
    if (list_) {
      KuvRenderSetActive(0);
      KuvRenderUninit(list_);
    }
    CoreTest::TearDown();
    server_.reset();
  }
  void Present() { EXPECT_EQ(kuv::RenderFrame(), 1); }
  void Pump(uint32_t ms) {
    const uint32_t start = host::NowMs();
    while (host::NowMs() - start < ms) kuv::PumpOne(5);
  }
  static uint32_t Id() { return SDL_GetWindowID(kuv::MainSdlWindow()); }
  static std::vector<uint32_t> Screen(const XvfbServer& server) {
    std::vector<uint32_t> px;
    CaptureRoot(server.DisplayName(), 0, 0, kW, kH, px);
    return px;
  }
  static void Shot(const XvfbServer& server, const char* name) {
    std::string path =
        (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name)).string();
    WriteRootPpm(server.DisplayName(), kW, kH, path);
    std::printf("screen written to %s\n", path.c_str());
  }
  KuvHandle list_ = 0;
  std::unique_ptr<XvfbServer> server_;
};

TEST_F(DialogX11Test, TheNameFieldShowsAJapaneseNameOverTheGameFrame) {
  if (!StartX()) GTEST_SKIP() << "no Xvfb could be started";
  const XvfbServer& server = *server_;
  namespace nf = kuv::dialog::name_field;
  ASSERT_TRUE(nf::Open(KuvNameField{20, 40, 200, 60, 32, 32}));
  Pump(100);
  kuv::dialog::Route(Text(Id(), "山田"));
  kuv::dialog::Route(Text(Id(), "花子"));
  for (int i = 0; i < 3; ++i) kuv::dialog::OverlayContext()->Frame();
  EXPECT_EQ(nf::Text(), host::Utf8ToSjis("山田花子"));
  Present();
  Pump(200);
  Shot(server, "kuv_name_field.ppm");
  const std::vector<uint32_t> px = Screen(server);
  ASSERT_EQ(px.size(), size_t(kW * kH));
  EXPECT_TRUE(IsGame(px[10 * kW + 10])) << "the game frame around the field";
  EXPECT_EQ(px[45 * kW + 215], 0xFFFFFFu) << "the field's white ground";
  int dark = 0;  // the name's strokes
  for (int y = 40; y < 100; ++y)
    for (int x = 20; x < 220; ++x) dark += (px[size_t(y) * kW + x] & 0xFF) < 0x80;
  EXPECT_GT(dark, 60);
  nf::Close();
  Present();
  Pump(100);
  EXPECT_TRUE(IsGame(Screen(server)[45 * kW + 215])) << "gone with the field";
}

TEST_F(DialogX11Test, TheTextEntryIsDrawnOverTheLastFrameAndAnswersTheWaitingThread) {
  if (!StartX()) GTEST_SKIP() << "no Xvfb could be started";
  const XvfbServer& server = *server_;
  Present();
  const std::string title = host::Utf8ToSjis("文字を入力してください。");
  char text[1025] = {};
  std::snprintf(text, sizeof text, "%s", host::Utf8ToSjis("あいうえおか").c_str());
  int maximum = 10;
  KuvTextEntry entry{title.c_str(), text, sizeof text, EntryRule, &maximum};
  std::atomic<int> result{-2};
  std::thread game([&] {
    KuvRenderLockEnter();  // as the game thread holds it in a command
    result = KuvDialogTextEntry(&entry);
    KuvRenderLockLeave();
  });
  kuv::dialog::TextEntryDialog* dialog = nullptr;
  const uint32_t start = host::NowMs();
  while (!dialog && host::NowMs() - start < 5000) {
    kuv::PumpOne(5);
    dialog = kuv::dialog::test::OpenEntry();
  }
  ASSERT_NE(dialog, nullptr);
  Pump(300);
  EXPECT_EQ(dialog->Counter(), "12/10(over 2)");
  EXPECT_FALSE(dialog->OkEnabled());
  EXPECT_EQ(dialog->Title(), "文字を入力してください。");
  Shot(server, "kuv_text_entry.ppm");
  const std::vector<uint32_t> px = Screen(server);
  ASSERT_EQ(px.size(), size_t(kW * kH));
  const int* r = dialog->FrameRect();
  EXPECT_EQ(r[0], (kW - r[2]) / 2) << "centred over the game window";
  EXPECT_FALSE(IsGame(px[size_t(r[1] + r[3] / 2) * kW + r[0] + r[2] / 2])) << "the dialog is drawn";
  EXPECT_FALSE(IsGame(px[5 * kW + 5])) << "the frame under a modal dialog is dimmed";
  EXPECT_NE(px[5 * kW + 5], 0u) << "but still there";

  // Shortened by one character, then OK: the waiting thread gets the text.
  for (const SDL_Event& e : {Key(Id(), true, SDL_SCANCODE_END), Key(Id(), false, SDL_SCANCODE_END),
                             Key(Id(), true, SDL_SCANCODE_BACKSPACE), Key(Id(), false, SDL_SCANCODE_BACKSPACE)}) {
    kuv::dialog::Route(e);
    kuv::dialog::OverlayContext()->Frame();
  }
  EXPECT_EQ(dialog->Counter(), "10/10");
  const int* ok = dialog->OkRect();
  const int x = ok[0] + ok[2] / 2, y = ok[1] + ok[3] / 2;
  for (const SDL_Event& e : {Motion(Id(), x, y), MouseButton(Id(), true, x, y, 1), MouseButton(Id(), false, x, y, 1)}) {
    kuv::dialog::Route(e);
    kuv::dialog::OverlayContext()->Frame();
  }
  const uint32_t wait = host::NowMs();
  while (result.load() == -2 && host::NowMs() - wait < 5000) kuv::PumpOne(5);
  if (result.load() == -2) kuv::dialog::CloseAll();  // not answered: the window's end closes it
  game.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(std::string(text), host::Utf8ToSjis("あいうえお"));
  EXPECT_EQ(kuv::dialog::test::OpenEntry(), nullptr);
  EXPECT_EQ(kuv::dialog::OverlayContext(), nullptr);
}

}  // namespace
