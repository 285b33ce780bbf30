// The button block of the snapshot, pinned byte for byte, and what a load
// rebuilds from it.
#include "tests/program/message/button/button_fixture.h"

#include <cstring>

#include "program/message/button/button_save.h"

namespace {

std::string Save(ButtonWorld& w) {
  std::string bytes;
  host::ByteCursor c = host::ByteCursor::Appender(&bytes);
  AdvButtonSave(w.ctx, c);
  return bytes;
}

// The block read back after the reset; the routine's answer, and how many
// bytes it took.
int Load(ButtonWorld& w, const std::string& bytes, size_t* used = nullptr) {
  // Empties the groups first, so what a test finds afterwards came from the bytes. Sprites and
  // sets are made anew, so handles fetched before this call must not be used after it.
  AdvButtonReleaseAll(w.ctx);
  host::ByteCursor c = host::ByteCursor::Reader(bytes);
  const int result = AdvButtonLoad(w.ctx, c);
  if (used) *used = c.position();
  return result;
}

// Pins the layout. A used group is a 36-byte head and 128 slots, where an empty slot is one zero
// word and a filled one 560 bytes; an unused group is one zero word. Four groups are stored, which
// here gives 36 + 508 + 560 + 12 = 1116 bytes.
TEST(ButtonSave, OneButtonInGroupZeroIsTheHeadTheSlotsAndThreeUnusedGroups) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 5, "BTN_A", "click_a", "hover_a", "leave_a", 8);
  w.Run(CMD_btn_set_tips, {0, 5, 77});
  w.Run(CMD_btn_expansion, {0, 5, 1});
  const std::string bytes = Save(w);
  ASSERT_EQ(bytes.size(), 36u + 127 * 4 + 560 + 3 * 4);
  EXPECT_EQ(Le32(bytes, 0), 1u);
  EXPECT_EQ(Le32(bytes, 4), 0u) << "no hover sound";
  // styles[0] holds a slot number, here the button in slot 5, and -1 stands for none.
  EXPECT_EQ(int32_t(Le32(bytes, 12)), 5) << "styles[0]";
  EXPECT_EQ(int32_t(Le32(bytes, 16)), -1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Le32(bytes, 36 + 4 * i), 0u);
  // The five empty slots before slot 5 take one word each, so its record starts at 36 + 20 = 56.
  const size_t at = 36 + 5 * 4;
  EXPECT_EQ(Le32(bytes, at), w.File("BTN_A"));
  EXPECT_EQ(Le32(bytes, at + 4), 0u) << "the object word";
  EXPECT_EQ(Le32(bytes, at + 8), w.image.labelOffsets.at("click_a"));
  EXPECT_EQ(Le32(bytes, at + 12), w.image.labelOffsets.at("hover_a"));
  EXPECT_EQ(Le32(bytes, at + 16), w.image.labelOffsets.at("leave_a"));
  EXPECT_EQ(Le32(bytes, at + 28), 77u) << "tips";
  SpriteInfo info{};
  // Copied out rather than cast, because the record sits at an offset in a string that promises no
  // alignment for the struct.
  std::memcpy(&info, bytes.data() + at + 36, sizeof info);
  EXPECT_EQ(info.priority, 4866 - 5);
  GraphicSaved transform{};
  std::memcpy(&transform, bytes.data() + at + 408, sizeof transform);
  EXPECT_EQ(transform.scale[0], 1.0f);
  // What is left is 122 empty slots and three unused groups, 125 zero words or 500 bytes.
  for (size_t p = at + 560; p < bytes.size(); p += 4) EXPECT_EQ(Le32(bytes, p), 0u) << p;

  // Read back: the same bytes again.
  ASSERT_EQ(Load(w, bytes), 1);
  // The second save is made from rebuilt sprites and sets, so anything in the block that varied
  // with them would show up here.
  EXPECT_EQ(Save(w), bytes);
  host::ByteCursor check = host::ByteCursor::Reader(bytes);
  EXPECT_TRUE(AdvButtonCheck(w.ctx, check));
  EXPECT_EQ(check.remaining(), 0u);
}

