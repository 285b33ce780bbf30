// The window's life cycle: text_init's record and sprites, showing and hiding
// with the wait icon, the speaker colours, novel mode's accumulation, the
// window buttons over the style words, the releases, and the commands run by
// the real main task with their window check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/system/system_files.h"
#include "program/message/button/buttons.h"
#include "program/graphics/object/graphic_object.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"
#include "tests/program/engine/commands/command_fixture.h"
#include "tests/program/message/text/fake_font.h"

namespace {

// Each test gets a fresh game state and fake platform. The helpers look at what the platform was
// told, so visibility is judged by the calls made to a sprite and not by the window's own fields.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdvTextSettingsReset(true);
    kuv.ServeSprites();
    AdvGraphicModuleInit(ctx, false);
  }
  void TearDown() override {
    AdvTextRelease(ctx);
    AdvGraphicModuleInit(nullptr, false);
  }
  // Walks the sprite's recorded calls from newest to oldest and lets the latest ViewCtrl decide,
  // so other calls made after it do not matter. A sprite that never had one counts as hidden. The
  // id must belong to a live sprite, because the lookup result is used unchecked.
  bool Visible(uint32_t id) {
    const std::vector<std::string>& ops = kuv.SpriteOf(AdvTextSpriteOf(id))->ops;
    for (auto it = ops.rbegin(); it != ops.rend(); ++it)
      if (it->rfind("ViewCtrl", 0) == 0) return *it == "ViewCtrl 1";
    return false;
  }

  FakeKuv kuv;
  FakeFont font{kuv};
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
};

TEST_F(WindowTest, TextInitStoresTheLayoutAndMakesPowerOfTwoSprites) {
  ASSERT_EQ(AdvTextInit(ctx, {24, 10, 20, 301, 100, 30, 40, 8}), 1);
  const TextWindow& w = ctx->textWindow;
  EXPECT_EQ(w.initialised, 1);
  // Widths are rounded up to a multiple of 4: 301 becomes 304 here, and 201 becomes 204 below.
  EXPECT_EQ(w.width, 304);
  EXPECT_EQ(w.buttonGroup, kTextNoButtonGroup);
  EXPECT_EQ(w.penEndX, 10);
  // The mask is wider than the text area by one font size and the last layout value: 304 + 24 + 8
  // = 336.
  EXPECT_EQ(w.revealMask.width, 304 + 24 + 8);
  const FakeKuv::Sprite* text = kuv.SpriteOf(AdvTextSpriteOf(w.textObject));
  ASSERT_NE(text, nullptr);
  // The sprite takes the next power of two in each direction, so 304 gives 512 and a height of 100
  // gives 128.
  EXPECT_EQ(text->width, 512);
  EXPECT_EQ(text->height, 128);
  EXPECT_EQ(text->priority, 4867);
  const FakeKuv::Sprite* name = kuv.SpriteOf(AdvTextSpriteOf(w.nameObject));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->width, 1024);
  EXPECT_EQ(name->height, 64);
  EXPECT_EQ(AdvTextObjectOf(w.nameObject)->s.pos[0], 30);
  // The trace shows the width as it was passed, before rounding.
  EXPECT_TRUE(HasTrace(kuv, 10, "text_init 24, 10, 20, 301, 100, 30, 40, 8"));
  // text_init_ex rebuilds nothing.
  AdvTextInitEx(ctx, 20, 201, 50, 0);
  EXPECT_EQ(w.width, 204);
  // A width of 204 would fit in 256, so a sprite still 512 wide shows that the old one was kept.
  EXPECT_EQ(kuv.SpriteOf(AdvTextSpriteOf(w.textObject))->width, 512);
}

