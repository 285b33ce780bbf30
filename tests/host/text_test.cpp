#include <gtest/gtest.h>

#include "host/path.h"
#include "host/sjis.h"

namespace {

struct RoundTrip {
  const char* utf8;
  const char* sjis;
};

TEST(Sjis, RoundTripsIncludingBackslashSecondBytesAndHalfWidthKana) {
  const RoundTrip cases[] = {
      {"abc", "abc"},
      {"表", "\x95\x5C"},
      {"ソフト", "\x83\x5C\x83\x74\x83\x67"},
      {"能力", "\x94\x5C\x97\xCD"},
      {"ｱｲｳ", "\xB1\xB2\xB3"},
      {"本当に終了しますか？", "\x96\x7B\x93\x96\x82\xC9\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    bool lossless = false;
    EXPECT_EQ(host::Utf8ToSjis(c.utf8, &lossless), c.sjis);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(host::SjisToUtf8(c.sjis), c.utf8);
  }
}

TEST(Sjis, UnrepresentableAndBrokenInputBecomesQuestionMarks) {
  bool lossless = true;
  EXPECT_EQ(host::Utf8ToSjis("a😀b", &lossless), "a?b");
  EXPECT_FALSE(lossless);
  EXPECT_EQ(host::SjisToUtf8("a\x81"), "a?");  // a lone lead byte at the end
  auto cps = host::SjisToCodepoints("A\x95\x5C\xB1");
  ASSERT_EQ(cps.size(), 3u);
  EXPECT_EQ(cps[0], 0x41u);
  EXPECT_EQ(cps[1], 0x8868u);  // 表
  EXPECT_EQ(cps[2], 0xFF71u);  // ｱ
}

TEST(Sjis, FileNamesUpperCaseOnlyOneByteLettersAfterWholeHighBytePairs) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"bg01.qim", "BG01.QIM"},
      {"\x83\x61z", "\x83\x61Z"},      // ヂ: its second byte is no letter
      {"\xB1" "a.ogg", "\xB1" "a.OGG"},  // half-width ｱ takes the letter after it along
      {"\xB1\xB2" "b", "\xB1\xB2" "B"},  // ｱｲ: a pair, then a letter
      {"\xB1\x83\x61", "\xB1\x83\x41"},  // ｱヂ: the pair is ｱ and 83, so 61 is a letter
      {"a\xB1", "A\xB1"},                // a high byte at the end
  };
  for (const auto& c : cases) {
    std::string name = c.in;
    host::UpperCaseName(name);
    EXPECT_EQ(name, c.out) << c.in;
  }
}

TEST(SjisPath, SecondByteBackslashIsNotASeparator) {
  bool absolute = false;
  auto parts = host::SplitSjisPath("\\data\\\x95\x5C\\ab/\x83\x5C.png", &absolute);
  EXPECT_TRUE(absolute);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "data");
  EXPECT_EQ(parts[1], "\x95\x5C");
  EXPECT_EQ(parts[2], "ab");
  EXPECT_EQ(parts[3], "\x83\x5C.png");
  EXPECT_TRUE(host::SjisEqualNoCase("Save\x95\x5C.DAT", "sAVE\x95\x5C.dat"));
  // 0x83 0x5C vs 0x83 0x7C: the second byte is not a letter to fold.
  EXPECT_FALSE(host::SjisEqualNoCase("\x83\x5C", "\x83\x7C"));
}

TEST(SjisPath, WildcardsMatchWithoutCase) {
  EXPECT_TRUE(host::WildcardMatchNoCase("*.dat", "SAVE001.DAT"));
  EXPECT_TRUE(host::WildcardMatchNoCase("save???.dat", "save012.dat"));
  EXPECT_FALSE(host::WildcardMatchNoCase("save???.dat", "save01.dat"));
  EXPECT_TRUE(host::WildcardMatchNoCase("?.jpg", "\x95\x5C.jpg"));  // one double-byte character
  EXPECT_TRUE(host::WildcardMatchNoCase("*", ""));
  EXPECT_FALSE(host::WildcardMatchNoCase("*.jpg", "a.jpeg"));
}

}  // namespace
