// The byte cursor: one layout reads and writes, fields are little-endian of
// their own width, and a field past the end flags the overrun and moves
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "host/bytes.h"

namespace {

// SampleLayout names the fields of Sample once, and the tests run it through cursors that write,
// read or append, so the order of its calls is the byte order of the record. The tests fix the
// exact bytes, then the state left by an overrun, then the same layout nested in another record,
// then skipped bytes and the plain load helpers.
enum class Kind : uint16_t { kA = 1, kB = 0x0203 };

struct Sample {
  int32_t number = 0;
  Kind kind = Kind::kA;
  uint8_t flag = 0;
  int16_t values[2] = {};
  char name[4] = {};
};

// A record takes 4 + 2 + 1 + 2 * 2 + 4 = 15 bytes: nothing is written for the padding the struct
// has in memory before values. Adding or moving a call here changes the byte literals and lengths
// below.
void SampleLayout(host::ByteCursor& c, Sample& s) {
  host::Field(c, s.number);
  host::Field(c, s.kind);
  host::Field(c, s.flag);
  host::Field(c, s.values);
  host::Field(c, s.name);
}

TEST(ByteCursor, OneLayoutWritesAndReadsTheSameBytes) {
  Sample s{-2, Kind::kB, 0x7F, {0x1234, -1}, {'a', 'b', 0, 'c'}};
  std::string bytes = host::RecordBytes(s, SampleLayout);
  // kB (0x0203) comes out as 03 02 and 0x1234 as 34 12. The literal is split because a and b are
  // hex digits and would otherwise extend the last escape; the length 15 keeps the zero byte
  // inside name.
  EXPECT_EQ(bytes, std::string("\xFE\xFF\xFF\xFF\x03\x02\x7F\x34\x12\xFF\xFF"
                               "ab\0c",
                               15));
  Sample back;
  ASSERT_TRUE(host::ReadRecord(bytes.data(), bytes.size(), back, SampleLayout));
  EXPECT_EQ(back.number, -2);
  EXPECT_EQ(back.kind, Kind::kB);
  EXPECT_EQ(back.values[1], -1);
  EXPECT_EQ(std::string(back.name, 4), std::string("ab\0c", 4));

  // The same layout into a fixed buffer.
  uint8_t fixed[15] = {};
  // The buffer has exactly the record's size, so a field that ends on the last byte must still be
  // accepted.
  host::ByteCursor w = host::ByteCursor::Writer(fixed, sizeof fixed);
  SampleLayout(w, s);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed), 15), bytes);
}

TEST(ByteCursor, AFieldPastTheEndFlagsTheOverrunAndLeavesTheRestAlone) {
  const std::string bytes("\x01\x00\x00\x00\x02\x00\x09", 7);  // the flag and beyond are missing
  Sample s;
  // Neither the default 0 nor the 0x09 that follows in the bytes, so both a reset and a read would
  // show.
  s.flag = 0x55;
  // Six bytes hold number (4) and kind (2) and nothing more. Fields read before the overrun keep
  // their new values even though the whole read reports failure.
  EXPECT_FALSE(host::ReadRecord(bytes.data(), 6, s, SampleLayout));
  EXPECT_EQ(s.number, 1);
  EXPECT_EQ(s.kind, Kind(2));
  EXPECT_EQ(s.flag, 0x55) << "no field is taken once the bytes ran out";

  // A 32-bit field with 3 bytes left fails whole, and so does every later one
  // even where it would fit.
  host::ByteCursor c = host::ByteCursor::Reader(bytes.data(), 7);
  uint32_t a = 0, b = 7;
  uint8_t tail = 0;
  EXPECT_TRUE(host::Field(c, a));
  EXPECT_FALSE(host::Field(c, b));
  EXPECT_FALSE(host::Field(c, tail));
  EXPECT_TRUE(c.overrun());
  EXPECT_EQ(b, 7u);
  // The 4 bytes of the first field were consumed; the two failed reads did not advance the cursor.
  EXPECT_EQ(c.position(), 4u);

  uint8_t small[3] = {9, 9, 9};
  host::ByteCursor w = host::ByteCursor::Writer(small, sizeof small);
  EXPECT_FALSE(host::Field(w, a));
  EXPECT_EQ(small[0], 9) << "a writer that does not fit writes nothing";
}

TEST(ByteCursor, NestedRecordsGoThroughTheirOwnLayout) {
  struct Outer {
    uint8_t count = 0;
    Sample items[2];
  } o;
  o.count = 2;
  o.items[1].number = 0x01020304;
  auto layout = [](host::ByteCursor& c, Outer& r) {
    host::Field(c, r.count);
    // The layout is passed along with the array and applied to each element in turn.
    host::Field(c, r.items, SampleLayout);
  };
  const std::string bytes = host::RecordBytes(o, layout);
  ASSERT_EQ(bytes.size(), 1u + 2 * 15);
  // Offset 16 is the count byte plus the 15 bytes of the first item, which is where the second
  // item's number starts.
  EXPECT_EQ(host::LoadLe32(bytes.data() + 16), 0x01020304u);
  Outer back;
  EXPECT_TRUE(host::ReadRecord(bytes.data(), bytes.size(), back, layout));
  EXPECT_EQ(back.items[1].number, 0x01020304);
  // The missing byte is the last one of the second item's name, so an overrun inside a nested
  // layout has to reach the outer result.
  EXPECT_FALSE(host::ReadRecord(bytes.data(), bytes.size() - 1, back, layout));
}

TEST(ByteCursor, SkipPassesOverOnReadAndWritesZeros) {
  std::string out;
  host::ByteCursor w = host::ByteCursor::Appender(&out);
  uint16_t v = 0xABCD;
  w.Skip(2);
  host::Field(w, v);
  EXPECT_EQ(out, std::string("\0\0\xCD\xAB", 4));
  host::ByteCursor r = host::ByteCursor::Reader(out);
  uint16_t got = 0;
  EXPECT_TRUE(r.Skip(2) && host::Field(r, got));
  EXPECT_EQ(got, 0xABCD);
  EXPECT_EQ(r.remaining(), 0u);
  // The helpers work on bare bytes without a cursor or a bounds check by length: LoadLe64 takes
  // the first byte as the lowest, LoadBe32 as the highest.
  EXPECT_EQ(host::LoadLe64("\x01\x02\x03\x04\x05\x06\x07\x08"), 0x0807060504030201ull);
  EXPECT_EQ(host::LoadBe32("\x01\x02\x03\x04"), 0x01020304u);
}

}  // namespace