TEST_F(WindowTest, HidingHidesTheIconAndShowingShowsItOnlyWhileThePageWaits) {
  AdvTextInit(ctx, {24, 10, 20, 300, 100, 0, 0, 0});
  TextWindow& w = ctx->textWindow;
  GraphicObject* icon = AdvGraphicAlloc(kSectionSystem, 1);
  icon->hSprite = kuv.table.KuvSpriteCreate(kuv.renderList, 32, 32, 4870);
  // The icon is built by hand and linked by its id, so the test needs no image file.
  w.waitIcons[0].object = AdvTextObjectId(icon);
  w.modeWord = kTextModeWaiting;
  AdvTextWindowShow(ctx, true);
  EXPECT_TRUE(Visible(w.waitIcons[0].object));
  EXPECT_TRUE(Visible(w.textObject));
  EXPECT_TRUE(AdvTextVisibleIs(ctx));
  AdvTextWindowShow(ctx, false);
  EXPECT_FALSE(Visible(w.waitIcons[0].object));
  EXPECT_FALSE(Visible(w.nameObject));
  w.modeWord = 0;
  AdvTextWindowShow(ctx, true);
  // The icon's last ViewCtrl is still the one from hiding: with the mode word at 0, showing the
  // window leaves the icon alone.
  EXPECT_FALSE(Visible(w.waitIcons[0].object));
  EXPECT_TRUE(Visible(w.textObject));
}

TEST_F(WindowTest, OnlyAnExactNameColourEntryColoursTheName) {
  // The entry starts zeroed, so the bytes of the name after "abc" are zero.
  NameColourEntry e{};
  e.used = 1;
  e.textColour = 0xFF112233;
  e.edgeColour = 0xFF445566;
  std::strcpy(e.name, "abc");
  e.nameLength = 3;
  AdvNameColourSet(&gs->system, 4, e);
  // One name is longer than the entry and the other is shorter, so neither a shared beginning nor
  // a partial match is enough.
  EXPECT_FALSE(AdvTextNameColour(ctx, "abcd"));
  EXPECT_FALSE(AdvTextNameColour(ctx, "ab"));
  // Checked before the matching call, to show that a miss writes no colour.
  EXPECT_EQ(ctx->textWindow.textColour, 0u);
  EXPECT_TRUE(AdvTextNameColour(ctx, "abc"));
  EXPECT_EQ(ctx->textWindow.textColour, 0xFF112233u);
  EXPECT_EQ(ctx->textWindow.edgeColour, 0xFF445566u);
}

TEST_F(WindowTest, NovelModeAppendsTheNameLineAndThePageAndMovesTheNameSprite) {
  AdvTextInit(ctx, {24, 10, 20, 300, 100, 0, 0, 0});
  AdvTextNovelInit(ctx, 50, 60, 600, 700);
  ASSERT_EQ(AdvTextSetMode(ctx, 1), 1);
  TextWindow& w = ctx->textWindow;
  ASSERT_NE(w.novelObject, 0u);
  // With this operand and no name set, the appended block has no name line.
  w.nameOperand = 0x0FFFFFFF;
  AdvTextPageSet(ctx, "one");
  AdvTextNovelAppend(ctx);
  EXPECT_STREQ(w.novelText, "one<br><reset>");
  w.nameOperand = 1;
  AdvTextNameSet(ctx, "Ann");
  AdvTextPageSet(ctx, "two");
  AdvTextNovelAppend(ctx);
  // From the second block on, a <br> separates it from the text before it. The name then gets its
  // own line, and <br><reset> closes the block as it did the first.
  EXPECT_STREQ(w.novelText, "one<br><reset><br>Ann<br>two<br><reset>");
  EXPECT_EQ(w.nameLineFlag, 1);
  EXPECT_EQ(AdvTextObjectOf(w.nameObject)->s.pos[0], 50);
  EXPECT_GT(AdvTextObjectOf(w.nameObject)->s.pos[1], 60);
  // The order down the screen is earlier text, name, then the new page, so the name sits below the
  // novel area's top at 60 and the text sprite sits below the name.
  EXPECT_GT(AdvTextObjectOf(w.textObject)->s.pos[1], AdvTextObjectOf(w.nameObject)->s.pos[1]);
  // A block that would pass the 4095 bytes starts the page over.
  std::memset(w.novelText, 'x', sizeof w.novelText - 10);
  // The fill leaves room for 9 characters and the terminator, while the new block needs 25 with
  // its leading <br>. The old text is dropped, and the block then starts without that <br>.
  AdvTextNovelAppend(ctx);
  EXPECT_STREQ(w.novelText, "Ann<br>two<br><reset>");
  // Modes 0 and 2 put the sprites back.
  ASSERT_EQ(AdvTextSetMode(ctx, 0), 1);
  EXPECT_EQ(w.novelObject, 0u);
  EXPECT_EQ(AdvTextObjectOf(w.textObject)->s.pos[0], 10);
  // Leaving novel mode also empties the accumulated text, so a later return to mode 1 does not
  // start with old pages.
  EXPECT_EQ(w.novelText[0], 0);
}

