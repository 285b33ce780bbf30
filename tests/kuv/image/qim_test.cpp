// QIM: the LZ stage, the four pixel methods, deltas, and damaged files, on
// real bytes built by hand and by the writer tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <cstring>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "kuv/image/qim.h"
#include "tools/qimwrite/qimwriter.h"

namespace kuv {
namespace {

using Bytes = std::vector<uint8_t>;

// The pointer borrows the string's own buffer, so it holds only while that string lives and is not
// resized.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Writes the low byte first whatever the host's byte order; bits above the low 16 are dropped,
// which lets Put32 pass v >> 16 as it is.
void Put16(Bytes* b, uint32_t v) {
  b->push_back(v & 0xFF);
  b->push_back((v >> 8) & 0xFF);
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
uint32_t Le32(const std::string& s, size_t at) { return host::LoadLe32(s.data() + at); }

// A base file by hand: header of 32 bytes (2 not read), then the data block.
Bytes HandQim(uint32_t w, uint32_t h, uint16_t method, uint32_t unpacked, const Bytes& stream) {
  Bytes f;
  Put16(&f, 0x4547);
  Put16(&f, 32);
  Put32(&f, 5);
  Put32(&f, static_cast<uint32_t>(-6));
  Put32(&f, w);
  Put32(&f, h);
  Put32(&f, w);
  Put32(&f, h);
  Put16(&f, method);
  Put16(&f, 0xEEEE);
  Put32(&f, unpacked);
  Put32(&f, static_cast<uint32_t>(stream.size()));
  f.insert(f.end(), stream.begin(), stream.end());
  return f;
}

// An LZ stream of literal runs only.
Bytes Literals(const Bytes& data) {
  Bytes s;
  size_t tokens = 0;
  for (size_t at = 0; at < data.size(); at += 255, ++tokens) {
    // A flag byte covers eight tokens, so a new one is due before tokens 0, 8, 16 and so on, that
    // is after every 2040 bytes of full runs.
    if (tokens % 8 == 0) s.push_back(0);
    const size_t n = std::min<size_t>(255, data.size() - at);
    s.push_back(static_cast<uint8_t>(n));
    s.insert(s.end(), data.begin() + at, data.begin() + at + n);
  }
  return s;
}

// Each channel follows its own formula in x and y, so swapped channels, rows or columns show up in
// a comparison. With opaque false the alpha varies too, which only a method that stores alpha can
// give back.
qimwrite::Picture TestPicture(int w, int h, bool opaque) {
  qimwrite::Picture p{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = opaque ? 255 : (x * 37 + y * 11) & 255;
      p.pixels[y * w + x] = a << 24 | ((x * 19) & 255) << 16 | ((y * 23) & 255) << 8 | ((x * y * 7) & 255);
    }
  return p;
}

std::string WriteBase(const qimwrite::Picture& p, int method, int bpp = 0) {
  qimwrite::BaseOptions o;
  o.method = method;
  o.bitsPerPixel = bpp;
  std::string file, error;
  // A failed write is reported here but does not stop the caller, which then goes on with whatever
  // is in file.
  EXPECT_TRUE(qimwrite::WriteBase(p, o, &file, &error)) << error;
  return file;
}

// Flag bits are used from the lowest up, a set bit meaning a reference. In 0x02 the first token is
// a literal and the second a reference. The word 0x001F reads as distance 1 (the bits above the
// low four), short form (bit 3 set) and length 7 + 4 = 11, so 'z' plus 11 copies makes 12.
TEST(QimLz, DecodesTokens) {
  struct Case {
    const char* what;
    Bytes stream;
    std::string want;
  } cases[] = {
      {"size 0 reads nothing", {}, ""},
      {"literal run", {0x00, 3, 'a', 'b', 'c'}, "abc"},
      {"empty literal run", {0x00, 0, 2, 'x', 'y'}, "xy"},
      {"short reference, distance 1, length 11", {0x02, 1, 'z', 0x1F, 0x00}, std::string(12, 'z')},
      {"short reference, distance 2, length 4", {0x02, 2, 'a', 'b', 0x28, 0x00}, "ababab"},
      {"nine tokens: a second flag byte", {0x00, 1, '1', 1, '2', 1, '3', 1, '4', 1, '5', 1, '6', 1, '7', 1, '8',
                                           0x00, 1, '9'},
       "123456789"},
  };
  for (const Case& c : cases) {
    // The output is sized to exactly the expected text, because the decoder has to fill the whole
    // buffer and stop there.
    std::string out(c.want.size(), '\0');
    EXPECT_TRUE(QimLzDecode(reinterpret_cast<uint8_t*>(out.data()), out.size(), c.stream.data(), c.stream.size()))
        << c.what;
    EXPECT_EQ(out, c.want) << c.what;
  }
}

// This is the largest length the long form can hold: three bits in the first byte and eight in the
// third give 7 << 8 | 255 = 2047, and the minimum of 4 is added on top. Bit 3 of 0x47 is clear,
// which selects the three-byte form.
TEST(QimLz, LongReferenceOf2047Copies2051Bytes) {
  // "abcd", then distance 4 with L = 2047: v = 4 << 4 | 7, third byte 0xFF.
  const Bytes stream = {0x02, 4, 'a', 'b', 'c', 'd', 0x47, 0x00, 0xFF};
  std::string out(4 + 2051, '\0');
  ASSERT_TRUE(QimLzDecode(reinterpret_cast<uint8_t*>(out.data()), out.size(), stream.data(), stream.size()));
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], "abcd"[i % 4]) << i;
}

// Random streams of short and long runs and of references at every
// distance near their length, ending anywhere: the decoder's wide copies
// must give what a byte-by-byte copy gives.
TEST(QimLz, MatchesAByteByByteCopyOverRandomStreams) {
  // The seed is fixed so that a failing round, whose number is printed, comes back on the next
  // run.
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    Bytes stream;
    std::string want;
    const int tokens = pick(1, 40);
    // An index is kept and not a pointer, since later push_back calls may move the stream's
    // storage while this flag byte still has bits to gain.
    size_t flagAt = 0;
    for (int t = 0; t < tokens; ++t) {
      if (t % 8 == 0) {
        flagAt = stream.size();
        stream.push_back(0);
      }
      // Until something has been written there is nothing to refer back to, so the token must be a
      // literal. An empty literal run is possible, which is why want is tested each time and not
      // just for the first token.
      if (want.empty() || pick(0, 2) == 0) {
        const int n = pick(0, 3) == 0 ? pick(17, 255) : pick(0, 16);
        stream.push_back(uint8_t(n));
        for (int i = 0; i < n; ++i) {
          const char c = char(pick(0, 255));
          stream.push_back(uint8_t(c));
          want.push_back(c);
        }
        continue;
      }
      stream[flagAt] |= uint8_t(1u << (t % 8));
      // The distance never reaches behind the first byte written and stays within its 12 bits.
      // Half of the picks are held to 24 or less, so that many references overlap the bytes they
      // are producing.
      const int distance = pick(1, std::min<int>(int(want.size()), pick(0, 1) ? 24 : 4095));
      const int length = pick(0, 3) == 0 ? pick(12, 2051) : pick(4, 20);
      const unsigned v = unsigned(distance) << 4;
      // The short form has three bits for length - 4, hence 4 to 11. From 12 on, length - 4 is
      // split into three high bits and a third byte: 300 gives 296, stored as 1 and 40. Bit 3
      // stays clear there, as length - 4 is at most 2047.
      if (length <= 11) {
        const unsigned w = v | 8 | unsigned(length - 4);
        stream.push_back(uint8_t(w)), stream.push_back(uint8_t(w >> 8));
      } else {
        const unsigned w = v | unsigned((length - 4) >> 8);
        stream.push_back(uint8_t(w)), stream.push_back(uint8_t(w >> 8)), stream.push_back(uint8_t(length - 4));
      }
      // The source index is worked out anew for each byte, so a copy longer than its distance
      // reads bytes it has just added. This is the reference behaviour that a block copy has to
      // reproduce.
      for (int i = 0; i < length; ++i) want.push_back(want[want.size() - size_t(distance)]);
    }
    std::string out(want.size(), '\0');
    ASSERT_TRUE(QimLzDecode(reinterpret_cast<uint8_t*>(out.data()), out.size(), stream.data(), stream.size()))
        << round;
    ASSERT_EQ(out, want) << round;
  }
}

