// The message-box styles: each button set with the answers the script
// expects, the default and Escape buttons, the icons.
#include <SDL.h>
#include <gtest/gtest.h>

#include "host/msgbox.h"

namespace {

// A style word packs a button set, a default button and an icon, and the tests ask the host for
// each part separately. No box is opened, so they need no display and no user.
TEST(MessageBoxStyles, ButtonSetsAnswerAsTheSystemsDo) {
  struct Case {
    uint32_t style;
    std::vector<int> ids;
    int defaultAnswer, escape;
  };
  using namespace host;
  // The ids stand in display order, and the default is a position in that list: with 6, 7, 2 and
  // the second button as default, the answer is 7. Escape gives the cancel button's id, OK's in a
  // box with only OK, and 0 where the set has neither.
  const Case cases[] = {
      {kMbOk, {kIdOk}, kIdOk, kIdOk},
      {kMbOkCancel | kMbDefButton2, {kIdOk, kIdCancel}, kIdCancel, kIdCancel},
      {kMbAbortRetryIgnore, {3, 4, 5}, 3, 0},
      {kMbAbortRetryIgnore | kMbDefButton3, {3, 4, 5}, 5, 0},
      {kMbYesNoCancel | kMbDefButton2, {6, 7, 2}, 7, 2},
      {kMbYesNo, {6, 7}, 6, 0},
      {kMbRetryCancel, {4, 2}, 4, 2},
      {kMbCancelTryContinue | kMbDefButton3, {2, 10, 11}, 11, 2},
      {kMbRetryCancel | kMbDefButton3, {4, 2}, 2, 2},  // a default past the last is the last
      {0xF, {kIdOk}, kIdOk, kIdOk},                    // an unknown set shows OK
  };
  for (const Case& c : cases) {
    std::vector<int> ids;
    for (const MessageBoxButton& b : MessageBoxButtons(c.style)) ids.push_back(b.id);
    EXPECT_EQ(ids, c.ids) << std::hex << c.style;
    EXPECT_EQ(DefaultAnswer(c.style), c.defaultAnswer) << std::hex << c.style;
    EXPECT_EQ(EscapeAnswer(c.style), c.escape) << std::hex << c.style;
  }
}

TEST(MessageBoxStyles, IconsMapToSdlsKinds) {
  using namespace host;
  // Expected in each result, since it tells SDL to keep the buttons in the order they are listed.
  const uint32_t order = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  EXPECT_EQ(MessageBoxSdlFlags(kMbIconError), SDL_MESSAGEBOX_ERROR | order);
  // The button set is added to show that its bits do not reach the SDL flags.
  EXPECT_EQ(MessageBoxSdlFlags(kMbIconWarning | kMbYesNo), SDL_MESSAGEBOX_WARNING | order);
  // SDL has no question kind, so it shares the information one.
  EXPECT_EQ(MessageBoxSdlFlags(kMbIconQuestion), SDL_MESSAGEBOX_INFORMATION | order);
  EXPECT_EQ(MessageBoxSdlFlags(kMbIconInfo), SDL_MESSAGEBOX_INFORMATION | order);
  EXPECT_EQ(MessageBoxSdlFlags(kMbOk), SDL_MESSAGEBOX_INFORMATION | order);
}

}  // namespace