TEST_F(WindowTest, ReleaseZeroesTheRecordWithNoButtonGroupAndUninitLeavesGroupZero) {
  AdvTextInit(ctx, {24, 10, 20, 300, 100, 0, 0, 0});
  // The handle is taken before the release, because afterwards the record no longer holds the
  // object id needed to find it.
  const KuvHandle text = AdvTextSpriteOf(ctx->textWindow.textObject);
  AdvTextRelease(ctx);
  EXPECT_EQ(ctx->textWindow.initialised, 0);
  EXPECT_EQ(ctx->textWindow.buttonGroup, kTextNoButtonGroup);
  EXPECT_EQ(kuv.SpriteOf(text), nullptr);
  AdvTextInit(ctx, {24, 10, 20, 300, 100, 0, 0, 0});
  AdvTextUninit(ctx);
  EXPECT_EQ(ctx->textWindow.initialised, 0);
  // This is where the two ways of closing differ: release writes the "no group" value, while
  // uninit leaves a plain 0, which is itself a valid group number.
  EXPECT_EQ(ctx->textWindow.buttonGroup, 0);
  EXPECT_EQ(ctx->textWindow.revealMask.alphaBuffer, 0u);
}

// Filled by the captureless lambdas below, which cannot reach a local list. It outlives a single
// test, so it is cleared before use.
std::vector<std::string> g_animationEvents;