// Each case breaks one rule and keeps the rest plausible. For distance 0, one literal and a length
// of 4 add up to the 5 bytes asked for, so the distance alone is wrong. A stream that ends with
// output still unfilled is also an error, not a short result.
TEST(QimLz, RefusesDamagedStreams) {
  struct Case {
    const char* what;
    Bytes stream;
    size_t size;
  } cases[] = {
      {"reference before the start", {0x01, 0x18, 0x00}, 4},
      {"distance 0", {0x02, 1, 'a', 0x08, 0x00}, 5},
      {"literal past the input", {0x00, 5, 'a', 'b'}, 5},
      {"literal past the output", {0x00, 3, 'a', 'b', 'c'}, 2},
      {"reference past the output", {0x02, 1, 'a', 0x1F, 0x00}, 6},
      {"stream ends early", {0x00, 1, 'a'}, 2},
      {"reference cut short", {0x02, 1, 'a', 0x1F}, 12},
  };
  for (const Case& c : cases) {
    std::string out(c.size, '\0');
    EXPECT_FALSE(QimLzDecode(reinterpret_cast<uint8_t*>(out.data()), out.size(), c.stream.data(), c.stream.size()))
        << c.what;
  }
}

// Each plane is 9 / 4 = 2 bytes long, rounded down. Pixel 0 takes the first byte of each plane,
// 0x11, 0x21, 0x31 and 0x41, and the ninth byte belongs to no plane.
TEST(QimMethods, PlanesIgnoreARemainderOfTheSize) {
  // 9 unpacked bytes: planes of 2 (A, R, G, B), one byte left over.
  const Bytes planes = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32, 0x41, 0x42, 0x99};
  const Bytes file = HandQim(2, 1, kQimPlanes, 9, Literals(planes));
  uint32_t px[2] = {};
  ASSERT_TRUE(QimDecode(file.data(), file.size(), PixelView{px, 2, 1, 2}));
  EXPECT_EQ(px[0], 0x11213141u);
  EXPECT_EQ(px[1], 0x12223242u);
  // More pixels than width x height is damage.
  const Bytes tooMany = HandQim(1, 1, kQimPlanes, 8, Literals(Bytes(8, 1)));
  // Eight bytes make two pixels, but the header says 1 x 1. The view has room for both, so the
  // refusal has to come from the header's size and not from the view's.
  EXPECT_FALSE(QimDecode(tooMany.data(), tooMany.size(), PixelView{px, 2, 1, 2}));
}

