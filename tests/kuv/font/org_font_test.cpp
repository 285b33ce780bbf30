// The game's own font files: layout, loading, design-height choice, scaling
// and files that lie about their offsets and lengths.
#include "host/bytes.h"
#include "tests/kuv/font/font_fixture.h"

namespace {

void PutU32(std::string& s, size_t at, uint32_t v) { host::StoreLe32(s.data() + at, v); }
void AddU32(std::string& s, uint32_t v) {
  s.append(4, '\0');
  PutU32(s, s.size() - 4, v);
}
void AddU16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
// The 56-byte trailer: height, ascent, then zeros.
std::string Trailer(int32_t height, int32_t ascent) {
  std::string t;
  AddU32(t, static_cast<uint32_t>(height));
  AddU32(t, static_cast<uint32_t>(ascent));
  t.resize(56, '\0');
  return t;
}
// One glyph record as the file stores it.
std::string Record(uint32_t w, uint32_t h, int32_t ox, int32_t oy, int16_t inc, const std::string& bitmap) {
  std::string r;
  AddU32(r, w);
  AddU32(r, h);
  AddU32(r, static_cast<uint32_t>(ox));
  AddU32(r, static_cast<uint32_t>(oy));
  AddU16(r, static_cast<uint16_t>(inc));
  AddU16(r, 0);
  AddU32(r, static_cast<uint32_t>(bitmap.size()));
  return r + bitmap;
}

uint8_t Channel(uint32_t px, int shift) { return static_cast<uint8_t>(px >> shift); }

}  // namespace

// A file written byte by byte: a 700-entry table with 'A' (index 65) and
// "あ" (0x82A0: index (0x82 - 128) * 255 + 0xA0 = 670), the glyph records,
// and the metrics. Both glyphs draw their stored levels at the documented
// place and blend as the system blends (level 32 keeps half the background).
TEST_F(FontTest, ReadsFontFileLayoutByteByByte) {
  std::string file(700 * 4, '\0');
  const std::string bitmapA = std::string("\x40\x20\x00\x00\x10\x40\x00\x00", 8);  // 2 x 2 at pitch 4
  PutU32(file, 65 * 4, static_cast<uint32_t>(file.size()));
  file += Record(2, 2, 0, 2, 3, bitmapA);
  PutU32(file, 670 * 4, static_cast<uint32_t>(file.size()));
  file += Record(1, 1, 1, 3, 4, std::string("\x40\x00\x00\x00", 4));
  file += Trailer(4, 3);
  Put("hand.fnt", file);
  ASSERT_EQ(KuvFontLoad("hand.fnt"), 1);
  ASSERT_EQ(KuvFontSetType(4), 1);
  KuvFontSetFontSize(4);
  KuvFontSetColor(0x00FF8040, 0);

  EXPECT_EQ(Size("A"), (std::vector<int>{3 + 3, 4 + 2}));
  EXPECT_EQ(Size(SJ("あ")), (std::vector<int>{4 + 3, 4 + 2}));

  const uint32_t background = 0x80604020;
  Image img(8, 6, background);
  ASSERT_EQ(img.Draw("A" + SJ("あ"), 0, 0), 1);
  // 'A': gx = 0, gy = ascent 3 - origin 2 = 1, drawn one pixel right and down.
  struct Expect {
    int x, y, level;
  };
  for (const Expect& e : {Expect{1, 2, 64}, Expect{2, 2, 32}, Expect{1, 3, 16}, Expect{2, 3, 64},
                          // "あ": pen 3, gx = 3 + 1, gy = 3 - 3 = 0.
                          Expect{5, 1, 64}}) {
    const int a = (4 * e.level - 1) & 255, keep = (256 - 4 * e.level) & 255;
    const uint32_t p = img.at(e.x, e.y);
    EXPECT_EQ(Channel(p, 0), (0x20 * keep + 0x40 * a) >> 8) << e.x << "," << e.y;
    EXPECT_EQ(Channel(p, 8), (0x40 * keep + 0x80 * a) >> 8) << e.x << "," << e.y;
    EXPECT_EQ(Channel(p, 16), (0x60 * keep + 0xFF * a) >> 8) << e.x << "," << e.y;
    EXPECT_EQ(Channel(p, 24), std::max(0x80, a)) << e.x << "," << e.y;
    img.at(e.x, e.y) = background;
  }
  for (uint32_t p : img.px) EXPECT_EQ(p, background);
}

