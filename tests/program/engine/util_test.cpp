/*
 * Checks small helpers for Shift-JIS text, numbers, paths, bits and zeroed memory by calling them
 * directly and comparing the return value with what they leave in the caller's buffer. The cases
 * share no state: a test makes its own buffers, temporary folder or memory mapping. Two rules
 * recur. Second bytes of double-byte characters must not be taken for separators or letters, and
 * copying helpers return a size that includes the terminator. The last test is the exception in
 * style: it asks the kernel which pages are backed, so the order of its writes, reads and checks
 * matters.
 */
#include <sys/mman.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "host/sjis.h"
#include "program/engine/state/util.h"

namespace {

// The result is the field's length plus one for the terminator, so an existing empty field gives 1
// and a missing field gives 0. In "a,b,,c" field 2 is empty and field 4 does not exist. An empty
// text still has one field, number 0.
TEST(UtilGetField, FieldsAndMissingFields) {
  struct Case {
    const char* text;
    int n;
    char separator;
    int result;
    const char* field;
  };
  const Case cases[] = {
      {"a,b,,c", 0, ',', 2, "a"},
      {"a,b,,c", 1, ',', 2, "b"},
      {"a,b,,c", 2, ',', 1, ""},
      {"a,b,,c", 3, ',', 2, "c"},
      {"a,b,,c", 4, ',', 0, "untouched"},
      {"x|y", 1, '|', 2, "y"},
      {"", 0, ',', 1, ""},
      {"", 1, ',', 0, "untouched"},
  };
  for (const Case& c : cases) {
    // The preset text shows whether a call wrote anything: a missing field must leave the
    // destination as it was.
    char dest[32] = "untouched";
    EXPECT_EQ(UtilGetField(dest, sizeof dest, c.text, c.n, c.separator), c.result) << c.text << " " << c.n;
    EXPECT_STREQ(dest, c.field) << c.text << " " << c.n;
  }
}

TEST(UtilGetField, DoubleByteSecondByteIsNoSeparator) {
  // "ソ" is 0x83 0x5C in Shift-JIS: its second byte is a backslash.
  std::string text = SJ("ソ") + "\\b";
  char dest[16];
  // Two bytes of one character plus the terminator make 3. Splitting at the 0x5C inside the
  // character would give 2 and half a character.
  EXPECT_EQ(UtilGetField(dest, sizeof dest, text.c_str(), 0, '\\'), 3);
  EXPECT_EQ(std::string(dest), SJ("ソ"));
  EXPECT_EQ(UtilGetField(dest, sizeof dest, text.c_str(), 1, '\\'), 2);
  EXPECT_STREQ(dest, "b");
  // A lead byte at the very end ends the text instead of swallowing the terminator.
  EXPECT_EQ(UtilGetField(dest, sizeof dest, "a\x83", 1, ','), 0);
  // The destination is bounded.
  char small[4];
  // The returned size is that of the cut copy, here three letters and the terminator, not that of
  // the full field.
  EXPECT_EQ(UtilGetField(small, sizeof small, "abcdef", 0, ','), 4);
  EXPECT_STREQ(small, "abc");
}

TEST(UtilRemoveChars, DropsTheSetEverywhere) {
  char text[260] = "a b\tc\r\nd\r\n";
  // The set is a plain array without a terminator, which is why its size is passed as the last
  // argument.
  const char set[] = {'\r', '\n', ' ', '\t'};
  // The result is the new length: ten characters go in and the six blanks and line ends drop out.
  EXPECT_EQ(UtilRemoveChars(text, set, int(std::strlen(text)), 4), 4);
  EXPECT_STREQ(text, "abcd");
  char keep[260] = "xyz";
  EXPECT_EQ(UtilRemoveChars(keep, "", 3, 0), 3);
  EXPECT_STREQ(keep, "xyz");
  // A length beyond the buffer still leaves a terminated buffer.
  char full[260];
  std::memset(full, 'q', sizeof full);
  // An empty set removes nothing, so the length alone decides the result. It is held to 259, which
  // leaves the last of the 260 bytes for the terminator.
  EXPECT_EQ(UtilRemoveChars(full, "", 1000, 0), 259);
  EXPECT_EQ(full[259], '\0');
}

TEST(UtilCopyUntil, StopsAtTheSetOrPastTheLimit) {
  char dest[16];
  std::string three = SJ("あいう");
  // The limit is counted in bytes but tested between whole characters. After two bytes the copy is
  // still below 3, so the second character is taken too; four bytes plus the terminator give 5.
  EXPECT_EQ(UtilCopyUntil(dest, three.c_str(), ",", 3), 5);
  EXPECT_EQ(std::string(dest), SJ("あい"));
  EXPECT_EQ(UtilCopyUntil(dest, "key=value", "=", 100), 4);
  EXPECT_STREQ(dest, "key");
  // An empty source still writes the terminator and counts it.
  EXPECT_EQ(UtilCopyUntil(dest, "", ",", 10), 1);
  EXPECT_STREQ(dest, "");
  // A set byte as the second byte of a character does not stop the copy.
  std::string so = SJ("ソ") + "\\x";
  EXPECT_EQ(UtilCopyUntil(dest, so.c_str(), "\\", 10), 3);
  EXPECT_EQ(std::string(dest), SJ("ソ"));
}

// The result is the distance to the start of the next line: "\r\n" counts as one line end of two
// bytes, a lone "\r" or "\n" as one byte. Without a line end it is the length of the text.
TEST(UtilLineLength, CountsTheLineEnd) {
  EXPECT_EQ(UtilLineLength("ab\r\nmore"), 4);
  EXPECT_EQ(UtilLineLength("ab\rmore"), 3);
  EXPECT_EQ(UtilLineLength("ab\nmore"), 3);
  EXPECT_EQ(UtilLineLength("ab"), 2);
  EXPECT_EQ(UtilLineLength(""), 0);
}

TEST(UtilNumbers, HexAndDecimal) {
  struct Hex {
    const char* text;
    int32_t value;
    int count;
  };
  // The count covers the characters consumed, the "0x" prefix included, so "0x1A" gives 4. In
  // "xyz" the x is consumed although no digit follows. The nine-digit text does not saturate: it
  // expects 0x2345678A, one more than its low 32 bits.
  const Hex hex[] = {
      {"0x1A", 26, 4}, {"1a", 26, 2}, {"ff00ff", 0xFF00FF, 6}, {"xyz", 0, 1}, {"12g", 0x12, 2},
      {"FF", 255, 2},  {"", 0, 0},    {"123456789", int32_t(0x23456789 + 1), 9},
  };
  for (const Hex& h : hex) {
    // No case expects -1, so a count that was not written shows up as a failure.
    int count = -1;
    EXPECT_EQ(UtilHexToInt(h.text, &count), h.value) << h.text;
    EXPECT_EQ(count, h.count) << h.text;
  }
  // The count is optional; a null pointer is accepted.
  EXPECT_EQ(UtilHexToInt("#1", nullptr), 0);

  struct Dec {
    const char* text;
    int32_t value;
    int count;
  };
  // Unlike the hex count, this one covers digits alone: "-042abc" gives 3 without its sign. Too
  // large a value wraps at 32 bits, so 4294967297, which is 2^32 + 1, becomes 1.
  const Dec dec[] = {{"-042abc", -42, 3}, {"+", 0, 0}, {"17", 17, 2}, {"+5x", 5, 1}, {"abc", 0, 0},
                     {"4294967297", 1, 10}};
  for (const Dec& d : dec) {
    int count = -1;
    EXPECT_EQ(UtilDecToInt(d.text, &count), d.value) << d.text;
    EXPECT_EQ(count, d.count) << d.text;
  }
}

// The answers are 0 for nothing found, 1 for a file and 2 for a folder. Paths use backslashes and
// ignore case, so "save\\A.DAT" must find Save/a.dat on a host whose file names may be
// case-sensitive. A pattern answers with the kind of what it matches.
TEST(UtilFileKind, FilesFoldersAndPatterns) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() + "/Save");
  std::ofstream(folder.path() + "/Save/a.dat") << "x";
  const std::string base = folder.path();
  EXPECT_EQ(UtilFileKind((base + "\\save").c_str()), 2);
  EXPECT_EQ(UtilFileKind((base + "\\save\\A.DAT").c_str()), 1);
  EXPECT_EQ(UtilFileKind((base + "\\save\\*.dat").c_str()), 1);
  EXPECT_EQ(UtilFileKind((base + "\\sa*").c_str()), 2);
  EXPECT_EQ(UtilFileKind((base + "\\save\\*.jpg").c_str()), 0);
  EXPECT_EQ(UtilFileKind((base + "\\missing").c_str()), 0);
  EXPECT_EQ(UtilFileKind(""), 0);
}

}  // namespace