TEST(QimMethods, ColourDifferenceWritesWholeRowPairsOnly) {
  // 4 x 3: q = 3; one row pair of two blocks; row 2 keeps what it held.
  Bytes planes(2 * 3 + 12, 0);
  // One u, v pair shifts its whole block by the same amounts: block 0 gets R -28, G +10 and B +17,
  // so brightness 128 gives 100, 138 and 145. Block 1 gets R 0, G +33 and B -177.
  planes[0] = 10, planes[3] = static_cast<uint8_t>(-20);   // block 0: u 10, v -20
  planes[1] = static_cast<uint8_t>(-100), planes[4] = 0;   // block 1: u -100, v 0
  uint8_t* y = planes.data() + 6;
  y[0] = 100, y[1] = 0, y[4] = 255, y[5] = 128;  // block 0: (0,0) (1,0) (0,1) (1,1)
  y[2] = 0, y[3] = 200;
  std::vector<uint32_t> px(4 * 3, 0xDEADBEEFu);
  ASSERT_TRUE(QimColourDiffToPixels(px.data(), 4, planes.data(), planes.size(), 4, 3));
  EXPECT_EQ(px[0], 0xFF486E75u);  // R 72, G 110, B 117
  EXPECT_EQ(px[1], 0xFF000A11u);  // R -28 clamped to 0
  EXPECT_EQ(px[4], 0xFFE3FFFFu);  // B 272 and G 265 clamped to 255
  EXPECT_EQ(px[5], 0xFF648A91u);
  EXPECT_EQ(px[2], 0xFF002100u);  // u -100: B -177 clamped to 0, G 33
  EXPECT_EQ(px[3], 0xFFC8E917u);
  EXPECT_EQ(px[6], 0xFF002100u);
  EXPECT_EQ(px[7], 0xFF002100u);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(px[8 + x], 0xDEADBEEFu);
  EXPECT_FALSE(QimColourDiffToPixels(px.data(), 4, planes.data(), planes.size() - 1, 4, 3));
}