TEST_F(FontTest, WriterLaysOutTableRecordsAndTrailer) {
  const std::string file = fontwrite::BuildOrgFont({Solid('B', 3, 2, -1, 5, 4)}, Metrics(21, 17));
  const size_t table = kuv::font::kOrgIndexCount * 4;
  ASSERT_EQ(file.size(), table + 24 + 2 * 4 + 56);
  auto u32 = [&](size_t at) { return host::LoadLe32(file.data() + at); };
  EXPECT_EQ(u32('B' * 4), table);
  EXPECT_EQ(u32('A' * 4), 0u);
  EXPECT_EQ(u32(table), 3u);                        // black-box width
  EXPECT_EQ(u32(table + 4), 2u);                    // black-box height
  EXPECT_EQ(static_cast<int32_t>(u32(table + 8)), -1);
  EXPECT_EQ(u32(table + 12), 5u);
  EXPECT_EQ(u32(table + 16), 4u);                   // cell increments x (4), y (0)
  EXPECT_EQ(u32(table + 20), 8u);                   // bitmap length: 2 rows of 4
  EXPECT_EQ(std::string(file.data() + table + 24, 8), std::string("\x40\x40\x40\0\x40\x40\x40\0", 8));
  EXPECT_EQ(u32(file.size() - 56), 21u);
  EXPECT_EQ(u32(file.size() - 52), 17u);
}

TEST_F(FontTest, MissingOrUnusableFilesAreNotLoaded) {
  EXPECT_EQ(KuvFontLoad("nowhere.fnt"), 0);
  EXPECT_EQ(KuvFontOrgSetLoad(nullptr), 0);
  Put("short.fnt", std::string(55, '\x18'));
  EXPECT_EQ(KuvFontLoad("short.fnt"), 0);
  Put("flat.fnt", std::string(1024, '\0') + Trailer(0, 0));
  EXPECT_EQ(KuvFontLoad("flat.fnt"), 0);
  EXPECT_EQ(KuvFontSetType(4), 0);
  EXPECT_EQ(KuvFontGetType(), 0);
}

// The table is searched by the copied name: a second load of that name
// succeeds without reading, even after the caller's text and the file changed.
TEST_F(FontTest, LoadKeepsItsOwnCopyOfTheName) {
  Put("a.fnt", fontwrite::BuildOrgFont({Solid('A', 1, 1, 0, 1, 5)}, Metrics(10, 8)));
  char name[] = "a.fnt";
  ASSERT_EQ(KuvFontOrgSetLoad(name), 1);
  std::strcpy(name, "x.fnt");
  fs::remove(root / "a.fnt");
  EXPECT_EQ(KuvFontLoad("a.fnt"), 1);
  EXPECT_EQ(KuvFontLoad(name), 0);
}

