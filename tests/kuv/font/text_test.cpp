// Measuring and drawing the text syntax: lines, tags, escapes, spaces,
// sheet references and the terminator.
#include <memory>

#include "tests/kuv/font/font_fixture.h"

namespace {

// Line height 20; 'A' advances 10, 'B' 7, '<' 5, '\' 4, '%' 3; "漢" 20.
class TextTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    UseFont({Solid('A', 2, 2, 0, 2, 10), Solid('B', 2, 2, 0, 2, 7), Solid('<', 1, 1, 0, 1, 5),
             Solid('\\', 1, 1, 0, 1, 4), Solid('%', 1, 1, 0, 1, 3), Solid(0x8ABF, 4, 4, 0, 4, 20)},
            Metrics(20, 16), 20);
  }
};

}  // namespace

TEST_F(TextTest, MeasuresLinesTagsSpacesAndEscapes) {
  struct Case {
    std::string text;
    int width, height;
  };
  const Case cases[] = {
      {"", 3, 22},
      {"A\nAB", 17 + 3, 2 * 20 + 2},  // the wider line plus 3, two lines plus 2
      {"AB\rA", 17 + 3, 42},
      {"A<br>B", 10 + 3, 42},
      {"A<BR>B", 10 + 3, 42},
      {"A<Br>B", 17 + 3, 22},         // another tag: skipped, no break
      {"A<b>B<", 17 + 3, 22},         // an unclosed tag runs to the end
      {"A B", 10 + 10 + 7 + 3, 22},   // half the line height
      {"A" + SJ("　") + "B", 10 + 20 + 7 + 3, 22},
      {"\\<\\\\\\n", 5 + 4 + 0 + 3, 22},  // escapes are glyphs ('n' has none)
      {"%A", 3 + 10 + 3, 22},         // '%' without digits is a glyph
      {SJ("漢") + "\n\n", 20 + 3, 62},
  };
  for (const Case& c : cases) EXPECT_EQ(Size(c.text), (std::vector<int>{c.width, c.height})) << c.text;
}

// A '\' or a lead byte with the terminator behind it ends the text there:
// nothing past the terminator is read (each text sits in a block of its
// exact length).
TEST_F(TextTest, TrailingEscapeAndLoneLeadByteStopAtTheTerminator) {
  for (const std::string& text : {std::string("A\\"), std::string("A\x8A"), std::string("A\\\x8A")}) {
    auto block = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(block.get(), text.c_str(), text.size() + 1);
    int out[2] = {0, 0};
    ASSERT_EQ(KuvFontGetSize(block.get(), out), 1);
    EXPECT_EQ(out[0], 10 + 3);
    Image img(32, 32);
    EXPECT_EQ(KuvFontDrawText(img.px.data(), block.get(), 0, 0, 32, 32), 1);
    EXPECT_EQ(LastBox().extra, 2);  // the last glyph drawn is 'A'
  }
}

TEST_F(TextTest, DrawingFollowsLinesAndKeepsTheBoxOfTheLastItem) {
  Image img(64, 64);
  img.Draw("AB\nA", 3, 2);
  const DrawTextRect r = LastBox();
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{4, 22, 14, 42}));
  // Glyphs at the line start x = 3 and 3 + 10, each 2 x 2, one pixel in.
  EXPECT_EQ(img.InkBox(), (std::vector<int>{4, 2 + 14 + 1, 13 + 1 + 2, 22 + 14 + 1 + 2}));
  img.Draw("<x>", 0, 0);
  EXPECT_EQ(KuvFontHasDrawTextRect(), 0);  // a skipped tag records nothing
}

TEST_F(TextTest, BeginAndEndAroundCallsOrKeptByTheCaller) {
  KuvFontSetFontSize(24);  // no exact height: the 20 font scaled by 1.2
  ASSERT_EQ(KuvFontBegin(), 1);
  KuvFontSetFontSize(20);  // the begun font stays until the end
  KuvFontSetType(0);
  EXPECT_EQ(Size("A"), (std::vector<int>{12 + 3, 24 + 2}));
  KuvFontEnd();
  KuvFontSetType(4);
  EXPECT_EQ(Size("A")[1], 20 + 2);
}

TEST_F(FontTest, SettersKeepSixteenBitValuesAndDefaults) {
  int colour = 1, second = 1;
  KuvFontGetColor(&colour, &second);
  EXPECT_EQ(colour, 0x00FFFFFF);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(KuvFontGetFontSize(), 24);
  EXPECT_EQ(KuvFontGetEffect(), 0);
  EXPECT_EQ(KuvFontGetType(), 0);
  KuvFontSetColor(static_cast<int>(0x80102030), 0x00405060);
  KuvFontGetColor(nullptr, &second);
  KuvFontGetColor(&colour, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(colour), 0x80102030u);
  EXPECT_EQ(second, 0x00405060);
  KuvFontSetFontSize(0x10018);
  EXPECT_EQ(KuvFontGetFontSize(), 24);
  KuvFontSetEffect(0x20003);
  EXPECT_EQ(KuvFontGetEffect(), 3);
  EXPECT_EQ(KuvFontSetType(0x10002), 1);
  EXPECT_EQ(KuvFontGetType(), 2);
}
