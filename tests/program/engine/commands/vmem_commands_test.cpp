// Vmem blocks run by builder-made scripts: bounds of the accessors, byte
// order, block kinds, string blocks and the file commands.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "program/engine/vmem/vmem_blocks.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// The block table reached through AdvVmemBlocks is shared by the whole process, so it is emptied
// before the script runs and again afterwards; a block 7 left by one test would otherwise still
// exist in the next.
struct VmemTask : MainTask {
  explicit VmemTask(const std::vector<std::string>& lines) : MainTask(Lines(lines)) { AdvVmemBlocks().FreeAll(); }
  ~VmemTask() { AdvVmemBlocks().FreeAll(); }
};

// Either of the two codes in the traces of channel 0 is enough, so a true result does not tell
// which one was reported.
bool HasInternalError(const FakeKuv& kuv) {
  for (const std::string& t : kuv.TraceTexts(0))
    if (t.find("0x00120094") != std::string::npos || t.find("0x00120095") != std::string::npos) return true;
  return false;
}

// An access passes only if offset plus width stays within the size. With 4 bytes, a 16-bit write
// at 3 would need bytes 3 and 4 and is refused whole, so byte 3 is still 0; the same write at 2
// fits and puts 0x34 at 2 and 0x12 at 3.
TEST(VmemCommands, AccessesStayInsideTheBlockAndBytesAreLittleEndian) {
  VmemTask t({
      "vmem_create 7, 4, 0 -> W1",
      "vmem_set16 7, 3, 0x1234",
      "vmem_get8 7, 3 -> W2",
      "vmem_set16 7, 2, 0x1234",
      "vmem_get8 7, 2 -> W3",
      "vmem_get8 7, 3 -> W4",
      "vmem_get8 7, -1 -> W5",
      "vmem_set32 7, 0, 0x89ABCDEF",
      "vmem_get32 7, 0 -> W6",
      "vmem_get16 7, 2 -> W7",
      "vmem_get32 7, 1 -> W8",
      "vmem_set8 7, 4, 5",
      "vmem_get_size 7 -> W9",
      "vmem_get8 8, 0 -> W10",
  });
  // Registers that must end as 0 start as 99, so a command that leaves its result register alone
  // is noticed.
  t.W(2) = t.W(5) = t.W(8) = t.W(10) = 99;
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.W(2), 0) << "a 16-bit write at 3 of 4 bytes is refused";
  EXPECT_EQ(t.W(3), 0x34);
  EXPECT_EQ(t.W(4), 0x12);
  EXPECT_EQ(t.W(5), 0);
  EXPECT_EQ(uint32_t(t.W(6)), 0x89ABCDEFu);
  // The block holds EF CD AB 89, so offset 2 gives AB 89, read as 0x89AB; sign extension would
  // make it negative.
  EXPECT_EQ(t.W(7), 0x89AB) << "16-bit reads are unsigned";
  EXPECT_EQ(t.W(8), 0);
  // The refused vmem_set8 at offset 4 ran before this query, so an access past the end does not
  // grow the block.
  EXPECT_EQ(t.W(9), 4);
  EXPECT_EQ(t.W(10), 0) << "a missing block reads 0";
}

// Kind 1 keeps texts under keys: the 100 asked for is not reported as its size, and byte accesses
// give 0. Kind 2 reports its 16 bytes, yet counts as not valid, answers kind -1 and takes no text.
TEST(VmemCommands, KindsDecideWhatABlockHolds) {
  VmemTask t({
      "vmem_create 7, 100, 1",
      "vmem_get_size 7 -> W1",
      "vmem_set8 7, 0, 5",
      "vmem_get8 7, 0 -> W2",
      "vmem_set_str 7, 5, \"abc\" -> W3",
      "vmem_get_str 7, 5, $s1 -> W4",
      "vmem_get_str 7, 6, $s2 -> W5",
      "vmem_get_str 7, 5, W0 -> W6",
      "vmem_get_kind_ex 7 -> W7",
      "vmem_create 9, 16, 2",
      "vmem_is_valid 9 -> W8",
      "vmem_get_kind_ex 9 -> W9",
      "vmem_get_size 9 -> W10",
      "vmem_set_str 9, 5, \"x\" -> W11",
      "vmem_free 12 -> W12",
      "vmem_free 9 -> W13",
      "vmem_get_size 9 -> W14",
  });
  // The old text shows that reading key 6, which was never set, overwrites the destination instead
  // of skipping it.
  std::strcpy(t.ctx->vars.stringVariables[2], "old");
  t.W(6) = 99;
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(t.W(2), 0);
  EXPECT_EQ(t.W(3), 1);
  EXPECT_EQ(t.W(4), 1);
  EXPECT_EQ(Slot(t, 1), "abc");
  EXPECT_EQ(t.W(5), 1) << "a key without text copies an empty text";
  EXPECT_EQ(Slot(t, 2), "");
  EXPECT_EQ(t.W(6), 0) << "the destination must be a string variable";
  EXPECT_EQ(t.W(7), 1);
  EXPECT_EQ(t.W(8), 0);
  EXPECT_EQ(t.W(9), -1);
  EXPECT_EQ(t.W(10), 16);
  EXPECT_EQ(t.W(11), 0);
  EXPECT_EQ(t.W(12), 0);
  EXPECT_EQ(t.W(13), 1);
  EXPECT_EQ(t.W(14), 0);
  // Refusals on blocks that exist, and freeing the unknown block 12, stay quiet.
  EXPECT_FALSE(HasInternalError(t.kuv));
}