// Stored bytes are subtracted from the prediction, modulo 256. The flag bits are tested in the
// order 1 (left), 2 (up) and then any other, so 3 means left and 6 means up. The first pixel of a
// left or average row has no left neighbour and is stored raw, while in an up row it is predicted
// too: 5 - 1 = 4.
TEST(QimMethods, RowPredictorsByFlag) {
  // Two 32-bit pixels a row; bytes B, G, R, A.
  const Bytes stream = {
      0, 3, 6, 4, 0x10,                // flags: raw, left wins, up wins, average, other bits = average
      10, 20, 30, 40, 1, 2, 3, 4,      // raw
      5, 5, 5, 5, 6, 1, 1, 1,          // left: 5 - 6 wraps to 255
      1, 0, 0, 0, 0, 0, 0, 1,          // up
      9, 9, 9, 9, 1, 1, 1, 1,          // average: (9 + 255) >> 1 = 132 on unsigned bytes
      2, 2, 2, 2, 0, 0, 0, 0,          // average again
  };
  // The pitch of 3 is one more than the row width, which leaves a spare pixel per row to show that
  // nothing is written there.
  uint32_t px[5 * 3] = {};
  ASSERT_TRUE(QimRowsToPixels32(px, stream.data(), stream.size(), 2, 5, 3));
  auto bgra = [](uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    return static_cast<uint32_t>(b) | g << 8 | r << 16 | static_cast<uint32_t>(a) << 24;
  };
  const uint32_t want[5][2] = {
      {bgra(10, 20, 30, 40), bgra(1, 2, 3, 4)},   {bgra(5, 5, 5, 5), bgra(255, 4, 4, 4)},
      {bgra(4, 5, 5, 5), bgra(255, 4, 4, 3)},     {bgra(9, 9, 9, 9), bgra(131, 5, 5, 5)},
      {bgra(2, 2, 2, 2), bgra(66, 3, 3, 3)},
  };
  for (int r = 0; r < 5; ++r)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(px[r * 3 + x], want[r][x]) << r << "," << x;
  EXPECT_EQ(px[2], 0u);  // beyond the row width: untouched
  EXPECT_FALSE(QimRowsToPixels32(px, stream.data(), stream.size() - 1, 2, 5, 3));
}

// Row 0 subtracts from zeros, so 1, 2, 3 become 255, 254, 253 and 250 becomes 6. Row 1 has flag 1:
// its first pixel is raw and the next is 4 - 1 = 3.
TEST(QimMethods, TwentyFourBitRowsGetOpaqueAlpha) {
  // First row predicted "up": the row above the image counts as zeros.
  const Bytes stream = {2, 1, 1, 2, 3, 250, 0, 0, 4, 4, 4, 1, 1, 1};
  uint32_t px[4] = {};
  ASSERT_TRUE(QimRowsToPixels24(px, stream.data(), stream.size(), 2, 2, 2));
  EXPECT_EQ(px[0], 0xFFFDFEFFu);  // 0 - (1, 2, 3)
  EXPECT_EQ(px[1], 0xFF000006u);
  EXPECT_EQ(px[2], 0xFF040404u);
  EXPECT_EQ(px[3], 0xFF030303u);
  // The packed form takes the same stream but writes B, G, R with no alpha and no row padding, so
  // 2 x 2 pixels need exactly 12 bytes.
  uint8_t packed[12];
  ASSERT_TRUE(QimRowsToPacked24(packed, stream.data(), stream.size(), 2, 2));
  EXPECT_EQ(Bytes(packed, packed + 12), (Bytes{0xFF, 0xFE, 0xFD, 6, 0, 0, 4, 4, 4, 3, 3, 3}));
}

