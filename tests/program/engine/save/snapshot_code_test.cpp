// The word run-length code of the previous snapshot.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/save/snapshot_code.h"

namespace {

// Snapshot words are little-endian, so the input is stored that way whatever the host's byte
// order.
std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) host::StoreLe32(bytes.data() + 4 * i, words[i]);
  return bytes;
}

// The length is passed apart from in.size() so that a test can end inside a word. The returned
// code length cuts the output to size, and a return of 0 leaves it empty.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& in, uint32_t length) {
  std::vector<uint8_t> out(in.size() * 2 + 16);
  out.resize(AdvWordRunCompress(in.data(), length, out.data(), uint32_t(out.size())));
  return out;
}

// An item is a word, followed by a count of further copies when its bit in the group's flag byte
// is set. Counts 255 and 43 stand for 256 and 44 words, together 300, and flag byte 0x03 marks
// both items.
TEST(WordRunCode, ThreeHundredEqualWordsAreALiteralWith255AndOneWith43) {
  std::vector<uint8_t> in = Words(std::vector<uint32_t>(300, 0xCAFEF00D));
  std::vector<uint8_t> code = Compress(in, 1200);
  std::vector<uint8_t> expected = {0x03, 0x0D, 0xF0, 0xFE, 0xCA, 255, 0x0D, 0xF0, 0xFE, 0xCA, 43};
  EXPECT_EQ(code, expected);
  std::vector<uint8_t> back(1200);
  EXPECT_EQ(AdvWordRunExpand(code.data(), uint32_t(code.size()), back.data(), 1200), 1200u);
  EXPECT_EQ(back, in);
}

TEST(WordRunCode, ANinthItemStartsAGroupAndARunAtTheEndHasItsCount) {
  // 9 different words, then the ninth twice more.
  std::vector<uint32_t> w = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9};
  std::vector<uint8_t> code = Compress(Words(w), 44);
  // Eight items fill the first group with 1 + 32 bytes, so byte 33 is the second flag byte. The
  // ninth word and its count of 2 further copies end the code at 39 bytes.
  ASSERT_EQ(code.size(), 1u + 8 * 4 + 1 + 4 + 1);
  EXPECT_EQ(code[0], 0);
  EXPECT_EQ(code[33], 0x01) << "the second group's first item has a count";
  EXPECT_EQ(code.back(), 2);
}

TEST(WordRunCode, ALengthOfNoWholeWordsIsPaddedFromTheInput) {
  std::vector<uint8_t> in = Words({0x11111111, 0x22222222, 0x33333333});
  // Length 10 rounds up to 12, so bytes 10 and 11 are read too and the input must reach the next
  // word boundary.
  std::vector<uint8_t> code = Compress(in, 10);  // the third word comes whole
  EXPECT_EQ(code.size(), 1u + 12);
  std::vector<uint8_t> back(12);
  EXPECT_EQ(AdvWordRunExpand(code.data(), uint32_t(code.size()), back.data(), 12), 12u);
  EXPECT_EQ(back, in);
}

TEST(WordRunCode, RandomSnapshotsComeBackWhole) {
  std::mt19937 rng(30);
  for (int round = 0; round < 40; ++round) {
    const uint32_t words = 1 + rng() % 5000;
    std::vector<uint32_t> w(words);
    // Repeating the previous word about two times in three gives runs of mixed length; the fixed
    // seed makes a failing round repeatable.
    for (uint32_t i = 0; i < words; ++i) w[i] = rng() % 3 == 0 ? uint32_t(rng() % 4) : (i ? w[i - 1] : 0);
    std::vector<uint8_t> in = Words(w);
    std::vector<uint8_t> code = Compress(in, words * 4);
    std::vector<uint8_t> back(in.size());
    ASSERT_EQ(AdvWordRunExpand(code.data(), uint32_t(code.size()), back.data(), uint32_t(back.size())), in.size());
    ASSERT_EQ(back, in) << "round " << round;
  }
}

TEST(WordRunCode, NeitherDirectionWritesPastItsOutput) {
  std::vector<uint8_t> in = Words({1, 2, 3, 4});
  std::vector<uint8_t> out(8, 0xEE);
  EXPECT_EQ(AdvWordRunCompress(in.data(), 16, out.data(), 8), 0u) << "a code that does not fit is none";
  // A count that runs past the output stops at its end.
  std::vector<uint8_t> code = {0x01, 7, 0, 0, 0, 255};
  // The count asks for 256 words, but the capacity is 40 bytes; byte 40 lies just behind it and
  // must keep its filler.
  std::vector<uint8_t> small(4 * 10 + 4, 0xEE);
  EXPECT_EQ(AdvWordRunExpand(code.data(), uint32_t(code.size()), small.data(), 40), 40u);
  EXPECT_EQ(small[40], 0xEE);
}

TEST(WordRunCode, ThePreviousSnapshotIsKeptAndExpandedToItsExactLength) {
  std::vector<uint8_t> b1(kSaveBufferBytes), b2(kSaveBufferBytes);
  SaveState s{};
  s.buffer1 = b1.data();
  s.buffer2 = b2.data();
  // Steps of 64 bytes give runs of 16 equal words. The odd length 4001 shows that the exact byte
  // length is kept although the code works in whole words.
  for (uint32_t i = 0; i < 4001; ++i) b1[i] = uint8_t(i / 64);
  s.position = 4001;
  AdvSnapshotCompress(&s);
  EXPECT_EQ(s.previousLength, 4001u);
  EXPECT_GT(s.previousCompressedLength, 0u);
  const std::vector<uint8_t> taken(b1.begin(), b1.begin() + 4001);
  // Wiping the buffer proves that the bytes compared below were written by the expansion, and
  // position 77 that it rewinds.
  std::fill(b1.begin(), b1.begin() + 8000, 0);
  s.position = 77;
  AdvSnapshotExpand(&s);
  EXPECT_EQ(s.position, 0u);
  EXPECT_EQ(s.lengthMark, 4001u);
  EXPECT_TRUE(std::equal(taken.begin(), taken.end(), b1.begin()));
}

}  // namespace
