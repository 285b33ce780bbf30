/*
 * Loads a script image and its four tables from a temporary folder and checks what arrives in the
 * context, or which message is traced. Script source is built into the folder, or bytes are
 * written there by hand; the platform double serves the folder, and AdvScriptLoad fills the cursor
 * and the data tables that AdvLabelGet then reads. The files have to be in place and served before
 * the load. One group of tests compares loaded images with the builder's, one damages a single
 * file at a time, and the rest cover sizes and label lookups at their limits.
 */
#include <cstring>
#include <fstream>

#include "program/engine/state/data_format.h"
#include "tests/support/engine_fixture.h"
#include "host/file.h"
#include "program/kuvapi/kuv_api.h"
#include "program/engine/state/script_load.h"

namespace {

// The source puts something into each table. The entry label comes after one instruction, so an
// entry that wrongly fell back to the start of the code would be noticed.
const char* kSource = R"(
.stamp 0xCAFE0001
.entry @start
.mem 7, -1, 0x30
.file zeta
.file alpha
@first:
  nop
@start:
  text none, none, "line one", 0
  text none, none, "二行目", 0
  jmp @first
)";

// The header is cut off because its first byte tells whether the payload is scrambled, so stored
// and loaded tables may differ there. A table shorter than the header would make substr throw.
std::string Payload(const std::string& table) { return table.substr(kDataHeaderSize); }

// The size is given because the images contain zero bytes.
std::string ImageBytes(const uint8_t* p, uint32_t size) { return std::string(reinterpret_cast<const char*>(p), size); }

// The parameter says whether the builder scrambles the tables.
class LoadBoth : public ::testing::TestWithParam<bool> {};

TEST_P(LoadBoth, BuilderImageLoadsWithTablesAsBuilt) {
  const bool scramble = GetParam();
  LoadedScript s(kSource, scramble);
  // A second build of the same source without scrambling gives the reference for both parameter
  // values.
  scriptbuild::Image plain;
  std::string error;
  ASSERT_TRUE(scriptbuild::Build(kSource, &plain, &error)) << error;

  // The stored tables are scrambled or not; the loaded ones are always plain.
  EXPECT_EQ(s.image.text[0] == '$', scramble);
  // A difference is expected only when scrambling is on; without this check the scrambled case
  // could pass with plain tables.
  EXPECT_EQ(Payload(s.image.text) != Payload(plain.text), scramble);

  const ScriptCursor& c = s.ctx->cursor;
  EXPECT_EQ(ImageBytes(c.image, c.size), plain.script);
  EXPECT_EQ(c.codeBase, 12u);
  // The entry label lies behind one 4-byte nop, at code offset 4, so the entry is at 12 + 4 = 16
  // in the image.
  EXPECT_EQ(c.entryPc, 12u + plain.labelOffsets.at("start"));
  EXPECT_EQ(c.pc, c.entryPc);
  const DataFileSet& d = s.ctx->data;
  EXPECT_EQ(Payload(ImageBytes(d.file, d.fileSize)), Payload(plain.file));
  EXPECT_EQ(Payload(ImageBytes(d.text, d.textSize)), Payload(plain.text));
  EXPECT_EQ(Payload(ImageBytes(d.mem, d.memSize)), Payload(plain.mem));
  EXPECT_EQ(Payload(ImageBytes(d.point, d.pointSize)), Payload(plain.point));
  EXPECT_TRUE(s.kuv.TraceTexts(0).empty());
}

INSTANTIATE_TEST_SUITE_P(PlainAndScrambled, LoadBoth, ::testing::Bool());