TEST(QimFile, WriterLayoutMatchesTheHeader) {
  const auto p = TestPicture(13, 7, false);
  qimwrite::BaseOptions o;
  o.method = 3, o.x = -3, o.y = 9, o.cellWidth = 5, o.cellHeight = 4;
  std::string f, error;
  ASSERT_TRUE(qimwrite::WriteBase(p, o, &f, &error));
  EXPECT_EQ(f.substr(0, 2), "GE");
  // Going through uint8_t keeps a byte of 0x80 or more from sign-extending where char is signed.
  // The offsets of the two size words below are taken from this stored header size, not from a
  // constant.
  const uint16_t headerSize = static_cast<uint8_t>(f[2]) | static_cast<uint8_t>(f[3]) << 8;
  EXPECT_EQ(Le32(f, 4), static_cast<uint32_t>(-3));
  EXPECT_EQ(Le32(f, 8), 9u);
  EXPECT_EQ(Le32(f, 12), 13u);
  EXPECT_EQ(Le32(f, 16), 7u);
  EXPECT_EQ(Le32(f, 20), 5u);
  EXPECT_EQ(Le32(f, 24), 4u);
  EXPECT_EQ(f[28], 3);
  EXPECT_EQ(Le32(f, headerSize + 4), f.size() - headerSize - 8);  // packed size
  QimHeader h;
  ASSERT_TRUE(QimReadHeader(U(f), f.size(), &h));
  EXPECT_EQ(h.x, -3);
  EXPECT_EQ(h.cellWidth, 5u);
  // The unpacked method-3 body: sub-header {0, 32, 13, 7}, 7 flags, the rows.
  EXPECT_EQ(Le32(f, headerSize), 8u + 7 + 13 * 7 * 4);
}

// The 24-bit case uses an opaque picture because that layout stores no alpha and decodes it as
// 255. A bpp of 0 leaves the depth to the writer.
TEST(QimFile, EveryLosslessMethodGivesThePictureBack) {
  struct Case {
    int method, bpp;
    bool opaque;
  } cases[] = {{0, 0, false}, {1, 0, false}, {3, 32, false}, {3, 24, true}, {3, 0, true}, {7, 0, false}};
  for (const Case& c : cases) {
    const auto p = TestPicture(13, 7, c.opaque);
    const std::string f = WriteBase(p, c.method, c.bpp);
    ImageRecord r;
    ASSERT_TRUE(QimDecodeToRecord(U(f), f.size(), &r)) << c.method;
    EXPECT_EQ(r.width, 13);
    EXPECT_EQ(r.height, 7);
    EXPECT_EQ(r.pixels, p.pixels) << "method " << c.method << " bpp " << c.bpp;
  }
}

TEST(QimFile, DecodesIntoAWiderPitch) {
  const auto p = TestPicture(6, 4, false);
  const std::string f = WriteBase(p, 3);
  // The filler 0x55 in the three spare columns must survive, which shows that rows advance by the
  // pitch and are written only for the picture's width.
  std::vector<uint32_t> px(9 * 4, 0x55u);
  ASSERT_TRUE(QimDecode(U(f), f.size(), PixelView{px.data(), 6, 4, 9}));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(px[y * 9 + x], x < 6 ? p.pixels[y * 6 + x] : 0x55u);
  EXPECT_FALSE(QimDecode(U(f), f.size(), PixelView{px.data(), 5, 4, 9}));  // too small for the header
}

