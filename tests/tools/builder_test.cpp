/*
 * Small script sources are assembled in memory and the script and its four data tables are
 * compared with expected words and bytes. Most tests pass through MustBuild, which runs
 * scriptbuild::Build and records a failure, and Code, which cuts the script into words for
 * comparison. The error cases call Build directly, since there a refusal is the expected result.
 * The last test leaves memory: it writes an image into a temporary folder and starts the qimwrite
 * program, so that tool must be in the folder host::ProgramFolder names.
 */
#include <sys/wait.h>

#include <fstream>
#include <vector>

#include "program/engine/vm/command_list.h"
#include "program/engine/state/data_format.h"
#include "tests/support/engine_fixture.h"
#include "program/engine/vm/operand.h"
#include "host/sjis.h"
#include "host/path.h"
#include "kuv/image/image.h"

namespace {

// The code words after the 12-byte header.
std::vector<uint32_t> Code(const scriptbuild::Image& image) {
  std::vector<uint32_t> words;
  // Starting past the header means a script of header size or less gives an empty list; one to
  // three bytes left at the end are dropped.
  for (size_t at = kScriptHeaderSize; at + 4 <= image.script.size(); at += 4) words.push_back(Le32(image.script, at));
  return words;
}

// EXPECT is used because gtest's ASSERT needs a function that returns void. The test therefore
// goes on after a failed build, with whatever the image holds.
scriptbuild::Image MustBuild(const std::string& source) {
  scriptbuild::Image image;
  std::string error;
  EXPECT_TRUE(scriptbuild::Build(source, &image, &error)) << error;
  return image;
}

// Expected operands come from the engine's own OperandWord, so these tests check that builder and
// engine agree on the encoding.
constexpr uint32_t W(uint32_t n) { return OperandWord(kOperandRegister, n); }

// Each expected list is the opcode word followed by one word per operand. Registers are not
// encoded alike everywhere: "pop W2" expects the operand word W(2), while "not W9", "neg W4" and
// the result of "call text -> W7" expect the bare register number.
TEST(Builder, EveryOpcodeEncodes) {
  struct Case {
    const char* line;
    std::vector<uint32_t> words;
  };
  // The high half shared by the instruction words in the table; the low half is the opcode.
  const uint32_t op = 0x00010000;
  const std::vector<Case> cases = {
      {"mov W1, 5", {op | 0x01, W(1), 5}},
      {"add U[W2], S[W3]", {op | 0x02, OperandWord(1, 2), OperandWord(2, 3)}},
      {"sub A[4], T[W5+6]", {op | 0x03, OperandWord(3, 4), OperandWord(5, 5, 6)}},
      {"imul M[W1+2], MI[W3+4]", {op | 0x04, OperandWord(6, 1, 2), OperandWord(7, 3, 4)}},
      {"idiv F[3], FB", {op | 0x05, OperandWord(8, 3), OperandWord(9, 0)}},
      {"and W0, -1", {op | 0x06, W(0), 0xFFFFFFFF}},
      {"or W0, 0x0FFFFFFF", {op | 0x07, W(0), 0x0FFFFFFF}},
      {"xor W0, W1", {op | 0x08, W(0), W(1)}},
      {"jmp @l", {op | 0x09, 1}},
      {"jz @l, 0", {op | 0x0A, 1, 0}},
      {"gosub @l", {op | 0x0B, 1}},
      {"eq W0, 1", {op | 0x0C, W(0), 1}},
      {"ne W0, 1", {op | 0x0D, W(0), 1}},
      {"le W0, 1", {op | 0x0E, W(0), 1}},
      {"ge W0, 1", {op | 0x0F, W(0), 1}},
      {"lt W0, 1", {op | 0x10, W(0), 1}},
      {"gt W0, 1", {op | 0x11, W(0), 1}},
      {"lor W0, 1", {op | 0x12, W(0), 1}},
      {"land W0, 1", {op | 0x13, W(0), 1}},
      {"not W9", {op | 0x14, 9}},
      {"end", {op | 0x15}},
      {"nop", {op | 0x16}},
      {"call text -> W7", {op | 0x17, 0x00020002, 7}},
      {"ret", {op | 0x18}},
      {"reset", {op | 0x19}},
      {"mod W0, 3", {op | 0x1A, W(0), 3}},
      {"shl W0, 33", {op | 0x1B, W(0), 33}},
      {"shr W0, 1", {op | 0x1C, W(0), 1}},
      {"neg W4", {op | 0x1D, 4}},
      {"pop W2", {op | 0x1E, W(2)}},
      {"push 7", {op | 0x1F, 7}},
      {"frame_enter 2", {op | 0x20, 2}},
      {"frame_leave 2", {op | 0x21, 2}},
      {"mov 3, 4", {op | 0x01, 3, 4}},  // an immediate destination is allowed
      {"call 0x00180000", {op | 0x17, 0x00180000, 0}},
      {".word 0x00020002, word(0x40000105), W3", {0x00020002, 0x40000105, W(3)}},
  };
  for (const Case& c : cases) {
    // The label in front lets the jump cases resolve. It is the first label and so gets number 1,
    // which is why "jmp @l" expects 1 and not a code offset.
    auto image = MustBuild(std::string("@l:\n") + c.line + "\n");
    EXPECT_EQ(Code(image), c.words) << c.line;
  }
}

// One source line expands to a push per argument and then the native call. The string variable
// takes extra steps: 0x01000000 shifted left by 4 is 0x10000000, and adding 2 gives 0x10000002,
// which is pushed from the scratch register.
TEST(Builder, NativeCommandsPushLastFirst) {
  auto image = MustBuild("text none, $s2, \"hi\", 5 -> W3\n");
  // Looked up and not written as a number, so the test does not depend on where the text lands in
  // its table.
  const uint32_t hi = image.textOffsets.at("hi");
  const uint32_t scratch = W(scriptbuild::kScratchRegister);
  // duration 5, the text, the string variable (formed in W254), then the voice last.
  const std::vector<uint32_t> expected = {
      CMD_push, 5, CMD_push, hi, CMD_mov, scratch, 0x01000000, CMD_shl, scratch, 4, CMD_add, scratch, 2,
      CMD_push, scratch, CMD_push, 0x0FFFFFFF, CMD_AdvCallNative, 0x00020002, 3};
  EXPECT_EQ(Code(image), expected);
}

// Label numbers run on from an explicit one: @a takes 1, @b=4 sets 4 and @c follows with 5. The
// file "bg" has no .file line and still gets a record, because an operand names it.
TEST(Builder, TablesAndHeaders) {
  auto image = MustBuild(R"(
.stamp 0xABCD
.file zz
.file "Aa"
.mem 1, -2
@a:
  sp_set file(bg), 3, 0, 0
@b=4:
  create_message @a
  text none, none, "x", 0
  text none, none, "日本", 0
  text none, none, "x", 0
@c:
.entry @b
)");
  EXPECT_EQ(image.script.substr(0, 4), "Qx20");
  EXPECT_EQ(Le32(image.script, 4), 0xABCDu);
  // Label offsets count from the end of the 12-byte header, so the start address adds 12 back.
  EXPECT_EQ(Le32(image.script, 8), 12u + image.labelOffsets.at("b"));
  // File.dat: sorted upper-case records; operands name them by place.
  EXPECT_EQ(Le32(image.file, 12), 3u);
  // Records are 32 bytes, padded with zeros, after a 16-byte table header: they start at 16, 48
  // and 80.
  EXPECT_EQ(image.file.substr(16, 32), std::string("AA") + std::string(30, '\0'));
  EXPECT_EQ(image.file.substr(48, 2), "BG");
  EXPECT_EQ(image.file.substr(80, 2), "ZZ");
  EXPECT_EQ(image.fileRecords.at("BG"), 1u);
  // Text.dat: a unit word and the Shift-JIS text, once per distinct text.
  EXPECT_EQ(Le32(image.text, 12), 2u);
  EXPECT_EQ(image.textOffsets.at("x"), 16u);
  // The explicit length 10 keeps the embedded zeros. The first text takes six bytes (unit word 0,
  // "x", a zero), so the second begins at offset 22 with unit word 1.
  EXPECT_EQ(image.text.substr(16), std::string("\0\0\0\0x\0\x01\0\0\0", 10) + SJ("日本") + '\0');
  // Mem.dat words; Point.dat: label n at size - 4n, numbers 1, 4, 5.
  EXPECT_EQ(Le32(image.mem, 12), 2u);
  // Values start at 16, so the second is at 20; -2 is stored in two's complement.
  EXPECT_EQ(Le32(image.mem, 20), 0xFFFFFFFEu);
  EXPECT_EQ(image.labelNumbers.at("c"), 5u);
  EXPECT_EQ(Le32(image.point, 12), 5u);
  const size_t size = image.point.size();
  // Five slots of four bytes follow the header, up to the highest label number. Label 5 is at 16,
  // label 4 at 20 and label 1 at 32.
  EXPECT_EQ(size, 16u + 20);
  EXPECT_EQ(Le32(image.point, size - 4 * 1), image.labelOffsets.at("a"));
  EXPECT_EQ(Le32(image.point, size - 4 * 4), image.labelOffsets.at("b"));
  EXPECT_EQ(Le32(image.point, size - 4 * 5), image.labelOffsets.at("c"));
  // Number 2 was never given to a label, and its slot holds 0.
  EXPECT_EQ(Le32(image.point, size - 4 * 2), 0u);
}

// The count is replaced without touching the contents: the table says 999 but holds one text. The
// text ends in 0x81, a Shift-JIS lead byte with no trail byte, and must come through unchanged.
TEST(Builder, RawOverridesForDamagedImages) {
  auto image = MustBuild(".count Text.dat 999\n.point 2, 0xFFFFFFFF\n.text \"a\\x81\"\n");
  EXPECT_EQ(Le32(image.text, 12), 999u);
  EXPECT_EQ(image.text.substr(20), std::string("a\x81\0", 3));
  // Setting point 2 makes a table of two slots, 24 bytes in all: label 2 at 16 and the unset label
  // 1 at 20.
  EXPECT_EQ(Le32(image.point, 16), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(image.point, 20), 0u);
}

TEST(Builder, ScrambledTablesUnscrambleToThePlainOnes) {
  // The source puts an entry in each of the four tables. With an empty body the check that
  // scrambling changed it would fail.
  const char* source = ".mem 1, 2, 3\n.text \"abcde\"\n.file F\n@x:\n";
  auto plain = MustBuild(source);
  scriptbuild::Image scrambled;
  std::string error;
  ASSERT_TRUE(scriptbuild::Build(source, &scrambled, &error, {true})) << error;
  for (auto [p, s] : {std::pair{&plain.file, &scrambled.file}, std::pair{&plain.text, &scrambled.text},
                      std::pair{&plain.mem, &scrambled.mem}, std::pair{&plain.point, &scrambled.point}}) {
    // The first byte marks a scrambled table; the other 15 header bytes stay readable, and
    // scrambling starts at offset 16.
    EXPECT_EQ((*s)[0], '$');
    EXPECT_EQ(s->substr(1, 15), p->substr(1, 15));
    std::string body = s->substr(16);
    EXPECT_NE(body, p->substr(16));
    // Works in place on a copy of the body, without the header.
    AdvDataUnscramble(reinterpret_cast<uint8_t*>(body.data()), uint32_t(body.size()));
    EXPECT_EQ(body, p->substr(16));
  }
  EXPECT_EQ(scrambled.script, plain.script);
}

// Each source must be refused with a message that begins with "line "; rfind with position 0 tests
// just the start of the string.
TEST(Builder, Errors) {
  const char* bad[] = {
      "text 1, 2, 3",             // wrong argument count
      "frobnicate 1",             // unknown instruction
      "jmp @nowhere",             // unknown label
      "mov 0x10000000, 1",        // a constant destination
      "mov W0, Q[W1]",            // unknown operand
      "mov W0",                   // operand count
      "mov W0, T[W1+4096]",       // offset beyond 12 bits
      "@a:\n@a:",                 // label twice
      "@a=3:\n@b=3:",             // number twice
      ".file ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456",  // 33 bytes
      "text none, none, \"\xF0\x9F\x98\x80\", 0",  // no Shift-JIS form
      ".bogus",
  };
  for (const char* source : bad) {
    scriptbuild::Image image;
    std::string error;
    EXPECT_FALSE(scriptbuild::Build(source, &image, &error)) << source;
    EXPECT_EQ(error.rfind("line ", 0), 0u) << source << ": " << error;
  }
}

}  // namespace

