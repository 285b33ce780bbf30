// The window's snapshot block in real bytes: its size for each shape of
// window, a round trip that redraws the page in the read colours, and blocks
// whose layout is out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/bytes.h"
#include "program/message/window/text_save.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"
#include "tests/program/message/text/fake_font.h"
#include "tests/support/engine_fixture.h"

namespace {

// One context serves every step of a test, so a window can be saved, released and loaded again in
// the same game state.
class TextSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdvTextSettingsReset(true);
    kuv.ServeSprites();
    AdvGraphicModuleInit(ctx, false);
    gs->system.words[10] = -1;
    gs->system.words[11] = -1;
  }
  void TearDown() override {
    // The window goes first, while the graphics module still has its context. The settings are
    // shared by the whole process, so they are reset here as well.
    AdvTextRelease(ctx);
    AdvGraphicModuleInit(nullptr, false);
    AdvTextSettingsReset(true);
  }
  std::string Save() {
    std::string out;
    host::ByteCursor c = host::ByteCursor::Appender(&out);
    AdvTextSave(ctx, c);
    return out;
  }

  // The order of these members matters: font is built on kuv, and ctx points into gs.
  FakeKuv kuv;
  FakeFont font{kuv};
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
};

TEST_F(TextSaveTest, BlockSizesFollowTheWindowsShape) {
  // With no window the block is a single zero word.
  EXPECT_EQ(Save(), std::string(4, '\0'));
  AdvTextInit(ctx, {24, 10, 20, 300, 100, 0, 0, 0});
  GraphicObject* icon = AdvGraphicAlloc(kSectionSystem, 1);
  icon->hSprite = kuv.table.KuvSpriteCreate(kuv.renderList, 32, 32, 4870);
  icon->lFileNo = 77;
  ctx->textWindow.waitIcons[0].object = AdvTextObjectId(icon);
  AdvTextButtonGroupSet(ctx, 3);
  AdvTextPageSet(ctx, "page");
  const std::string block = Save();
  // The first three terms end at 4180. Two 152-byte records follow, then a zero word for the base,
  // 532 bytes for icon 0, a zero word for each empty icon, and 260 bytes ahead of the 4096-byte
  // page.
  ASSERT_EQ(block.size(), 12u + 36 + 4132 + 2 * 152 + 4 + 532 + 2 * 4 + 260 + 4096 + 32 + 4 + 8);
  EXPECT_EQ(block.size(), 9428u);
  EXPECT_EQ(Le32(block, 0), 1u);
  EXPECT_EQ(Le32(block, 12), 24u);                   // font size at record offset 12
  EXPECT_EQ(Le32(block, 12 + 32) & 0xFFFFu, 3u);     // button group, then 2 zero bytes
  EXPECT_EQ(Le32(block, 12 + 32) >> 16, 0u);
  EXPECT_EQ(Le32(block, 4180 + 304), 0u);            // no base picture
  EXPECT_EQ(Le32(block, 4180 + 308), 77u);           // icon 0's operand
  EXPECT_EQ(Le32(block, 4180 + 308 + 532), 0u);      // icons 1 and 2
  EXPECT_EQ(block.substr(4180 + 308 + 540 + 260, 5), std::string("page\0", 5));
  // The id is cleared before the object is released, so the window never holds the id of a dead
  // icon when it is saved again.
  ctx->textWindow.waitIcons[0].object = 0;
  AdvGraphicRelease(icon);
  AdvTextNovelInit(ctx, 0, 0, 100, 500);
  ASSERT_EQ(AdvTextSetMode(ctx, 1), 1);
  // The lost icon shrinks from 532 bytes to a zero word and novel mode adds one 152-byte record,
  // which gives 9052.
  EXPECT_EQ(Save().size(), 9428u - 532 + 4 + 152);
}

TEST_F(TextSaveTest, ARoundTripRebuildsTheWindowAndRedrawsThePageInTheReadColours) {
  AdvTextInit(ctx, {24, 10, 20, 300, 100, 30, 40, 0});
  AdvTextPageSet(ctx, "abcd");
  AdvTextNameSet(ctx, "Ann");
  AdvTextVoiceSet(ctx, "v01");
  TextSettings& s = AdvTextSettings();
  s.readColourSwitch = 1;
  s.readTextColour = 0xFF00C000u;
  const std::string block = Save();
  AdvTextRelease(ctx);
  // With the window gone and both settings cleared, whatever the checks below find must have come
  // from the block.
  s.readColourSwitch = 0;
  s.readTextColour = 0;
  host::ByteCursor c = host::ByteCursor::Reader(block);
  AdvTextLoad(ctx, c);
  EXPECT_EQ(c.position(), block.size());
  const TextWindow& w = ctx->textWindow;
  EXPECT_EQ(w.initialised, 1);
  EXPECT_EQ(w.visible, 0);
  EXPECT_EQ(w.width, 300);
  EXPECT_EQ(w.pageFlags, 0x3u);
  EXPECT_EQ(s.readColourSwitch, 1);
  const KuvHandle text = AdvTextSpriteOf(w.textObject);
  ASSERT_NE(text, 0u);
  EXPECT_EQ(kuv.SpriteOf(text)->width, 512);
  // The mask drops the low byte, so only the upper three bytes of the pixel are compared with the
  // read colour.
  EXPECT_EQ(kuv.SpriteOf(text)->pixels[2] & 0xFFFFFF00u, 0xFF00C000u);  // the read colour, shown whole
  EXPECT_EQ(AdvTextObjectOf(w.nameObject)->s.pos[0], 30);
  EXPECT_EQ(w.revealMask.ready, 0);
}

TEST_F(TextSaveTest, AnOutOfBoundsLayoutIsReadToItsEndAndLeavesNoWindow) {
  AdvTextInit(ctx, {24, 10, 20, 300, 100, 0, 0, 0});
  std::string block = Save();
  AdvTextRelease(ctx);
  // Each pass spoils one word of a fresh copy, so a refusal can be blamed on that word alone. The
  // last value is negative when read as a signed number.
  for (auto [offset, value] : std::vector<std::pair<size_t, uint32_t>>{{28, 0}, {32, 9000}, {12, 2000}, {28, 0x80000000u}}) {
    std::string bad = block;
    host::StoreLe32(bad.data() + offset, value);
    host::ByteCursor c = host::ByteCursor::Reader(bad);
    AdvTextLoad(ctx, c);
    EXPECT_EQ(ctx->textWindow.initialised, 0) << offset;
    // A refused block must still be consumed whole, or a reader of anything stored after it would
    // start in the wrong place.
    EXPECT_EQ(c.position(), bad.size()) << offset;
  }
  // A group outside 0-15 and a novel mode outside 0-2 read as none and 0.
  host::StoreLe32(block.data() + 4, 7);
  // Offset 44 is 12 + 32, the button group's place in the first test.
  host::StoreLe32(block.data() + 44, 40);
  host::ByteCursor c = host::ByteCursor::Reader(block);
  AdvTextLoad(ctx, c);
  EXPECT_EQ(ctx->textWindow.novelMode, 0);
  EXPECT_EQ(ctx->textWindow.buttonGroup, kTextNoButtonGroup);
  // A cut block does not pass its end.
  AdvTextRelease(ctx);
  // Only 100 bytes are offered, far short of the 4180 that precede the first 152-byte record.
  host::ByteCursor cut = host::ByteCursor::Reader(block.data(), 100);
  EXPECT_FALSE(AdvTextCheck(ctx, cut));
}

}  // namespace