// Grey has no colour difference, so brightness alone restores it exactly. Colour is only close, as
// each 2 x 2 block shares one u, v pair. Both pictures have an even height, so no row is left
// unwritten.
TEST(QimFile, ColourDifferenceIsExactOnGreyAndCloseOnColour) {
  qimwrite::Picture grey{8, 6, std::vector<uint32_t>(48)};
  for (int i = 0; i < 48; ++i) grey.pixels[i] = 0xFF000000u | (i * 5) * 0x010101u;
  std::string f = WriteBase(grey, 2);
  ImageRecord r;
  ASSERT_TRUE(QimDecodeToRecord(U(f), f.size(), &r));
  EXPECT_EQ(r.pixels, grey.pixels);

  // A smooth colour picture: chroma is shared by 2 x 2 blocks.
  qimwrite::Picture colour{8, 6, std::vector<uint32_t>(48)};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      colour.pixels[y * 8 + x] = 0xFF000000u | (120 + 4 * x) << 16 | (80 + 3 * y) << 8 | (60 + x + y);
  f = WriteBase(colour, 2);
  ASSERT_TRUE(QimDecodeToRecord(U(f), f.size(), &r));
  int worst = 0;
  for (int i = 0; i < 48; ++i)
    for (int sh = 0; sh < 32; sh += 8)
      worst = std::max(worst, std::abs(int((r.pixels[i] >> sh) & 255) - int((colour.pixels[i] >> sh) & 255)));
  EXPECT_LE(worst, 6);
}

class QimDeltaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = TestPicture(8, 6, true);
    target = base;
    // Changes columns 2 to 4 of rows 1 to 3, so the smallest changed rectangle is 3 x 3 at (2, 1).
    // The largest x * y is 12 and 0xF0 + 12 still fits the low byte, so the mask never reaches
    // alpha.
    for (int y = 1; y < 4; ++y)
      for (int x = 2; x < 5; ++x) target.pixels[y * 8 + x] ^= 0x00A5C3F0u + x * y;
  }
  std::string Delta(int bpp, bool qim2 = false) {
    qimwrite::DeltaOptions o;
    o.bitsPerPixel = bpp;
    o.qim2 = qim2;
    std::string f, error;
    EXPECT_TRUE(qimwrite::WriteDelta(base, target, "bg\\base.qim", o, &f, &error)) << error;
    return f;
  }
  // Applies the delta to a copy of the base; records the name asked for.
  bool Apply(const std::string& f, std::vector<uint32_t>* out) {
    *out = base.pixels;
    calls = 0;
    // The callback hands out a view onto *out, so the delta is applied in place and the caller can
    // see what was written even after a refusal. The counter tells whether the base was asked for
    // at all.
    return QimApplyDelta(U(f), f.size(), [&](std::string_view name, PixelView* v) {
      ++calls;
      asked = std::string(name);
      *v = PixelView{out->data(), 8, 6, 8};
      return true;
    });
  }
  qimwrite::Picture base, target;
  int calls = 0;
  std::string asked;
};

TEST_F(QimDeltaTest, HeaderLayout) {
  const std::string f = Delta(24);
  ASSERT_GE(f.size(), kQimDeltaHeaderBytes);
  EXPECT_EQ(f.substr(0, 4), "QIM3");
  const uint8_t* b = U(f);
  EXPECT_EQ(b[4] | b[5] << 8, 2);   // x
  EXPECT_EQ(b[6] | b[7] << 8, 1);   // y
  EXPECT_EQ(b[8] | b[9] << 8, 3);   // width
  EXPECT_EQ(b[10] | b[11] << 8, 3); // height
  EXPECT_EQ(b[12] | b[13] << 8, 24);
  EXPECT_EQ(std::string(f.data() + 14), "bg\\base.qim");
  // A delta body has no sub-header: one flag for each of 3 rows and 27 bytes of pixels make 30.
  // The stream starts at offset 56, after the two size words.
  EXPECT_EQ(Le32(f, 48), 3u + 3 * 3 * 3);  // flags and 24-bit rows
  EXPECT_EQ(Le32(f, 52), f.size() - 56);
}