// The byte layouts, written by hand rather than by the builder.
TEST(ScriptLoad, HandWrittenBytesFollowTheFormats) {
  FakeKuv kuv;
  TempFolder folder;
  auto write = [&](const char* name, std::string bytes) {
    // Binary mode and an explicit size keep zero and newline bytes as they are. The stream is a
    // temporary, so the file is closed before anything reads it.
    std::ofstream(folder.path() + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  };
  std::string header16(16, '\0');
  // "Qx20", stamp, entry 16, two code words.
  write("Script.src", std::string("Qx20\x01\x02\x03\x04\x10\0\0\0\x16\0\x01\0\x15\0\x01\0", 20));
  write("File.dat", header16);
  // Text.dat: unit word 9, "hi".
  write("Text.dat", header16 + std::string("\x09\0\0\0hi\0", 7));
  // Mem.dat scrambled: the payload words 0x11223344, 0, 0xFFFFFFFF under the
  // project's key and rotation, plus a 2-byte tail that stays as it is.
  std::string mem = "$" + std::string(11, 'x') + std::string("\x03\0\0\0", 4);
  mem += std::string("\x0d\xa0\x3f\x7a\x97\x93\x1d\x6b\x34\x6c\xe2\x94\xAB\xCD", 14);
  write("Mem.dat", mem);
  // Point.dat: label 2 then label 1 (read from the end).
  write("Point.dat", header16 + std::string("\x08\0\0\0\x04\0\0\0", 8));
  kuv.ServeFilesFrom(folder.path());
  GameStatePtr gs = NewGameState();
  ASSERT_EQ(AdvScriptLoad(&gs->ctx), 1);

  // The pc comes straight from the entry field, 16, and is not moved by the 12-byte header. The
  // size is that header plus two code words, 20.
  EXPECT_EQ(gs->ctx.cursor.pc, 16u);
  EXPECT_EQ(gs->ctx.cursor.size, 20u);
  const uint8_t* m = gs->ctx.data.mem + 16;
  EXPECT_EQ(host::LoadLe32(m), 0x11223344u);
  EXPECT_EQ(host::LoadLe32(m + 4), 0u);
  EXPECT_EQ(host::LoadLe32(m + 8), 0xFFFFFFFFu);
  EXPECT_EQ(m[12], 0xAB);
  EXPECT_EQ(m[13], 0xCD);
  // The characters start at byte 20: a 16-byte header and the 4-byte unit word come first.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(gs->ctx.data.text) + 20), "hi");
  uint32_t offset = 99;
  // Label n is the nth word from the end. The table has 24 bytes, so label 1 is at byte 20 with
  // offset 4 and label 2 at byte 16 with offset 8. Offset 8 is the very end of the code, 12 + 8 =
  // 20, and is still accepted.
  ASSERT_TRUE(AdvLabelGet(&gs->ctx, 1, &offset));
  EXPECT_EQ(offset, 4u);
  ASSERT_TRUE(AdvLabelGet(&gs->ctx, 2, &offset));
  EXPECT_EQ(offset, 8u);
}

// Eleven bytes are two whole words and a tail of three, and only whole words are scrambled.
TEST(Scramble, IsInverseAndLeavesTheTail) {
  uint8_t buf[11];
  for (int i = 0; i < 11; ++i) buf[i] = uint8_t(i * 37 + 1);
  uint8_t orig[11];
  std::memcpy(orig, buf, sizeof buf);
  AdvDataScramble(buf, sizeof buf);
  // Without this check a pair of functions that do nothing would pass as inverse to each other.
  EXPECT_NE(std::memcmp(buf, orig, 8), 0);
  EXPECT_EQ(std::memcmp(buf + 8, orig + 8, 3), 0);
  AdvDataUnscramble(buf, sizeof buf);
  EXPECT_EQ(std::memcmp(buf, orig, sizeof buf), 0);
  // With fewer than four bytes there is no whole word to work on.
  uint8_t three[3] = {1, 2, 3};
  AdvDataUnscramble(three, 3);
  EXPECT_EQ(three[0], 1);
}

// KuvFileCreate that reports one byte more than the file holds, as a .pac
// entry whose window passes the end of a cut archive.
KuvFile LongWindowCreate(const char* name, FileWindow* out) {
  // A plain function pointer carries no state, so the double is found through Current(). Opening
  // goes through KuvFileCreateEx, which the test leaves in place, and so does not call this
  // function again.
  KuvFile h = FakeKuv::Current()->table.KuvFileCreateEx(name, host::kGenericRead, host::kFileShareRead,
                                                         host::kOpenExisting, 0, out);
  // Only the script's window grows, so the failure cannot come from one of the tables.
  if (h != KUV_INVALID_FILE && std::strcmp(name, "Script.src") == 0) out->size += 1;
  return h;
}

// One way to break a loadable folder: a single file is replaced or removed, and the load must
// answer with the given message.
struct LoadFailure {
  const char* what;
  const char* file;     // file replaced or removed
  std::string bytes;    // its new content; "-" removes it
  const char* message;  // trace on window 0
};

// GoogleTest finds this by its name and prints the description instead of the bytes of the struct.
void PrintTo(const LoadFailure& f, std::ostream* os) { *os << f.what; }

class LoadFails : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(LoadFails, WithItsMessage) {
  const LoadFailure& f = GetParam();
  FakeKuv kuv;
  TempFolder folder;
  // A complete and loadable set is written first, so the one file changed below is the only reason
  // to fail.
  BuildInto(folder.path(), kSource);
  std::string path = folder.path() + "/" + f.file;
  if (f.bytes == "-")
    std::filesystem::remove(path);
  else
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(f.bytes.data(), std::streamsize(f.bytes.size()));
  kuv.ServeFilesFrom(folder.path());
  GameStatePtr gs = NewGameState();
  EXPECT_EQ(AdvScriptLoad(&gs->ctx), 0);
  // Comparing the whole list also shows that one failure leaves one message and not a series.
  EXPECT_EQ(kuv.TraceTexts(0), std::vector<std::string>{f.message});
}

// The script header takes 12 bytes and the entry must lie between 12 and the file size: 17 in a
// file of 16 bytes and 4 are both refused. The bad magic comes with a valid entry of 12, so that
// only the magic is wrong. Contents with zero bytes need the explicit length, since a plain
// literal ends at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFails,
    ::testing::Values(LoadFailure{"no script", "Script.src", "-", "script load error"},
                      LoadFailure{"bad magic", "Script.src", std::string("Qx21\0\0\0\0\x0c\0\0\0", 12), "script load error"},
                      LoadFailure{"no header", "Script.src", "Qx20\0\0", "script load error"},
                      LoadFailure{"entry past end", "Script.src", std::string("Qx20\0\0\0\0\x11\0\0\0\0\0\0\0", 16),
                                  "script load error"},
                      LoadFailure{"entry in header", "Script.src", std::string("Qx20\0\0\0\0\x04\0\0\0", 12),
                                  "script load error"},
                      LoadFailure{"no File.dat", "File.dat", "-", "filelist load error"},
                      LoadFailure{"no Text.dat", "Text.dat", "-", "textlist load error"},
                      LoadFailure{"no Mem.dat", "Mem.dat", "-", "tablelist load error"},
                      LoadFailure{"no Point.dat", "Point.dat", "-", "pointlist load error"},
                      LoadFailure{"short header", "Text.dat", std::string(15, '\0'), "textlist load error"}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "no File.dat"
      // becomes "no_File_dat". They must also stay distinct after the change.
      std::string n = info.param.what;
      for (char& c : n)
        if (!isalnum(uint8_t(c))) c = '_';
      return n;
    });