// Base and icons from image operands (string variables here): placement,
// priorities, the keep flag, replacing, failed loads, and the icon's frame
// animation, whose task runs once more when it is replaced in a scene skip.
TEST_F(WindowTest, BaseAndIconLoadsPlaceKeepReplaceAndFail) {
  g_animationEvents.clear();
  kuv.table.KuvAnimation = [](KuvHandle sprite, int mode, int interval) {
    g_animationEvents.push_back("start " + std::to_string(mode) + " " + std::to_string(interval));
    // The task handle is derived from the sprite's, so a check can tell which sprite an animation
    // belongs to.
    return KuvHandle(900 + sprite);
  };
  kuv.table.KuvAnimationRelease = [](KuvHandle task) {
    g_animationEvents.push_back("release " + std::to_string(task));
    return 1;
  };
  kuv.table.KuvTaskReProcess = [](KuvHandle task) { g_animationEvents.push_back("rerun " + std::to_string(task)); };
  // Puts a name into string variable n and returns the operand that refers to it. Using the same n
  // again overwrites the name, so an operand made earlier with that n would then mean the new one.
  const auto operand = [&](int n, const char* name) {
    std::strcpy(ctx->vars.stringVariables[n], name);
    return kStringVarFlag | uint32_t(n);
  };
  // The operands use lower case without an extension, while the lookup uses upper case with
  // ".png": "base" is loaded as "BASE.png".
  kuv.loadable["BASE.png"] = {640, 200};
  kuv.loadable["BASE2.png"] = {640, 200};
  kuv.loadable["ICON.png"] = {96, 32};
  // Starts at a value no operand here has, so the keep flag's write can be seen.
  gs->system.words[kSysSetting10] = -1;
  AdvTextInit(ctx, {24, 10, 20, 300, 100, 0, 0, 0});
  TextWindow& w = ctx->textWindow;
  const uint32_t base = operand(0, "base");
  ASSERT_EQ(AdvTextSetBase(ctx, base, 100, 500, 1), 1);
  const GraphicObject* o = AdvTextObjectOf(w.baseObject);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(kuv.SpriteOf(o->hSprite)->name, "BASE.png");
  EXPECT_EQ(kuv.SpriteOf(o->hSprite)->priority, 4871);
  EXPECT_EQ(o->s.pos[0], 100);
  EXPECT_EQ(o->s.pos[1], 500);
  EXPECT_EQ(o->lFileNo, base);
  // The last argument was 1, so the operand is also remembered in this system word.
  EXPECT_EQ(gs->system.words[kSysSetting10], int32_t(base));
  EXPECT_TRUE(HasTrace(kuv, 10, "text_set_base BASE, 100, 500, 1"));
  // Another base replaces it at once; keep 0 leaves the kept one.
  ASSERT_EQ(AdvTextSetBase(ctx, operand(1, "base2"), 0, 0, 0), 1);
  EXPECT_EQ(kuv.released, std::vector<std::string>{"BASE.png"});
  EXPECT_EQ(gs->system.words[kSysSetting10], int32_t(base));
  // A failed load leaves no base and returns 0.
  EXPECT_EQ(AdvTextSetBase(ctx, operand(2, "none"), 0, 0, 1), 0);
  // The previous base is gone even though its replacement could not be loaded.
  EXPECT_EQ(w.baseObject, 0u);
  EXPECT_TRUE(HasTrace(kuv, 0, "sprite load error [NONE]"));
  // The keep flag was 1 in the failed call, yet the word still names the first base: only a
  // successful load updates it.
  EXPECT_EQ(gs->system.words[kSysSetting10], int32_t(base));

  const uint32_t icon = operand(3, "icon");
  ASSERT_EQ(AdvTextSetIcon(ctx, 1, icon, 30, 40), 1);
  const GraphicObject* i1 = AdvTextObjectOf(w.waitIcons[1].object);
  ASSERT_NE(i1, nullptr);
  // The icon's priority lies between the text sprite's 4867 and the base's 4871.
  EXPECT_EQ(kuv.SpriteOf(i1->hSprite)->priority, 4869);
  EXPECT_EQ(i1->s.pos[0], 30);
  const KuvHandle first = w.waitIcons[1].animation;
  EXPECT_EQ(first, 900 + i1->hSprite);
  EXPECT_EQ(g_animationEvents, std::vector<std::string>{"start 1 100"});
  // Replaced outside and inside a scene skip: only the latter runs the old task again.
  g_animationEvents.clear();
  ASSERT_EQ(AdvTextSetIcon(ctx, 1, icon, 30, 40), 1);
  // Read before the next replacement, since the window then overwrites it with the new task's
  // handle.
  const KuvHandle second = w.waitIcons[1].animation;
  // The flag is set around this single call, so the two replacements differ in nothing else.
  ctx->state.sceneSkip = 1;
  ASSERT_EQ(AdvTextSetIcon(ctx, 1, icon, 30, 40), 1);
  ctx->state.sceneSkip = 0;
  // The old task is released before the new one starts. In a scene skip the rerun comes between
  // the two, after the release.
  EXPECT_EQ(g_animationEvents,
            (std::vector<std::string>{"release " + std::to_string(first), "start 1 100",
                                      "release " + std::to_string(second), "rerun " + std::to_string(second),
                                      "start 1 100"}));
  // Outside 0-2 nothing happens; a failed load leaves no icon.
  g_animationEvents.clear();
  // An index out of range still returns 1, so the return value alone does not show that an icon
  // was set. Only a failed load gives 0.
  EXPECT_EQ(AdvTextSetIcon(ctx, 3, icon, 0, 0), 1);
  EXPECT_TRUE(g_animationEvents.empty());
  EXPECT_EQ(AdvTextSetIcon(ctx, 1, operand(2, "none"), 0, 0), 0);
  EXPECT_EQ(w.waitIcons[1].object, 0u);
  // The failed load clears the animation handle together with the object, so no later call can
  // release a task that is already gone.
  EXPECT_EQ(w.waitIcons[1].animation, 0u);
}

