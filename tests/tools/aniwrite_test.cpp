// The .ani assembler's bytes: opcodes and operands, the label table below
// the last three words, the start address, raw bytes, and its refusals.
#include <gtest/gtest.h>

#include <string>

#include "tools/aniwrite/aniwrite_writer.h"

namespace {

std::string Le(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

}  // namespace

TEST(Aniwrite, CodeThenLabelsHighestFirstThenAnUnusedWordAndTheStart) {
  std::string bytes, error;
  ASSERT_TRUE(aniwrite::Build("nop\ntop: // the loop\n  move 100 -1 0 0x3E8\n  jump 1\nlabel 1 top\nlabel 0 0\nstart top\n",
                              &bytes, &error))
      << error;
  const std::string code = std::string("\xFB") + '\x00' + Le(100) + Le(0xFFFFFFFF) + Le(0) + Le(1000) + '\x0A' + Le(1);
  EXPECT_EQ(bytes, code + Le(1) + Le(0) + Le(0) + Le(1));
}

TEST(Aniwrite, RawBytesWithoutTailAndErrors) {
  std::string bytes, error;
  ASSERT_TRUE(aniwrite::Build("bytes 0xFF 7\nword 0x01020304\nnotail\n", &bytes, &error)) << error;
  EXPECT_EQ(bytes, std::string("\xFF\x07\x04\x03\x02\x01", 6));
  for (const char* bad : {"move 1 2 3\n", "fly 1\n", "jump 0\nlabel 0 nowhere\n", "bytes 256\n", "a:\na:\n"}) {
    EXPECT_FALSE(aniwrite::Build(bad, &bytes, &error)) << bad;
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}