// A button whose file was named through a string variable carries that name in 32 extra bytes
// behind its 560-byte record. The leading 4 bytes of the block are the unused group 0.
TEST(ButtonSave, AStringVariableNameIsStoredAndUsedAfterTheVariableChanged) {
  ButtonWorld w;
  w.Init(1);
  std::strcpy(w.ctx->vars.stringVariables[2], "BTN_B");
  ASSERT_EQ(w.Run(CMD_btn_set, {1, 0, int32_t(kStringVarFlag | 2), w.Label("click_b"), 0, 0, 1}), 1);
  const std::string bytes = Save(w);
  ASSERT_EQ(bytes.size(), 4u + 36 + 560 + 32 + 127 * 4 + 2 * 4);
  // The length is given so that the terminating zero is compared too; without it the literal would
  // end before the zero.
  EXPECT_EQ(std::string(bytes.data() + 4 + 36 + 560, 6), std::string("BTN_B\0", 6));
  // If the load went by the variable instead of the stored name, it would now try BTN_C.
  std::strcpy(w.ctx->vars.stringVariables[2], "BTN_C");
  // Cleared so that front() is the first file tried by the load itself. The rfind(..., 0) below
  // tests for a prefix, since the tried name may go on after the record's name.
  w.kuv.loadsTried.clear();
  ASSERT_EQ(Load(w, bytes), 1);
  ASSERT_FALSE(w.kuv.loadsTried.empty());
  EXPECT_EQ(w.kuv.loadsTried.front().rfind("BTN_B", 0), 0u) << w.kuv.loadsTried.front();
  EXPECT_NE(w.Sprite(1, 0), 0u);
}

TEST(ButtonSave, TheHoveredButtonKeepsItsNormalLookAndALoadRebuildsPlainUnlockedGroups) {
  ButtonWorld w;
  w.Init(0);
  w.Init(5);
  w.Set(0, 2, "BTN_A", "click_a", "hover_a", "", 8);
  w.Set(5, 0, "BTN_B", "click_b");
  w.Answer(0, 0, w.Sprite(0, 2));
  w.Frame();
  ASSERT_TRUE(AdvButtonHoveredIs(w.Group(0)));
  // The platform's hover look changes the sprite after the hover began.
  w.kuv.SpriteOf(w.Sprite(0, 2))->info.colour = 0x12345678;
  w.Run(CMD_btn_lock, {0, 0});
  w.Run(CMD_btn_set_invalid_time, {500});
  const std::string bytes = Save(w);
  SpriteInfo stored{};
  // Two empty slots follow the head, so the record of slot 2 is at 44 and its SpriteInfo, 36 bytes
  // in, at 80.
  std::memcpy(&stored, bytes.data() + 36 + 2 * 4 + 36, sizeof stored);
  // While a button is hovered, its saved look comes from hoveredInfo, which was taken as the hover
  // began, and not from the live sprite. Otherwise a load would freeze the hover colour into the
  // normal look.
  EXPECT_EQ(stored.colour, w.Group(0).hoveredInfo.colour);
  EXPECT_NE(stored.colour, 0x12345678u);

  ASSERT_EQ(Load(w, bytes), 1);
  EXPECT_EQ(w.Group(0).used, 1);
  EXPECT_EQ(w.Group(0).locked, 0);
  EXPECT_FALSE(AdvButtonHoveredIs(w.Group(0)));
  // The block stores groups 0 to 3, so group 5 was not saved and stays empty after the release in
  // Load.
  EXPECT_EQ(w.Group(5).used, 0);
  EXPECT_EQ(w.ctx->buttons.lockLength, 0);
  ASSERT_EQ(w.SetOf(0).entries.size(), 1u);
  // The button was set with flags 8, but that value is not carried over to the rebuilt entry.
  EXPECT_EQ(w.SetOf(0).entries[0].flags, 1u) << "rebuilt buttons get entry flags 1";
  EXPECT_EQ(w.kuv.SpriteOf(w.Sprite(0, 2))->info.colour, stored.colour);
}

