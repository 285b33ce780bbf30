// The string-variable commands run by builder-made scripts.
#include "host/sjis.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Runs the string commands in scripts and compares the W registers, the string slots and the trace
// afterwards. A slot is named in a register by kVar plus its index, and there are sixteen, 0 to
// 15. The commands of a test run in one frame in the order of the list and share the slots, so a
// later line often works on what an earlier one left. Plain numbers given where a slot is wanted
// test the refusals, which leave a trace or a failure value.
constexpr int32_t kVar = 0x10000000;

// string hands out the active slot and then steps on by one, while string_select steps first and
// hands out the slot it lands on. Seventeen calls of string therefore return slots 0 to 15 and 0
// again, and leave the active number at 1.
TEST(StringSlots, TheActiveNumberWrapsAndEveryHandedOutSlotIsCleared) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 17; ++i) lines.push_back("string 0 -> W" + std::to_string(i));
  lines.push_back("get_active_string_add_no -> W18");
  lines.push_back("string_select -2 -> W19");
  lines.push_back("string_select 0 -> W20");
  lines.push_back("string_select 3 -> W21");
  lines.push_back("is_string_operand $s4 -> W22");
  lines.push_back("is_string_operand 4 -> W23");
  MainTask t(Lines(lines));
  // The fill gives the empty checks below something to detect, since a slot that started out empty
  // would pass them without being cleared.
  std::memset(t.ctx->vars.stringVariables[0], 'x', 10);
  std::memset(t.ctx->vars.stringVariables[15], 'y', 10);
  std::memset(t.ctx->vars.stringVariables[2], 'z', 10);
  t.Frame();
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(t.W(i), kVar + i - 1);
  EXPECT_EQ(t.W(17), kVar) << "the seventeenth is slot 0 again";
  EXPECT_EQ(t.W(18), 1);
  EXPECT_EQ(t.W(19), kVar + 15) << "from 1 back by 2";
  EXPECT_EQ(Slot(t, 15), "");
  EXPECT_EQ(t.W(20), kVar + 15);
  // 15 and 3 make 18, which wraps at sixteen slots to 2.
  EXPECT_EQ(t.W(21), kVar + 2);
  EXPECT_EQ(Slot(t, 2), "");
  EXPECT_EQ(t.W(22), 1);
  EXPECT_EQ(t.W(23), 0);
  EXPECT_TRUE(HasTrace(t.kuv, 10, "string -2 : prevno=1 => actno=15"));
}

TEST(StringCopy, CopiesJoinsAndCutsAsBoundedCopies) {
  MainTask t(Lines({
      "strcpy $s0, \"xyzxyz\", -1", "strcpy $s0, \"abcdef\", 3",        // abcxyz
      "strcpy $s1, \"ab\", 6", "strcat $s1, \"cd\"", "strcatf $s1, file(ef)",
      "cat_str_char $s1, 0x167 -> W1", "cat_str_char 3, 65 -> W2",
      "substr $s2, \"hello world\", 6, -1", "substr $s3, \"hello\", 1, 3", "strcpy $s4, \"keep\", -1",
      "substr $s4, \"hello\", -1, 2", "substr $s4, \"hello\", 6, 1", "strcpyf $s5, file(name), -1",
      "strcpy $s6, \"ONE TWO TWO\", -1", "strreplace $s6, file(TWO), file(2)",
      "strcpy $s7, \"ABC\", -1", "strreplace $s7, file(C), file(XYZ)", "strreplace $s7, file(Q), file(R)",
      "strcpy 5, \"x\", -1",
      "strcpy $s8, \"a<b>c<tag>d<e\", -1", "strslim $s8 -> W3", "strslim 7 -> W4",
  }));
  t.Frame();
  // A count of 3 overwrites three bytes and adds no terminator, so the old xyz behind them stays.
  EXPECT_EQ(Slot(t, 0), "abcxyz");
  // The file() operand arrives in upper case as EF. Only the low byte of 0x167 is appended, 0x67,
  // which is g.
  EXPECT_EQ(Slot(t, 1), "abcdEFg");
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(t.W(2), -1);
  // A length of -1 takes the rest of the text from the start position.
  EXPECT_EQ(Slot(t, 2), "world");
  EXPECT_EQ(Slot(t, 3), "ell");
  // The refused starts are -1 and 6, the latter beyond the five bytes of hello.
  EXPECT_EQ(Slot(t, 4), "keep") << "a start outside the text writes nothing";
  EXPECT_EQ(Slot(t, 5), "NAME");
  // Only as many bytes as the replacement has are overwritten, and nothing is moved up: 2 covers
  // the first T and the W and O behind it stay. In the next slot XYZ is longer than the C it
  // replaces and runs on past the old end.
  EXPECT_EQ(Slot(t, 6), "ONE 2WO TWO") << "the first occurrence, in place";
  EXPECT_EQ(Slot(t, 7), "ABXYZ");
  // A tag is removed from its opening to its closing bracket. The last bracket is never closed, so
  // it stays with the text behind it.
  EXPECT_EQ(Slot(t, 8), "acd<e");
  EXPECT_EQ(t.W(3), 1);
  EXPECT_EQ(t.W(4), 0);
  EXPECT_TRUE(HasTrace(t.kuv, 0, SJ("strcpy : string型以外の型を指定しました。")));
  EXPECT_TRUE(HasTrace(t.kuv, 0, SJ("cat_str_char : string型以外の型を指定しました。")));
  EXPECT_TRUE(HasTrace(t.kuv, 10, "strslim [a<b>c<tag>d<e][acd<e]"));
}

