// The system font types over the installed faces. Exact pixels depend on
// the font package, so these check relations: ink inside the recorded glyph
// boxes, metrics against the size, bold against regular, the fallback of
// unknown families, and drawing from two threads.
#include <thread>

#include "tests/kuv/font/font_fixture.h"

namespace {

// Kanji, kana, a half-width katakana and a full-width digit.
const std::string& JapaneseLine() { return SJ("漢字かなｶ１"); }

// The Shift-JIS characters of a text, one string each.
std::vector<std::string> Characters(const std::string& sjis) {
  std::vector<std::string> out;
  for (size_t i = 0; i < sjis.size();) {
    const size_t n = host::IsSjisLead(static_cast<uint8_t>(sjis[i])) ? 2 : 1;
    out.push_back(sjis.substr(i, n));
    i += n;
  }
  return out;
}

long InkSum(const Image& img) {
  long sum = 0;
  for (uint32_t p : img.px) sum += p >> 24;
  return sum;
}

}  // namespace

// Every type draws the line; each glyph's ink lies inside the box recorded
// for it (drawing the text up to that glyph records it), every box holds
// ink, and no ink lies outside the boxes (but for the bold overhang).
TEST_F(FontTest, JapaneseLineInkLiesInsideTheGlyphBoxes) {
  const std::vector<std::string> chars = Characters(JapaneseLine());
  ASSERT_EQ(chars.size(), 6u);
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    ASSERT_EQ(KuvFontSetType(type), 1);
    KuvFontSetFontSize(24);
    Image line(200, 40);
    ASSERT_EQ(line.Draw(JapaneseLine(), 4, 6), 1);
    // The emboldened face inks up to one pixel further right, as a
    // synthesised bold overhangs its cell.
    const int overhang = type == 1 ? 1 : 0;
    std::vector<DrawTextRect> boxes;
    std::string prefix;
    for (const std::string& c : chars) {
      prefix += c;
      Image scratch(200, 40);
      scratch.Draw(prefix, 4, 6);
      ASSERT_EQ(KuvFontHasDrawTextRect(), 1);
      boxes.push_back(LastBox());
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
      const DrawTextRect& b = boxes[i];
      EXPECT_EQ(b.top, 6);
      EXPECT_EQ(b.bottom, 6 + 24);
      EXPECT_GT(b.right, b.left) << i;
      if (i > 0) {
        EXPECT_GE(b.left, boxes[i - 1].left) << i;
      }
      bool ink = false;
      for (int y = b.top; y < b.bottom && !ink; ++y)
        for (int x = b.left; x < b.right && !ink; ++x) ink = (line.at(x, y) >> 24) != 0;
      EXPECT_TRUE(ink) << "no ink in the box of character " << i;
    }
    for (int y = 0; y < line.height; ++y)
      for (int x = 0; x < line.width; ++x) {
        if (!(line.at(x, y) >> 24)) continue;
        bool inside = false;
        for (const DrawTextRect& b : boxes)
          inside |= x >= b.left && x < b.right + overhang && y >= b.top && y < b.bottom;
        EXPECT_TRUE(inside) << "ink outside the boxes at " << x << "," << y;
      }
    // The half-width katakana is narrower than the kanji.
    EXPECT_LT(boxes[4].right - boxes[4].left, boxes[0].right - boxes[0].left);

    if (type == 0) {
      // A picture to look at: light text with an edge on a dark ground.
      Image shown(200, 40, 0xFF202838);
      KuvFontSetColor(0x00FFFFFF, 0x00C04020);
      KuvFontSetEffect(1);
      shown.Draw(JapaneseLine(), 4, 6);
      KuvFontSetEffect(0);
      KuvFontSetColor(0x00FFFFFF, 0);
      std::string error;
      EXPECT_TRUE(fontwrite::WritePngBgra("/tmp/kuv_font_line.png", shown.px.data(), shown.width, shown.height,
                                          false, &error))
          << error;
    }
  }
}