// Record 0 is a real image: its button is stored by name (the word 0 is the
// empty slot), and the buttons after it keep their places.
TEST(ButtonSave, AButtonOfRecordZeroIsStoredByNameAndTheNextOneIsReadInPlace) {
  ButtonWorld w;
  // The point of the test: this file's record number equals the word that marks an empty slot, so
  // writing the number would lose the button.
  ASSERT_EQ(w.File("AAAA"), 0u);
  w.kuv.loadable["AAAA.png"] = {32, 16};
  w.Init(0);
  w.Set(0, 3, "AAAA", "click_a");
  w.Set(0, 4, "BTN_A", "click_b");
  const std::string bytes = Save(w);
  ASSERT_EQ(bytes.size(), 36u + 126 * 4 + 560 + 32 + 560 + 3 * 4);
  // Slot 3 starts at 36 + 12 = 48, and its record and name take 592 bytes, so slot 4 starts at
  // 640. A reader that missed the name would take slot 4 from the wrong place.
  const size_t zero = 36 + 3 * 4, next = zero + 560 + 32;
  EXPECT_EQ(Le32(bytes, zero), kFileNameHeld);
  EXPECT_EQ(Le32(bytes, zero + 8), w.image.labelOffsets.at("click_a"));
  EXPECT_EQ(std::string(bytes.data() + zero + 560, 32), std::string("AAAA") + std::string(28, '\0'));
  EXPECT_EQ(Le32(bytes, next), w.File("BTN_A"));
  EXPECT_EQ(Le32(bytes, next + 8), w.image.labelOffsets.at("click_b"));

  w.kuv.loadsTried.clear();
  // Files are tried in slot order, hence AAAA at the front and BTN_A at the back.
  ASSERT_EQ(Load(w, bytes), 1);
  ASSERT_FALSE(w.kuv.loadsTried.empty());
  EXPECT_EQ(w.kuv.loadsTried.front().rfind("AAAA", 0), 0u) << w.kuv.loadsTried.front();
  EXPECT_EQ(w.kuv.loadsTried.back().rfind("BTN_A", 0), 0u) << w.kuv.loadsTried.back();
  EXPECT_NE(w.Sprite(0, 3), 0u);
  EXPECT_NE(w.Sprite(0, 4), 0u);
  EXPECT_EQ(w.Group(0).records[4].clickLabel, w.image.labelOffsets.at("click_b"));
  EXPECT_EQ(Save(w), bytes);
  host::ByteCursor check = host::ByteCursor::Reader(bytes);
  EXPECT_TRUE(AdvButtonCheck(w.ctx, check));
  EXPECT_EQ(check.remaining(), 0u);
}

TEST(ButtonSave, ACopiedLayerButtonIsSavedAsAnEmptySlot) {
  ButtonWorld w;
  w.Init(0);
  const KuvHandle layerSprite = w.kuv.table.KuvSpriteCreate(w.kuv.renderList, 8, 8, 10);
  ASSERT_TRUE(AdvEngineHooks().layer.objectCreate(w.ctx, 4, layerSprite, 0, 0, 0));
  // This button takes its picture from layer object 4, so it has no image file that a load could
  // fetch again.
  ASSERT_EQ(w.Run(CMD_btn_blt, {0, 6, 4, 0, 0, 0, 1, 0, 0, 8, 8}), 1);
  // All 128 slots are single words, although slot 6 is in use: 36 + 512 + 12 = 560 bytes.
  EXPECT_EQ(Save(w).size(), 36u + 128 * 4 + 3 * 4);
}

TEST(ButtonSave, ABadSoundOrBadStylesDoNotStrandTheReader) {
  ButtonWorld w;
  ASSERT_EQ(w.Run(CMD_btn_init, {0, int32_t(w.File("HOVER")), int32_t(kNoText)}), 1);
  w.Set(0, 1, "BTN_A", "click_a");
  // The four extra bytes show whether the reader stops at the end of the block: used must fall
  // exactly four short of the whole.
  std::string bytes = Save(w) + "tail";
  host::StoreLe32(bytes.data() + 12, 500);  // styles[0] out of range
  w.kuv.soundFiles.clear();
  size_t used = 0;
  // The answer is 0 because the sound is missing, yet the checks below show the group and its
  // button rebuilt: a failed piece is skipped, not the rest of the block.
  EXPECT_EQ(Load(w, bytes, &used), 0);
  EXPECT_EQ(used, bytes.size() - 4) << "every piece is consumed";
  EXPECT_TRUE(w.Traced(0, "load error : HOVER"));
  EXPECT_EQ(w.Group(0).used, 1);
  // A slot number of 500 doesn't fit 128 slots and is replaced by -1, so it can't be used as an
  // index later.
  EXPECT_EQ(w.Group(0).styles[0], -1);
  EXPECT_NE(w.Sprite(0, 1), 0u);
  EXPECT_EQ(w.SetOf(0).hoverSound, 0u);
}

TEST(ButtonSave, ATruncatedBlockIsReadUpToItsEndAndFailsTheCheck) {
  ButtonWorld w;
  w.Init(0);
  w.Set(0, 1, "BTN_A", "click_a");
  const std::string bytes = Save(w);
  // The cuts fall inside the first word, inside the head, 100 bytes into the record of slot 1
  // (after the head and the word of slot 0), and one byte before the end, in the word of the last
  // group.
  for (size_t cut : {size_t(2), size_t(30), size_t(36 + 4 + 100), bytes.size() - 1}) {
    const std::string part = bytes.substr(0, cut);
    size_t used = 0;
    // The answer for a cut block is left open here; what counts is that the reader does not go
    // past the end.
    Load(w, part, &used);
    EXPECT_LE(used, cut);
    host::ByteCursor check = host::ByteCursor::Reader(part);
    EXPECT_FALSE(AdvButtonCheck(w.ctx, check)) << cut;
  }
}

}  // namespace