TEST(StringCut, CountsTwoByteCharactersGlyphTokensAndLineEndsAsOne) {
  MainTask t(Lines({
      "strcpy $s0, \"\\x82\\xa0\\x82\\xa2\\x82\\xa4%12\", -1", "strcut $s0, 2 -> W1",
      "strcpy $s1, \"a%%b\\r\\nc%1234567\", -1", "strcut $s1, 10 -> W2", "strcut $s1, 4 -> W3",
      "strcut 3, 1 -> W4",
  }));
  t.Frame();
  // The result is the number of characters in the text before the cut, here three kana and the
  // token %12, not the bytes that are kept, which happen to be 4 too.
  EXPECT_EQ(t.W(1), 4);
  EXPECT_EQ(Slot(t, 0), "\x82\xa0\x82\xa2");
  EXPECT_EQ(t.W(2), 7) << "a, %%, b, CR LF, c, %123456, 7";
  // A glyph token takes at most six digits, so the 7 counts by itself. The limit of 10 is above
  // the total and leaves the text whole for the next cut.
  EXPECT_EQ(t.W(3), 7);
  // Four characters are kept as six bytes, because %% and CR LF count as one each.
  EXPECT_EQ(Slot(t, 1), "a%%b\r\n");
  EXPECT_EQ(t.W(4), 0);
}

TEST(StringRead, MeasuresReadsBytesAndDigitsInsideTheirBuffers) {
  MainTask t(Lines({
      "strcpy $s0, \"AB123\", -1", "strgetcf $s0, 2, 3 -> W1", "strgetcf $s0, 1, 2 -> W2",
      "strgetcf $s0, 1, 0 -> W3", "strgetcf $s0, -1, 2 -> W4", "strgetcf $s0, 4094, 5 -> W5",
      "strgetcf $s0, 9, 0 -> W6", "strlen $s0 -> W7", "strlen \"hello\" -> W8", "strlenf file(abcd) -> W9",
      "strcpy $s1, \"\\x82\\xa0\", -1", "get_char $s1, 0 , 0 -> W10", "get_char $s1, 2, 0 -> W11",
      "mov W12, 77", "get_char $s1, 3, 0 -> W12", "get_char $s1, -1, 0 -> W12",
      "get_str_char \"xyz\", 1 -> W13", "get_str_char \"xyz\", 2048 -> W14", "get_str_char \"xyz\", -1 -> W15",
      "strcmp_nocase \"Abc\", \"aBC\" -> W16", "strcmp_nocase \"Abc\", \"aBD\" -> W17",
      "file_string_find file(SAVEDATA), file(veda) -> W18", "file_string_find file(SAVE), file(EV) -> W19",
  }));
  t.Frame();
  // The values stand in register order. B1 is not a number and gives 0 in W2, while a digit count
  // of 0 returns the byte itself in W3. The lead byte 0x82 comes back sign-extended as -126. The
  // refused get_char calls leave 77 in W12. VEDA starts at index 2 of SAVEDATA but W18 is 1, so
  // file_string_find answers whether, not where.
  const std::vector<int32_t> want = {123, 0, 'B', 0, 0, 0, 5, 5, 4, int8_t(0x82), 0, 77, 'y', -1, -1, 0, 1, 1, 0};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(t.W(int(i + 1)), want[i]) << "W" << i + 1;
  EXPECT_TRUE(HasTrace(t.kuv, 10, "[123]strgetcf AB123, 2, 3"));
  EXPECT_TRUE(HasTrace(t.kuv, 10, "[5]strlen AB123"));
  EXPECT_TRUE(HasTrace(t.kuv, 0, SJ("get_char : 文字の位置指定がオーバーしています。[3/2]")));
  EXPECT_TRUE(HasTrace(t.kuv, 0, "get_str_char : string position error"));
}

