// The image-font glyph sheet: its TGA layout, "%n" references, scaling to
// the font size and references past the sheet.
#include "tests/kuv/font/font_fixture.h"

namespace {

class SheetTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    UseFont({Solid('A', 2, 2, 0, 2, 10)}, Metrics(8, 6), 8);
  }
};

}  // namespace

// A 4 x 2 sheet written byte by byte, bottom row first: two cells of 2 x 2.
// Glyph 0 has its ink in the top row, glyph 1 in the bottom row.
TEST_F(SheetTest, ReadsTheSheetLayoutBottomRowFirst) {
  std::string tga(18, '\0');
  tga[2] = 3;
  tga[12] = 4;
  tga[14] = 2;
  tga[16] = 8;
  tga += std::string("\x00\x00\xFF\x00", 4);  // bottom row
  tga += std::string("\xFF\x00\x00\x00", 4);  // top row
  Put("hand.tga", tga);
  ASSERT_EQ(KuvExFontLoad("hand.tga"), 1);
  KuvFontSetFontSize(2);  // the cell size: drawn unscaled
  KuvFontSetType(4);
  for (auto [text, x, y] : {std::tuple{"%0", 1, 1}, std::tuple{"%1", 1, 2}}) {
    Image img(8, 8);
    img.Draw(text, 0, 0);
    EXPECT_EQ(img.InkBox(), (std::vector<int>{x, y, x + 1, y + 1})) << text;
    EXPECT_EQ(img.at(x, y), 0xFFFEFEFEu) << text;  // (255 + 1) >> 2 = level 64
  }
}

TEST_F(SheetTest, WriterLaysOutHeaderPixelsAndFooter) {
  const std::string tga = fontwrite::BuildSheet({{1, 2, 3, 4}, {5, 6, 7, 8}}, 2);
  ASSERT_EQ(tga.size(), 18u + 8 + 26);
  EXPECT_EQ(tga[2], 3);
  EXPECT_EQ(tga[12] | tga[13] << 8, 4);
  EXPECT_EQ(tga[14] | tga[15] << 8, 2);
  EXPECT_EQ(tga[16], 8);
  EXPECT_EQ(tga.substr(18, 8), std::string("\x03\x04\x07\x08\x01\x02\x05\x06", 8));
  EXPECT_EQ(tga.substr(tga.size() - 18), std::string("TRUEVISION-XFILE.\0", 18));
}

// Ten cells of 8 pixels, a frame each. "%3" draws glyph 3 at the font size;
// "%12" lies past the sheet: a filled square and an overflow line. Both
// advance and record the line height.
TEST_F(SheetTest, ReferencesDrawTheirCellOrAFilledSquareOnOverflow) {
  Put("frames.tga", fontwrite::BuildSheet(fontwrite::PatternCells("frame", 8, 10), 8));
  ASSERT_EQ(KuvExFontLoad("frames.tga"), 1);
  EXPECT_EQ(Size("%3"), (std::vector<int>{8 + 2 + 3, 8 + 2}));

  Image frame(32, 32);
  frame.Draw("A%3", 0, 0);
  EXPECT_EQ(frame.InkBox(), (std::vector<int>{1, 1, 10 + 1 + 8, 1 + 8}));  // the frame starts at pen 10
  EXPECT_EQ(frame.at(11, 1) >> 24, 255u);
  EXPECT_EQ(frame.at(14, 4) >> 24, 0u);  // inside the frame
  DrawTextRect r = LastBox();
  EXPECT_EQ((std::vector<int>{r.left, r.right, r.extra}), (std::vector<int>{11, 19, 8}));
  EXPECT_TRUE(kuv::TraceLines(0).empty());

  Image filled(32, 32);
  filled.Draw("%12", 0, 0);
  EXPECT_EQ(filled.InkBox(), (std::vector<int>{1, 1, 9, 9}));
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 9; ++x) EXPECT_EQ(filled.at(x, y) >> 24, 255u) << x << "," << y;
  ASSERT_EQ(kuv::TraceLines(0).size(), 1u);
  EXPECT_EQ(kuv::TraceLines(0)[0], "overflow %Value TEXT [12]");

  // At size 16 the 8-pixel cells are scaled to 16 x 16.
  KuvFontSetFontSize(16);
  EXPECT_EQ(Size("%3"), (std::vector<int>{16 + 2 + 3, 16 + 2}));
  Image big(40, 40);
  big.Draw("%99999999999999999999", 0, 0);
  EXPECT_EQ(big.InkBox(), (std::vector<int>{1, 1, 17, 17}));
}

TEST_F(SheetTest, BadOrMissingSheetsChangeNothing) {
  Put("ok.tga", fontwrite::BuildSheet(fontwrite::PatternCells("solid", 8, 2), 8));
  ASSERT_EQ(KuvExFontLoad("ok.tga"), 1);
  std::string truncated = fontwrite::BuildSheet(fontwrite::PatternCells("solid", 8, 2), 8);
  truncated.resize(18 + 16 * 8 - 1);
  Put("short.tga", truncated);
  EXPECT_EQ(KuvExFontLoad("short.tga"), 0);
  Put("header.tga", std::string(17, '\0'));
  EXPECT_EQ(KuvExFontLoad("header.tga"), 0);
  EXPECT_EQ(KuvExFontLoad("none.tga"), 0);
  EXPECT_EQ(Size("%1")[0], 8 + 2 + 3);  // the first sheet is still there

  KuvExFontUnload();
  Image img(16, 16);
  img.Draw("%1", 0, 0);
  EXPECT_EQ(img.InkBox(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Size("%1")[0], 3);
}