TEST(WindowCommands, TheWindowCommandsRunAndEachChecksTheWindow) {
  // The first command comes before text_init on purpose, to meet the window check with no window.
  // The yields split the script into frames, so the state can be examined before the window
  // exists.
  CommandScript t(Lines({"text_set_btn 3", "wait_yield", "text_init 24, 10, 20, 301, 100, 0, 0, 0",
                         "text_set_icon_mode 1", "text_init_visualnovelmode 5, 6, 7, 800", "text_vn_br",
                         "text_set_sprite_priority 4000", "wait_yield"}));
  FakeFont font(t.kuv);
  t.kuv.ServeSprites();
  t.Frame();
  EXPECT_TRUE(t.Traced(0, "text initialize error : text_set_btn"));
  // The failed command did not stop the script; it ran on to the yield, with text_init still
  // ahead.
  EXPECT_EQ(t.ctx->textWindow.initialised, 0);
  t.Frame();
  t.Frame();
  const TextWindow& w = t.ctx->textWindow;
  EXPECT_EQ(w.initialised, 1);
  EXPECT_EQ(w.width, 304);
  EXPECT_EQ(w.iconPlacement, 1);
  EXPECT_EQ(w.novelBottom, 800);
  // The line break goes straight into the accumulated novel text, even though no page has been
  // appended.
  EXPECT_STREQ(w.novelText, "<br>");
  EXPECT_EQ(AdvTextSettings().spritePriority, 4000);
  AdvTextRelease(t.ctx);
  // This test has no fixture to clean up after it, and the script changed the shared sprite
  // priority to 4000, which would otherwise carry over into later tests.
  AdvTextSettingsReset(true);
}

// Names reach the speaker colours and the name fetch from Text.dat and from
// string variables alike, past the zero word that leads each text.
TEST(WindowCommands, SpeakerNamesAreReadFromTextsAndStringVariables) {
  CommandScript t(Lines({"text_init 24, 10, 20, 300, 100, 0, 0, 0", "text_set_color 2, \"Ann\", 0xFF112233, 0xFF445566"}));
  FakeFont font(t.kuv);
  t.kuv.ServeSprites();
  t.Frame();
  // The text argument is traced as "Ann" and the colours as hexadecimal without a prefix. This is
  // asserted because the colour checks below depend on the entry.
  ASSERT_TRUE(t.Traced(10, "text_set_color 2, Ann, FF112233, FF445566"));
  t.SetString(0, "Ann");
  char name[kTextNameSize] = {};
  // The low bits select string variable 0. Besides copying the name, the fetch looks up the
  // speaker's colours and stores them in the window, as the next checks show.
  ASSERT_EQ(AdvTextFetchName(t.ctx, kStringVarFlag | 0, name), 1);
  EXPECT_STREQ(name, "Ann");
  EXPECT_EQ(t.ctx->textWindow.textColour, 0xFF112233u);
  EXPECT_EQ(t.ctx->textWindow.edgeColour, 0xFF445566u);
  // "/n" stands for the player's name.
  std::memcpy(t.ctx->playerName.name, "Bo", 2);
  // Only two bytes were copied, without a terminator, so the length has to be set along with them.
  t.ctx->playerName.length = 2;
  t.SetString(1, "/n-san");
  ASSERT_EQ(AdvTextFetchName(t.ctx, kStringVarFlag | 1, name), 1);
  EXPECT_STREQ(name, "Bo-san");
  t.SetString(1, "");
  // An empty name counts as no name and returns 0.
  EXPECT_EQ(AdvTextFetchName(t.ctx, kStringVarFlag | 1, name), 0);
  AdvTextRelease(t.ctx);
  AdvTextSettingsReset(true);
}

}  // namespace

