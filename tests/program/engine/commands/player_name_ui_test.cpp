// The player-name field of the real platform, headless: the script opens
// it over a window of twice the virtual size, the player's text arrives as
// SDL text events, the checks refuse with a beep and accept, and the name
// taken at the end survives a snapshot and its restore.
#include <gtest/gtest.h>

#include "host/msgbox.h"
#include "host/sjis.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/name_field.h"
#include "kuv/dialog/overlay.h"
#include "program/engine/player_name/player_name_ui.h"
#include "program/engine/run/engine_hooks.h"
#include "tests/program/engine/commands/command_fixture.h"
#include "tests/program/engine/save/save_fixture.h"
#include "tests/support/sdl_events.h"

namespace {

struct RealField : SaveTask {
  explicit RealField(const std::vector<std::string>& lines) : SaveTask(Lines(lines)) {
    StartupParams p;
    KuvDefaultCreate(&p);
    p.startCallback = [] { return 1; };
    EXPECT_EQ(KuvInit(&p), 1);
    // The field and its window from the platform; the window twice the
    // virtual 320 x 180.
    kuv.table.KuvNameFieldOpen = &::KuvNameFieldOpen;
    kuv.table.KuvNameFieldMove = &::KuvNameFieldMove;
    kuv.table.KuvNameFieldGetText = &::KuvNameFieldGetText;
    kuv.table.KuvNameFieldSetText = &::KuvNameFieldSetText;
    kuv.table.KuvNameFieldClose = &::KuvNameFieldClose;
    kuv.table.KuvGetWindowSize = [](int* w, int* h) {
      *w = 640;
      *h = 360;
      return 1;
    };
    AdvPlayerNameHooksInstall(AdvEngineHooks());
    host::SetBeepHook([this](uint32_t) { ++beeps; });
  }
  ~RealField() {
    host::SetBeepHook(nullptr);
    AdvMainRelease(ctx);
    KuvUninit();
  }
  // The player types: text events into the game window, the field's frames.
  void Type(const char* utf8) {
    for (int i = 0; i < 3; ++i) kuv::dialog::OverlayContext()->Frame();
    EXPECT_TRUE(kuv::dialog::Route(Text(SDL_GetWindowID(kuv::MainSdlWindow()), utf8)));
    for (int i = 0; i < 3; ++i) kuv::dialog::OverlayContext()->Frame();
  }
  void Backspaces(int n) {
    const uint32_t id = SDL_GetWindowID(kuv::MainSdlWindow());
    for (int i = 0; i < n; ++i)
      for (bool down : {true, false}) {
        kuv::dialog::Route(Key(id, down, SDL_SCANCODE_BACKSPACE));
        kuv::dialog::OverlayContext()->Frame();
      }
  }
  std::string Name() const { return std::string(ctx->playerName.name, size_t(ctx->playerName.length)); }
  int beeps = 0;
};

TEST(PlayerNameField, TypedTextIsCheckedTakenAtTheEndAndSurvivesASnapshot) {
  RealField t({
      "player_name_set_direct \"太郎\"",
      "player_name_set_begin \"太郎\", 8, 10, 20, 100, 30, 16",
      "wait_yield",
      "player_name_set_check -> W1",
      "wait_yield",
      "player_name_set_check -> W2",
      "player_name_set_end",
  });
  t.Frame();
  namespace nf = kuv::dialog::name_field;
  ASSERT_TRUE(nf::IsOpen());
  for (int i = 0; i < 3; ++i) kuv::dialog::OverlayContext()->Frame();
  EXPECT_EQ(nf::DrawnRect().x, 20);
  EXPECT_EQ(nf::DrawnRect().y, 40);
  EXPECT_EQ(nf::DrawnRect().w, 200);
  EXPECT_EQ(nf::DrawnRect().h, 60);
  EXPECT_FLOAT_EQ(nf::DrawnFontHeight(), 32.0f);
  EXPECT_EQ(nf::Text(), host::Utf8ToSjis("太郎"));

  t.Type("1");  // a one-byte character: refused, the stored name shown again
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(t.beeps, 1);
  EXPECT_TRUE(t.Traced(10, "MessageBeep"));
  for (int i = 0; i < 3; ++i) kuv::dialog::OverlayContext()->Frame();
  EXPECT_EQ(nf::Text(), host::Utf8ToSjis("太郎"));

  t.Backspaces(2);
  t.Type("花子");
  t.Frame();
  EXPECT_EQ(t.W(2), 1);
  EXPECT_EQ(t.Name(), host::Utf8ToSjis("花子"));
  EXPECT_EQ(t.ctx->playerName.changed, 1);
  EXPECT_FALSE(nf::IsOpen()) << "the end destroys the field";

  t.Capture();
  t.ResetAndRestore(t.save().position);
  EXPECT_EQ(t.Name(), host::Utf8ToSjis("花子"));
  EXPECT_EQ(t.ctx->playerName.changed, 1);
}

}  // namespace