TEST_F(FontTest, TypeFourNeedsALoadedFontAndDrawsNothingAfterUnload) {
  EXPECT_EQ(KuvFontSetType(4), 0);
  UseFont({Solid('A', 2, 2, 0, 2, 3)}, Metrics(10, 8), 10);
  EXPECT_EQ(KuvFontGetType(), 4);
  KuvFontUnload();
  Image img(16, 16);
  EXPECT_EQ(img.Draw("A", 0, 0), 0);
  EXPECT_EQ(img.InkBox(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(KuvFontHasDrawTextRect(), 0);
  EXPECT_EQ(Size("A"), (std::vector<int>{0, 0}));
  const std::vector<std::string> lines = kuv::TraceLines(0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "font size=10 / mOrgFontListCount == 0");
  EXPECT_EQ(KuvFontSetType(4), 0);  // nothing selected any more
  EXPECT_EQ(KuvFontSetType(0), 1);
}

// Fonts of design heights 24 ('A' advances 10) and 32 ('A' advances 20):
// an exact height is taken as it is, a size below all takes the smallest,
// any other the largest; the chosen font is scaled by size / design height.
TEST_F(FontTest, SizeChoosesBetweenDesignHeights) {
  LoadFont("f24.fnt", {Solid('A', 2, 2, 0, 2, 10)}, Metrics(24, 20));
  LoadFont("f32.fnt", {Solid('A', 2, 2, 0, 2, 20)}, Metrics(32, 26));
  ASSERT_EQ(KuvFontSetType(4), 1);
  struct Case {
    int size, advance, lineHeight;
  };
  for (const Case& c : {Case{24, 10, 24}, Case{32, 20, 32}, Case{26, 16, 26},  // 26 / 32 = 0.8125
                        Case{40, 25, 40}, Case{12, 5, 12}}) {                  // 1.25; 0.5 of the 24 font
    KuvFontSetFontSize(c.size);
    EXPECT_EQ(Size("A"), (std::vector<int>{c.advance + 3, c.lineHeight + 2})) << "size " << c.size;
  }
}

// Size 24 draws the stored levels; size 36 scales a 4 x 2 glyph by 1.5 to
// 6 x 3 and raises its advance (2 x 1.5 = 3) to the new width.
TEST_F(FontTest, GlyphsAreScaledBetweenDesignHeightAndSize) {
  UseFont({Solid('A', 4, 2, 0, 2, 2)}, Metrics(24, 20), 24);
  Image exact(40, 40);
  exact.Draw("A", 0, 0);
  EXPECT_EQ(exact.InkBox(), (std::vector<int>{1, 19, 5, 21}));  // gy = 20 - 2, plus the offset 1
  EXPECT_EQ(exact.at(1, 19), 0xFFFEFEFEu);                     // level 64 in white: 255 * 255 >> 8
  EXPECT_EQ(KuvFontGetDrawTextRect(nullptr), 4);

  KuvFontSetFontSize(36);
  EXPECT_EQ(Size("A"), (std::vector<int>{6 + 3, 36 + 2}));
  Image scaled(40, 40);
  scaled.Draw("A", 0, 0);
  // Ascent 20 x 1.5 = 30, origin y 2 x 1.5 = 3; origin x 0 scales to 0,
  // which becomes 1.
  EXPECT_EQ(scaled.InkBox(), (std::vector<int>{2, 28, 8, 31}));
  EXPECT_EQ(LastBox().extra, 6);
}

// Offsets and lengths that point outside the file make the glyph missing;
// a height larger than the stored rows draws only the rows that are there.
TEST_F(FontTest, LyingOffsetsAndLengthsDrawNothingOutsideTheFile) {
  struct Case {
    const char* name;
    uint32_t offset;  // 0: the record right after the table
    uint32_t rows;
    uint32_t length;
    int inkRows;
  };
  const uint32_t table = 256 * 4;
  for (const Case& c : {Case{"offset past the end", 0x7FFFFFF0, 1, 4, 0},
                        Case{"record over the trailer", table + 8, 1, 4, 0},
                        Case{"length past the end", 0, 1, 0xFFFFFFF0, 0},
                        Case{"more rows than stored", 0, 1000000, 8, 2},
                        Case{"huge width", 0, 0, 8, 0}}) {
    SCOPED_TRACE(c.name);
    std::string file(table, '\0');
    PutU32(file, 'A' * 4, c.offset ? c.offset : table);
    const uint32_t width = c.rows ? 4 : 0xFFFFFFF0;
    std::string rec = Record(width, c.rows ? c.rows : 3, 0, 2, 5, std::string(8, '\x40'));
    PutU32(rec, 20, c.length);
    file += rec + Trailer(10, 8);
    const std::string name = std::string("bad") + std::to_string(c.inkRows) + c.name[0] + c.name[1] + ".fnt";
    Put(name, file);
    ASSERT_EQ(KuvFontLoad(name.c_str()), 1);
    ASSERT_EQ(KuvFontSetType(4), 1);
    KuvFontSetFontSize(10);
    Image img(32, 32);
    EXPECT_EQ(img.Draw("A", 0, 0), 1);
    const std::vector<int> ink = img.InkBox();
    EXPECT_EQ(ink[3] - ink[1], c.inkRows);
    KuvFontSetFontSize(20);  // scaled path
    img.Draw("A", 0, 0);
    KuvFontUnload();
  }
}

// Metrics and origins at the ends of the int range, scaled or not, measure
// and draw without overflow (the sanitiser build traps any).
TEST_F(FontTest, ExtremeMetricsNeitherOverflowNorDraw) {
  OrgTextMetrics m = Metrics(12, 0x7FFFFFF0);
  UseFont({Solid('A', 2, 2, 0x7FFFFFF0, -0x7FFFFFF0, 32767), Solid('B', 2, 2, -0x7FFFFFF0, 0x7FFFFFF0, -32768)}, m,
          12);
  for (int size : {12, 24, 32767}) {
    KuvFontSetFontSize(size);
    std::string text;
    for (int i = 0; i < 200; ++i) text += "AAB\n";
    for (int effect : {0, 3}) {
      KuvFontSetEffect(effect);
      Image img(16, 16);
      EXPECT_EQ(img.Draw(text, 0, 0), 1);
      EXPECT_EQ(img.InkBox(), (std::vector<int>{0, 0, 0, 0}));
    }
    EXPECT_GT(Size(text)[0], 0);
  }
}