TEST_F(FontTest, SystemMetricsFollowTheSize) {
  for (int size : {12, 16, 24, 32, 48}) {
    SCOPED_TRACE(size);
    KuvFontSetFontSize(size);
    const std::vector<int> one = Size(SJ("漢")), two = Size(SJ("漢漢"));
    EXPECT_EQ(one[1], size + 2);
    const int advance = two[0] - one[0];
    EXPECT_GE(advance, size * 3 / 4);
    EXPECT_LE(advance, size + 2);
    EXPECT_EQ(Size(SJ("漢") + " ")[0] - one[0], size / 2);
    EXPECT_EQ(Size(SJ("漢") + SJ("　"))[0] - one[0], size);
    EXPECT_EQ(Size(SJ("漢") + "\n" + SJ("漢"))[1], 2 * size + 2);
    EXPECT_LT(Size(SJ("ｶ"))[0], one[0]);
  }
}

// Type 1 is the mincho face in bold: with no bold face installed it is
// emboldened, so it inks more than the same face unemboldened.
TEST_F(FontTest, BoldTypeInksMoreThanTheRegularFace) {
  KuvFontSetType(1);
  Image bold(64, 40);
  bold.Draw(SJ("漢字"), 0, 0);
  const std::string family = kuv::font::test::FaceFamilyInUse(1);
  ASSERT_FALSE(family.empty());
  kuv::font::test::SetFaceFamilies(3, {family});
  KuvFontSetType(3);
  Image regular(64, 40);
  regular.Draw(SJ("漢字"), 0, 0);
  kuv::font::test::SetFaceFamilies(3, {});
  EXPECT_GT(InkSum(bold), InkSum(regular) * 11 / 10);
}

// fontconfig answers an unknown family with some other font; that answer is
// not taken, the next family is. With no usable family the begin fails and
// nothing is drawn or measured.
TEST_F(FontTest, UnknownFamiliesFallBackOrFailCleanly) {
  kuv::font::test::SetFaceFamilies(0, {"No Such Family kuv", "IPAGothic"});
  EXPECT_EQ(KuvFontBegin(), 1);
  KuvFontEnd();
  EXPECT_EQ(kuv::font::test::FaceFamilyInUse(0), "IPAGothic");

  kuv::font::test::SetFaceFamilies(0, {"No Such Family kuv"});
  EXPECT_EQ(KuvFontBegin(), 0);
  Image img(64, 40);
  EXPECT_EQ(img.Draw(SJ("漢"), 0, 0), 0);
  EXPECT_EQ(img.InkBox(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Size(SJ("漢")), (std::vector<int>{0, 0}));
  kuv::font::test::SetFaceFamilies(0, {});
  EXPECT_EQ(KuvFontBegin(), 1);
  KuvFontEnd();
}

// The game thread and the work thread draw at the same time; every drawing
// comes out as it does alone.
TEST_F(FontTest, TwoThreadsDrawTheSameAsOne) {
  KuvFontSetEffect(3);
  KuvFontSetColor(0x00FFFFFF, 0x00000080);
  Image reference(200, 40);
  reference.Draw(JapaneseLine(), 2, 2);
  auto worker = [&](int* mismatches) {
    for (int i = 0; i < 30; ++i) {
      Image img(200, 40);
      img.Draw(JapaneseLine(), 2, 2);
      if (img.px != reference.px) ++*mismatches;
      int out[2];
      KuvFontGetSize(JapaneseLine().c_str(), out);
    }
  };
  int a = 0, b = 0;
  std::thread t1(worker, &a), t2(worker, &b);
  t1.join();
  t2.join();
  EXPECT_EQ(a + b, 0);
}

// A font file rendered by the writer from the face that type 0 uses, at the
// size as its design height, draws the same pixels as type 0 itself.
TEST_F(FontTest, FontFileMadeFromTheFaceDrawsLikeTheFace) {
  const std::string face = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  if (!fs::exists(face)) GTEST_SKIP() << face << " is not installed";
  kuv::font::test::SetFaceFamilies(0, {"IPAGothic"});
  std::vector<OrgGlyph> glyphs;
  OrgTextMetrics metrics;
  std::string error;
  ASSERT_TRUE(fontwrite::RenderOrgFont(face, 24, "漢字かなｶ１", false, &glyphs, &metrics, &error)) << error;
  ASSERT_EQ(glyphs.size(), 6u);
  KuvFontSetEffect(1);
  KuvFontSetColor(0x00F0E0D0, 0x00102030);
  Image system(200, 40);
  system.Draw(JapaneseLine(), 3, 3);
  UseFont(glyphs, metrics, 24);
  Image org(200, 40);
  org.Draw(JapaneseLine(), 3, 3);
  kuv::font::test::SetFaceFamilies(0, {});
  EXPECT_NE(system.InkBox(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(system.px == org.px);
}