TEST(StringIndexOf, SearchesAPieceAndRefusesBadRanges) {
  MainTask t(Lines({
      "strcpy $s0, \"abcabc\", -1", "str_indexof $s0, \"bc\", 0, -1 -> W1", "str_indexof $s0, \"bc\", 2, -1 -> W2",
      "str_indexof $s0, \"bc\", 2, 2 -> W3", "str_indexof \"xxabc\", \"abc\", 0, 5 -> W4",
      "str_indexof $s0, \"\", 3, 0 -> W5", "str_indexof $s0, \"a\", 3, 0 -> W6",
      "str_indexof $s0, \"a\", -1, 2 -> W7", "str_indexof $s0, \"a\", 4, 3 -> W8",
      "str_indexof $s0, \"a\", 2, -2 -> W9", "str_indexof $s16, \"a\", 0, 1 -> W10",
  }));
  t.Frame();
  // Positions count from the start of the text, not of the piece: from 2 the next bc is at 4. With
  // length 2 the piece is only ca, so W3 is -1. An empty needle is found at once at the start
  // index, even in an empty piece. Start 4 with length 3 would end at 7, past the six bytes, and
  // is refused.
  const std::vector<int32_t> want = {1, 4, -1, 2, 3, -1, -1, -1, -1, -1};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(t.W(int(i + 1)), want[i]) << "W" << i + 1;
  for (const char* e : {"error str_indexof(), index < 0", "error str_indexof(), index over",
                        "error str_indexof(), length < 0", "error str_indexof(), stringno=16 overflow"})
    EXPECT_TRUE(HasTrace(t.kuv, 0, e)) << e;
}

TEST(Wsprint, FormatsNumbersAndTextsWithTheCodesOfItsOwn) {
  MainTask t(Lines({
      "strcpy $s1, \"abc\", -1",
      "wsprint $s0, \"%d:%s\", 42, \"txt\", 0, 0, 0, 0, 0, 0",
      "wsprint $s2, \"[%08X|%-4d|%5d|%x|%c|%u]\", 0xBEEF, -7, 12, -1, 65, -1, 0, 0",
      "wsprint $s3, \"%%%'%n%s%f%.2s\", $s1, file(bg), $s1, 0, 0, 0, 0, 0",
      "wsprint $s4, \"%s|%s|%n%d\", 0, none, 0, 0, 0, 0, 0, 0",
      "wsprint 3, \"x\", 0, 0, 0, 0, 0, 0, 0, 0",
  }));
  t.Frame();
  EXPECT_EQ(Slot(t, 0), "42:txt");
  EXPECT_EQ(Slot(t, 2), "[0000BEEF|-7  |   12|ffffffff|A|4294967295]");
  // %%, %' and %n write a percent sign, a double quote and CR LF without using up a value, so the
  // first value goes to %s, the second to %f and the third to %.2s.
  EXPECT_EQ(Slot(t, 3), "%\"\r\nabcBGab");
  EXPECT_EQ(Slot(t, 4), "||\r\n0") << "%n writes a line end, a missing text is empty";
  EXPECT_TRUE(HasTrace(t.kuv, 0, SJ("wsprint : string型以外の型を指定しました。")));
}

TEST(Wsprint, ALongResultIsCutInsideTheSlotBetweenCharacters) {
  // $s1: 1023 two-byte characters (2046 bytes); three of them after "a" make
  // more than 4096 bytes.
  MainTask t(Lines({"wsprint $s0, \"a%s%s%s%d\", $s1, $s1, $s1, 5, 0, 0, 0, 0",
                    "wsprint $s2, \"%4096d%4096d\", 1, 2, 0, 0, 0, 0, 0, 0",
                    "strcat $s1, \"\\x82\\xa0\"", "cat_str_char $s1, 65",
                    "strcpy $s3, $s1, 5000"}));
  // The full text is written straight into the slot before the frame, 1023 pairs of lead and trail
  // byte, so the script finds it in place.
  for (int i = 0; i < 2046; i += 2) {
    t.ctx->vars.stringVariables[1][i] = char(0x82);
    t.ctx->vars.stringVariables[1][i + 1] = char(0xA0);
  }
  t.Frame();
  const std::string s0 = Slot(t, 0);
  // After the a there is room for 1022 whole characters, 1 + 2 * 1022 = 2045 bytes. The one byte
  // left cannot hold another, and the 5 for %d is lost as well.
  EXPECT_EQ(s0.size(), 2045u) << "2046 would end in half a character";
  EXPECT_EQ(s0.substr(s0.size() - 2), "\x82\xa0");
  // Digits and spaces are single bytes, so this result can fill the slot up to its limit of 2046.
  EXPECT_EQ(Slot(t, 2).size(), 2046u);
  EXPECT_EQ(Slot(t, 1).size(), 2046u) << "a full slot takes nothing more";
  EXPECT_EQ(Slot(t, 3), Slot(t, 1));
  // The count of 5000 is held to the slot, and the byte behind the longest text is still the
  // terminator.
  EXPECT_EQ(t.ctx->vars.stringVariables[3][2046], 0);
}

}  // namespace