namespace {

TEST(UtilPaths, AbsoluteExtensionFolderAndName) {
  EXPECT_EQ(UtilAbsolutePathIs("C:\\a"), 1);
  EXPECT_EQ(UtilAbsolutePathIs("\\\\server\\x"), 1);
  // A drive letter without a backslash is relative to that drive's current folder, hence not
  // absolute.
  EXPECT_EQ(UtilAbsolutePathIs("C:a"), 0);
  EXPECT_EQ(UtilAbsolutePathIs("a\\b"), 0);
  EXPECT_EQ(UtilExtensionIs("save\\A.Ini", "INI"), 1);
  // The text after the last dot is what counts, so "bak" is compared here. A name without a dot
  // does not match even an empty extension.
  EXPECT_EQ(UtilExtensionIs("a.ini.bak", "ini"), 0);
  EXPECT_EQ(UtilExtensionIs("noext", ""), 0);
  // "ソ" ends in 0x5C: no separator.
  const std::string path = "C:\\" + SJ("ソ") + "\\f.txt";
  char part[260];
  EXPECT_EQ(UtilPathFolder(part, path.c_str()), 1);
  // The folder part keeps its trailing backslash, so folder and name joined give the path again.
  EXPECT_EQ(std::string(part), "C:\\" + SJ("ソ") + "\\");
  EXPECT_EQ(UtilPathName(part, path.c_str()), 1);
  EXPECT_STREQ(part, "f.txt");
  EXPECT_EQ(UtilPathName(part, (SJ("ソ") + "x").c_str()), 1);
  EXPECT_EQ(std::string(part), SJ("ソ") + "x");
  // With its terminator this name needs 261 bytes, one more than the buffer. The call then fails
  // and empties the output instead of cutting the name.
  const std::string tooLong(260, 'a');
  EXPECT_EQ(UtilPathName(part, tooLong.c_str()), 0);
  EXPECT_STREQ(part, "");
  EXPECT_FALSE(UtilProgramFolder().empty());
}

TEST(UtilPaths, CreateFolderPathMakesEachLevelAndAcceptsExistingOnes) {
  TempFolder dir;
  const std::string deep = dir.path() + "\\a\\" + SJ("ソ") + "\\c";
  EXPECT_EQ(UtilCreateFolderPath(deep.c_str()), 1);
  EXPECT_EQ(UtilFileKind(deep.c_str()), 2);
  EXPECT_EQ(UtilCreateFolderPath((deep + "\\").c_str()), 1) << "existing levels are accepted";
  std::ofstream(dir.path() + "/file") << "x";
  // A plain file in the middle of the path cannot serve as a folder, so the call reports failure.
  EXPECT_EQ(UtilCreateFolderPath((dir.path() + "\\file\\sub").c_str()), 0);
  EXPECT_EQ(UtilCreateFolderPath(std::string(300, 'a').c_str()), 0);
}

TEST(UtilText, CaseFullWidthBitsAndBytes) {
  // The 'a' after 0x82 is the second byte of a double-byte character and must keep its case. The
  // literal is split because "\x82a" would be read as one longer hex escape.
  std::string text = "ab" + SJ("ソ") + "c\x82" "a";
  UtilUpperCase(text.data());
  EXPECT_EQ(text, "AB" + SJ("ソ") + "C\x82" "a") << "second bytes stay";
  UtilLowerCase(text.data());
  EXPECT_EQ(text, "ab" + SJ("ソ") + "c\x82" "a");
  EXPECT_EQ(UtilFullWidthNumber(-10), SJ("－１０"));
  EXPECT_EQ(UtilBitsText(0x80000005u), "10000000000000000000000000000101");
  EXPECT_EQ(UtilLeadByteIs(0x81), 1);
  // Lead bytes lie in 0x81 to 0x9F and 0xE0 to 0xFC; 0xA0 falls in the gap between the two ranges.
  EXPECT_EQ(UtilLeadByteIs(0xA0), 0);
  EXPECT_EQ(UtilLeadByteIs(0xFC), 1);
  char buffer[] = "a,b,,c";
  EXPECT_EQ(UtilByteFind(buffer, 6, ','), 1);
  EXPECT_EQ(UtilByteFindLast(buffer, 6, ','), 4);
  EXPECT_EQ(UtilByteFind(buffer, 6, 'x'), -1);
  char out[8] = {};
  EXPECT_EQ(UtilByteRemove(out, buffer, 6, ','), 3);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(UtilSetCount(buffer, 6, ",c"), 4);
  EXPECT_EQ(UtilSetFind(buffer, 6, "bc"), 2);
  // The previous call left "abc" here. Writing "bc" over it without a terminator would read as
  // "bcc", so the buffer is zeroed first.
  std::memset(out, 0, sizeof out);
  // The result is the number of bytes kept: four of the six are removed and 2 is returned.
  EXPECT_EQ(UtilSetRemove(out, buffer, 6, "a,"), 2);
  EXPECT_STREQ(out, "bc");
  EXPECT_EQ(UtilByteReplace(buffer, 6, ',', ';'), 3);
  EXPECT_STREQ(buffer, "a;b;;c");
  EXPECT_EQ(UtilReplaceAll("aXbXX", "X", "yz"), "ayzbyzyz");
  EXPECT_EQ(UtilReplaceAll("abc", "", "q"), "abc");
  EXPECT_EQ(UtilFindLast("abcabc", "bc"), 4);
  // The span runs from the first opening to the last closing character, so the inner pair stays in
  // the text.
  EXPECT_EQ(UtilBetween("f(a(b)c)d", '(', ')'), "a(b)c");
  EXPECT_EQ(UtilBetween(")x(", '(', ')'), "");
  EXPECT_EQ(UtilQuoted("k = \"v w\" \"x\""), "v w");
  // The quoted text is cut to 511 characters.
  EXPECT_EQ(UtilQuoted("\"" + std::string(600, 'q') + "\"").size(), 511u);
  EXPECT_EQ(UtilQuoted("\"open"), "");
}

TEST(UtilMath, SmallMath) {
  EXPECT_EQ(UtilAndNot(0xFF, 0x0F), 0xF0u);
  EXPECT_EQ(UtilGcd(12, -18), 6u);
  EXPECT_EQ(UtilGcd(0, 0), 0u);
  // The magnitude of INT32_MIN is 2^31, which fits the unsigned result but not a signed one.
  EXPECT_EQ(UtilGcd(INT32_MIN, 0), 0x80000000u);
  // Powers of two map to themselves and 0 maps to 1. Above 0x80000000 the next power would be
  // 2^32, which does not fit, so the answer is 0.
  const uint32_t pow2[][2] = {{0, 1}, {1, 1}, {3, 4}, {64, 64}, {65, 128}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
  for (auto& p : pow2) EXPECT_EQ(UtilNextPowerOfTwo(p[0]), p[1]) << p[0];
  // Each row is x, y and the angle, with 512 steps to the full turn: a quarter is 128 and a
  // diagonal 64. The zero vector gets 384, the same as straight towards negative y.
  const int32_t angles[][3] = {{0, 1, 128}, {0, -1, 384}, {0, 0, 384}, {1, 0, 0},
                               {1, 1, 64},  {1, -1, 448}, {-1, 0, 256}, {-1, 1, 192}, {-1, -1, 320}};
  for (auto& a : angles) EXPECT_EQ(UtilAngle512(a[0], a[1]), a[2]) << a[0] << "," << a[1];
}

}  // namespace

namespace {

TEST(UtilQuotedFields, SeparatorsInsideQuotesAndBracketsDoNotCount) {
  const char* text = "a,\"b,c\",f(x,y),[1,(2]),z";
  // Four separators mean five fields. The two bracket strings are matched by position: "(" closes
  // with ")" and "[" with "]".
  EXPECT_EQ(UtilQuotedSeparatorCount(text, ',', "([", ")]"), 4);
  char field[32];
  const std::pair<int, const char*> fields[] = {{0, "a"}, {1, "\"b,c\""}, {2, "f(x,y)"}, {3, "[1,(2])"}, {4, "z"}};
  for (auto& [n, want] : fields) {
    // Quotes and brackets remain part of the field and count in the returned size.
    EXPECT_EQ(UtilQuotedFieldGet(field, sizeof field, text, n, ',', "([", ")]"), int(std::strlen(want)) + 1);
    EXPECT_STREQ(field, want) << n;
  }
  std::strcpy(field, "untouched");
  EXPECT_EQ(UtilQuotedFieldGet(field, sizeof field, text, 5, ',', "([", ")]"), 0);
  EXPECT_STREQ(field, "untouched");
  EXPECT_EQ(UtilQuotedFieldGet(field, 3, "abcdef", 0, ',', "", ""), 3) << "cut to the destination";
  // The result is the index just past the bracket that closes the first one: that bracket is at 7,
  // so 8. The ")" at 5 merely closes the inner pair.
  EXPECT_EQ(UtilBalancedEnd("x(a(b)c)d", "(", ")"), 8);
  EXPECT_EQ(UtilBalancedEnd("x(a(b)", "(", ")"), -1);
  EXPECT_EQ(UtilBalancedEnd("none", "(", ")"), -1);
}

}  // namespace

namespace {

// Pages of the mapping at block that hold memory of their own (its Rss; a
// page only read maps the shared zero page, which is not counted).
int ResidentPages(void* block, size_t) {
  char start[32];
  // A mapping's header line in smaps begins with its start address and a dash, so the block must
  // be the very start of a mapping to be found.
  std::snprintf(start, sizeof start, "%lx-", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(block)));
  std::ifstream smaps("/proc/self/smaps");
  bool in = false;
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind(start, 0) == 0) in = true;
    // Rss is given in kB, so dividing by 4 gives pages of 4096 bytes. The first Rss line after the
    // header belongs to this mapping.
    if (in && line.rfind("Rss:", 0) == 0) return std::atoi(line.c_str() + 4) / 4;
  }
  return -1;
}