namespace {

// Records the button calls in order. The checks compare the whole list, so an extra call or a
// changed order fails too.
std::vector<std::string> g_buttonEvents;

// The window's group 2 with a name button (1) and three voice buttons (2, 4, 5).
class WindowButtonsTest : public WindowTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the objects allocated below need the graphics module.
    WindowTest::SetUp();
    g_buttonEvents.clear();
    kuv.table.KuvButtonCtrl = [](KuvHandle, KuvHandle s, int state) {
      g_buttonEvents.push_back("ctrl " + std::to_string(s) + " " + std::to_string(state));
      return 1;
    };
    kuv.table.KuvButtonSetPos = [](KuvHandle, KuvHandle s, int row) {
      g_buttonEvents.push_back("row " + std::to_string(s) + " " + std::to_string(row));
      return 1;
    };
    kuv.table.KuvButtonReset = [](KuvHandle, KuvHandle s) {
      g_buttonEvents.push_back("reset " + std::to_string(s));
      return 1;
    };
    ButtonGroup& g = ctx->buttons.groups[2];
    g.used = 1;
    // Every style starts at -1, and the four set below are the only ones that lead to a button.
    for (int& s : g.styles) s = -1;
    // The index is the style and the value is the button number. Here they differ: style 3 leads
    // to button 1, the name button.
    g.styles[3] = 1;
    g.styles[2] = 2;
    g.styles[4] = 4;
    g.styles[5] = 5;
    for (int i : {1, 2, 4, 5}) {
      // Objects are numbered by group, so group 2's button i is found at 2 * kButtonObjects + i.
      GraphicObject* o = AdvGraphicAlloc(kSectionGrouped, 2 * kButtonObjects + i);
      // Sprite handles are 100 plus the button number: 101 is the name button, and 102, 104 and
      // 105 are the voice buttons in the expected events.
      o->hSprite = KuvHandle(100 + i);
      kuv.sprites[o->hSprite].width = 8;
      g.records[i].object = uint32_t(AdvGraphicButtonId(2, i));
    }
    AdvTextButtonGroupSet(ctx, 2);
  }
};

TEST_F(WindowButtonsTest, TheStyleWordsAndTheWindowButtonStyleDecideEachButton) {
  // voiced says whether a voice is set, and voiceBit whether the page flags carry its bit. They
  // are separate because style 1 uses the first for the name button and the second for the voice
  // buttons.
  struct Case {
    int32_t style;
    bool voiced, voiceBit, named;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      // Style 0, named and voiced: the first and second voice buttons by the voice bit.
      {0, true, true, true, {"ctrl 102 1", "row 102 0", "ctrl 104 1", "row 104 0"}},
      // Style 0, no name: the voice buttons are hidden, nothing else.
      {0, true, true, false, {}},
      // Style 1: the name button's state by the voice, then the voice buttons (no third).
      {1, true, false, true, {"ctrl 101 1", "row 101 0", "ctrl 102 0", "row 102 3", "ctrl 104 0", "row 104 3"}},
      // Style 2 without a voice: the third, first and second voice buttons disabled.
      {2, false, false, true, {"ctrl 101 0", "row 101 0", "reset 105", "row 105 3", "reset 102", "row 102 3",
                               "reset 104", "row 104 3"}},
  };
  TextWindow& w = ctx->textWindow;
  for (const Case& c : cases) {
    g_buttonEvents.clear();
    ctx->vars.systemMemory[kWindowButtonStyleWord] = c.style;
    AdvTextVoiceSet(ctx, c.voiced ? "v01" : "");
    AdvTextNameSet(ctx, c.named ? "Ann" : "");
    // Written after the setters, so the flags hold exactly what the case asks for, even a voice
    // with its bit off as in the third case.
    w.pageFlags = (c.named ? 0x1u : 0u) | (c.voiceBit ? 0x2u : 0u);
    AdvTextWindowButtons(ctx);
    EXPECT_EQ(g_buttonEvents, c.events) << c.style << c.voiced << c.named;
    // The name button's visibility must be the last thing done to its sprite, as only the newest
    // call is examined. In every case it follows the name, whatever the style.
    const bool nameVisible = kuv.SpriteOf(101)->ops.back() == "ViewCtrl 1";
    EXPECT_EQ(nameVisible, c.named);
  }
  // Novel mode hides the name button.
  w.novelMode = 1;
  // The last case left a name set, so novel mode alone accounts for the hidden button.
  AdvTextWindowButtons(ctx);
  EXPECT_EQ(kuv.SpriteOf(101)->ops.back(), "ViewCtrl 0");
}

}  // namespace