TEST_F(QimDeltaTest, TwentyFourBitDeltaKeepsAlphaAndBothMagicsAgree) {
  std::string f = Delta(24);
  std::vector<uint32_t> px, px2;
  ASSERT_TRUE(Apply(f, &px));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(asked, "bg\\base.qim");
  EXPECT_EQ(px, target.pixels);
  // An alpha byte in the base stays whatever the delta holds.
  base.pixels[8 + 2] &= 0x00FFFFFFu;
  target.pixels[8 + 2] &= 0x00FFFFFFu;
  ASSERT_TRUE(Apply(f, &px));
  EXPECT_EQ(px[8 + 2] >> 24, 0u);
  std::memcpy(f.data(), "QIM2", 4);
  ASSERT_TRUE(Apply(f, &px2));
  EXPECT_EQ(px2, px);
}

TEST_F(QimDeltaTest, ThirtyTwoBitDeltaChangesAlpha) {
  // Alpha drops from 255 to 0x40 in column 3, inside the rectangle that already differs, so 24
  // bits can no longer carry the change.
  for (int y = 1; y < 4; ++y) target.pixels[y * 8 + 3] = 0x40102030u;
  const std::string f = Delta(0);  // picks 32 bits
  EXPECT_EQ(U(f)[12], 32);
  std::vector<uint32_t> px;
  ASSERT_TRUE(Apply(f, &px));
  EXPECT_EQ(px, target.pixels);
}

TEST_F(QimDeltaTest, RefusesWhatDoesNotFit) {
  std::string f = Delta(24);
  std::vector<uint32_t> px;
  std::string outside = f;
  outside[4] = 6;  // x 6 + width 3 > 8
  EXPECT_FALSE(Apply(outside, &px));
  // The rectangle is checked before anything is written, so a refused delta leaves the base pixels
  // as they were.
  EXPECT_EQ(px, base.pixels);
  std::string damaged = f;
  damaged.resize(f.size() - 3);
  EXPECT_FALSE(Apply(damaged, &px));
  EXPECT_EQ(calls, 0) << "a damaged delta loads no base";
  EXPECT_FALSE(QimApplyDelta(U(f), f.size(), [](std::string_view, PixelView*) { return false; }));
  // Forty bytes end before the size words at 48 and 52. The loader would report success without
  // filling in a view, so the refusal must not depend on it.
  EXPECT_FALSE(QimApplyDelta(U(f), 40, [](std::string_view, PixelView*) { return true; }));
}

// Every proper prefix must fail, from no bytes up to one byte short. For flipped bytes the result
// is ignored on purpose, since a changed pixel value is still a valid file; the point is that
// decoding returns.
TEST(QimDamage, TruncatedAndFlippedFilesAreRefusedCleanly) {
  for (int method : {0, 1, 2, 3}) {
    const std::string f = WriteBase(TestPicture(10, 6, false), method);
    ImageRecord r;
    for (size_t n = 0; n < f.size(); ++n) EXPECT_FALSE(QimDecodeToRecord(U(f), n, &r)) << method << " at " << n;
    // Flipped bytes may decode to other pixels but never past a buffer.
    for (size_t at = 0; at < f.size(); ++at) {
      std::string g = f;
      g[at] = static_cast<char>(g[at] ^ 0x5A);
      QimDecodeToRecord(U(g), g.size(), &r);
    }
  }
}

TEST(QimDamage, HeaderSizesAreNotTrusted) {
  // Far too large a picture, a sub-header larger than the image, a header
  // size past the end, an unpacked size far beyond what the image needs.
  Bytes rows = {0, 0, 32, 0, 9, 0, 1, 0};  // row width 9 in a 3 x 3 image
  rows.push_back(0);
  rows.insert(rows.end(), 36, 1);
  const Bytes cases[] = {
      HandQim(100000, 100000, kQimRowPrediction, 16, Literals(Bytes(16, 0))),
      HandQim(3, 3, kQimRowPrediction, static_cast<uint32_t>(rows.size()), Literals(rows)),
      [] { Bytes b = HandQim(2, 1, 0, 8, Bytes(8, 0)); b[2] = 0xF0; return b; }(),
      HandQim(2, 2, kQimColourDiff, 0xFFFFFFF0u, Literals(Bytes(8, 0))),
  };
  for (const Bytes& b : cases) {
    ImageRecord r;
    EXPECT_FALSE(QimDecodeToRecord(b.data(), b.size(), &r));
  }
}

}  // namespace
}  // namespace kuv