TEST(UtilZeroSparse, ZeroesEveryByteAndLeavesUnusedPagesUnbacked) {
  constexpr size_t kPages = 64;
  // Between two inaccessible pages, so that the block is a mapping of its own.
  void* whole = mmap(nullptr, (kPages + 2) * 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(whole, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(whole) + 4096;
  void* block = bytes;
  ASSERT_EQ(mprotect(block, kPages * 4096, PROT_READ | PROT_WRITE), 0);
  // Dirty bytes at a page's first and last byte and inside a run that
  // starts mid-page and crosses a page boundary.
  bytes[3 * 4096] = 1;
  bytes[10 * 4096 - 1] = 2;
  std::memset(bytes + 20 * 4096 + 4000, 3, 200);
  // The four pages are 3, 9, 20 and 21: the 200-byte run puts 96 bytes on page 20 and 104 on page
  // 21.
  ASSERT_EQ(ResidentPages(block, kPages), 4);
  // Pages never written are told apart without being touched; a page only
  // read is no longer known to be unwritten.
  EXPECT_TRUE(UtilUntouched(bytes + 30 * 4096 + 7, 20 * 4096));
  // This range covers five bytes on each side of a page boundary, and page 3 behind it has been
  // written.
  EXPECT_FALSE(UtilUntouched(bytes + 3 * 4096 - 5, 10));
  EXPECT_FALSE(UtilUntouched(bytes, kPages * 4096));
  // The volatile read keeps the compiler from dropping the access, which is needed to map page 40.
  EXPECT_EQ(*static_cast<volatile unsigned char*>(bytes + 40 * 4096), 0);
  EXPECT_FALSE(UtilUntouched(bytes + 30 * 4096, 20 * 4096));
  // Pages 41 to 49 lie just behind the page that was read, so they still count as untouched.
  EXPECT_TRUE(UtilUntouched(bytes + 41 * 4096, 9 * 4096));

  // An unaligned start and length (the first and last bytes are 0 anyway).
  UtilZeroSparse(bytes + 1, kPages * 4096 - 2);
  // This loop reads all pages, including those without memory of their own. The Rss check after it
  // still holds because reads map the shared zero page.
  for (size_t i = 0; i < kPages * 4096; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(ResidentPages(block, kPages), 4) << "pages that were all zero stay unbacked";
  munmap(whole, (kPages + 2) * 4096);
}

}  // namespace