// The answer 0 is the same as for an existing block of kind 2; only the trace tells the two cases
// apart.
TEST(VmemCommands, AskingAboutAnUnknownBlockIsAnInternalError) {
  VmemTask t({"vmem_is_valid 3 -> W1"});
  t.W(1) = 99;
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_TRUE(HasInternalError(t.kuv)) << ::testing::PrintToString(t.kuv.TraceTexts(0));
}

// The destination block and offset come first, then the source. Moving bytes 01 02 03 04 up by one
// inside block 1 must give 01 01 02 03 04, read back as 0x03020101; a plain forward byte loop
// would smear 01 over all of them. Four bytes at offset 1 of the 4-byte block 2 would end at 5, so
// that copy is refused.
TEST(VmemCommands, CopiesMayOverlapAndMustFitBothBlocks) {
  VmemTask t({
      "vmem_create 1, 8, 0",
      "vmem_create 2, 4, 0",
      "vmem_set32 1, 0, 0x04030201",
      "vmem_copy 1, 1, 1, 0, 4 -> W1",
      "vmem_get32 1, 0 -> W2",
      "vmem_copy 2, 1, 1, 0, 4 -> W3",
      "vmem_copy 2, 0, 1, 0, 4 -> W4",
      "vmem_get32 2, 0 -> W5",
  });
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(uint32_t(t.W(2)), 0x03020101u);
  EXPECT_EQ(t.W(3), 0);
  EXPECT_EQ(t.W(4), 1);
  EXPECT_EQ(uint32_t(t.W(5)), 0x03020101u);
}

// Block 1 is exactly as large as the 10-byte file and block 2 one byte too small, which pins the
// limit.
TEST(VmemCommands, FilesLoadOnlyIntoBlocksThatHoldThemAndSaveARange) {
  VmemTask t({
      "strcpy $s0, \"ten.bin\", -1",
      "strcpy $s1, \"out.bin\", -1",
      "strcpy $s2, \"none.bin\", -1",
      "vmem_create 1, 10, 0",
      "vmem_create 2, 9, 0",
      "vmem_file_load 1, $s0 -> W1",
      "vmem_file_load 2, $s0 -> W2",
      "vmem_file_load 1, $s2 -> W3",
      "vmem_file_exist $s0 -> W4",
      "vmem_file_exist $s2 -> W5",
      "vmem_create 3, 4, 0",
      "vmem_set32 3, 0, 0x44434241",
      "vmem_file_save 3, $s1, 2, 2 -> W6",
      "vmem_file_save 3, $s2, 3, 2 -> W7",
  });
  // The script writes the names in lower case, but the files are looked up and created in upper
  // case.
  std::ofstream(t.folder.path() + "/TEN.BIN", std::ios::binary) << "0123456789";
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(t.folder.path());
  t.Frame();
  // The directory belongs to the whole process, so it is put back before an expectation can leave
  // the test.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(t.W(1), 10);
  EXPECT_EQ(AdvVmemBlocks().Get(1, 9, 1), uint32_t('9'));
  EXPECT_EQ(t.W(2), 0);
  EXPECT_EQ(AdvVmemBlocks().Get(2, 0, 1), 0u) << "a file larger than the block leaves it unchanged";
  EXPECT_EQ(t.W(3), 0);
  EXPECT_TRUE(HasTrace(t.kuv, 0, "vmem_file_load error [NONE.BIN]"));
  EXPECT_EQ(t.W(4), 10);
  EXPECT_EQ(t.W(5), -1);
  EXPECT_EQ(t.W(6), 2);
  std::ifstream f(t.folder.path() + "/OUT.BIN", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  // Block 3 holds 41 42 43 44, so two bytes from offset 2 are "CD". Two bytes from offset 3 would
  // end at 5 of 4, and that save must not leave even an empty file.
  EXPECT_EQ(ss.str(), "CD");
  EXPECT_EQ(t.W(7), 0);
  EXPECT_FALSE(std::filesystem::exists(t.folder.path() + "/NONE.BIN"));
}

}  // namespace