TEST(ScriptLoad, ShortReadOfScriptFails) {
  FakeKuv kuv;
  TempFolder folder;
  BuildInto(folder.path(), kSource);
  kuv.ServeFilesFrom(folder.path());
  kuv.table.KuvFileCreate = &LongWindowCreate;
  GameStatePtr gs = NewGameState();
  EXPECT_EQ(AdvScriptLoad(&gs->ctx), 0);
  EXPECT_EQ(kuv.TraceTexts(0), std::vector<std::string>{"script load error"});
  // A failed read must not leave a partly filled image in the cursor.
  EXPECT_EQ(gs->ctx.cursor.image, nullptr);
}

// A file of nothing but the header has its entry at 12, equal to its size; this is the highest
// entry that is accepted.
TEST(ScriptLoad, ScriptWhoseEntryIsItsEndLoads) {
  LoadedScript s(".entry 12\n");
  EXPECT_EQ(s.ctx->cursor.size, 12u);
  EXPECT_EQ(s.ctx->cursor.pc, 12u);
}

TEST(ScriptLoad, SixteenByteTablesLoadEmpty) {
  LoadedScript s("nop\n");
  const DataFileSet& d = s.ctx->data;
  EXPECT_EQ(d.fileSize, 16u);
  EXPECT_EQ(d.textSize, 16u);
  EXPECT_EQ(d.memSize, 16u);
  EXPECT_EQ(d.pointSize, 16u);
  uint32_t offset = 7;
  EXPECT_FALSE(AdvLabelGet(s.ctx, 1, &offset));
  // A refused lookup leaves the caller's value as it was.
  EXPECT_EQ(offset, 7u);
}

// The labels get offsets 4 and 12, as each nop takes 4 bytes. The highest label number, 5, sets
// the table's length, so numbers without a label of their own take up a word too.
TEST(Labels, ResolveFromTheEndAndRefuseOutsiders) {
  LoadedScript s(R"(
  nop
@a:
  nop
  nop
@far=5:
  end
.point 3, 0x7FFFFFF0
)");
  uint32_t offset = 99;
  // Label 0 is offset 0, so a jump to it lands on byte 12 of the image.
  ASSERT_TRUE(AdvLabelGet(s.ctx, 0, &offset));
  EXPECT_EQ(s.ctx->cursor.codeBase + offset, 12u);
  ASSERT_TRUE(AdvLabelGet(s.ctx, 1, &offset));
  EXPECT_EQ(offset, 4u);
  ASSERT_TRUE(AdvLabelGet(s.ctx, 5, &offset));
  EXPECT_EQ(offset, 12u);
  // Five words follow the header, 36 bytes in all, and label 5 is the first of them, at 36 - 20 =
  // 16.
  EXPECT_EQ(s.ctx->data.pointSize, 16u + 5 * 4);
  offset = 99;
  EXPECT_FALSE(AdvLabelGet(s.ctx, 3, &offset));   // target beyond the image
  EXPECT_FALSE(AdvLabelGet(s.ctx, 6, &offset));   // beyond the table
  EXPECT_FALSE(AdvLabelGet(s.ctx, -1, &offset));
  // Times four, this number wraps to 0 in 32 bits, so a range check on the wrapped product would
  // let it through.
  EXPECT_FALSE(AdvLabelGet(s.ctx, 0x40000000, &offset));
  EXPECT_EQ(offset, 99u);
}

}  // namespace