namespace {

// A 1 x 1 PNG through the platform's encoder.
void WritePng(const std::string& path) {
  uint32_t pixel = 0xFF102030u;
  std::string bytes;
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_TRUE(kuv::PngEncode(kuv::PixelView{&pixel, 1, 1, 1}, true, &bytes));
  // The temporary stream closes at the end of this statement, so the file is complete before
  // qimwrite reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Tools, WritersRefuseWhatTheyDoNotDocument) {
  // The builder makes its folder but no missing parent on the way.
  TempFolder tmp;
  scriptbuild::Image image = MustBuild("end");
  std::string error;
  EXPECT_FALSE(scriptbuild::WriteImage(image, tmp.path() + "/typo/game", &error));
  EXPECT_NE(error.find("typo/game"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/typo"));
  EXPECT_TRUE(scriptbuild::WriteImage(image, tmp.path() + "/game", &error)) << error;
  EXPECT_TRUE(scriptbuild::WriteImage(image, tmp.path() + "/game", &error)) << "an existing folder is taken";

  // qimwrite takes only the four methods it lists.
  const std::string bin = host::ProgramFolder();
  WritePng(tmp.path() + "/in.png");
  for (const char* method : {"9", "-1", "x", "3"}) {
    const std::string command = bin + "/qimwrite --method " + method + " " + tmp.path() + "/in.png " + tmp.path() +
                                "/out.qim 2>/dev/null";
    // system returns a wait status, from which WEXITSTATUS takes the exit code. Method 3 must give
    // 0 and the others 2; a shell that cannot find the program gives 127, which fails both ways.
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), std::string(method) == "3" ? 0 : 2) << method;
  }
}

}  // namespace
