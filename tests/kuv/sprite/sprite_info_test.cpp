// Size-only records from image headers and the sprite info cache.
#include "host/error.h"
#include "kuv/sprite/sprite.h"
#include "tests/kuv/sprite/sprite_fixture.h"
#include "kuv/core/debug/trace.h"

namespace sprite_test {
namespace {

// Checks that a sprite record can take its size, position and cell without decoding pixels, either
// from the first bytes of a picture file or from the geometry an earlier load left in the cache.
// The tests write files into the search folder, ask for a record by name and compare the
// SpriteInfo read back through InfoOf. Order matters for the cache: a name answers there only once
// a load has stored it. The helpers report trouble with EXPECT, so a failed call still hands back
// a value and the test runs on.
std::string Jpeg(const qimwrite::Picture& p) {
  std::vector<uint32_t> px = p.pixels;
  std::string out;
  EXPECT_TRUE(kuv::JpegEncode(kuv::PixelView{px.data(), p.width, p.height, p.width}, 90, &out));
  return out;
}

SpriteInfo InfoOf(KuvHandle s) {
  SpriteInfo info{};
  EXPECT_EQ(KuvSpriteGetInfo(s, &info), 1);
  return info;
}

TEST_F(SpriteTest, SizeRecordsReadHeadersWithoutDecoding) {
  const qimwrite::Picture pic = TestPicture(9, 6);
  qimwrite::BaseOptions o;
  o.x = -3;
  o.y = 4;
  o.cellWidth = 3;
  o.cellHeight = 2;
  const std::string png = Png(pic);
  Write("a.qim", Qim(pic, o));
  Write("a.png", png.substr(0, 33));  // the header alone: no decoder could read it
  Write("a.jpg", Jpeg(pic));
  Write("a.bmp", Bmp32(pic));
  Write("a.tga", Tga32(pic));
  // Only the .qim header carries a position and a cell. For the other formats the position is 0
  // and the cell is the whole 9 x 6 image.
  struct Case {
    const char* name;
    float x, y;
    int cw, ch;
  } cases[] = {{"a.qim", -3, 4, 3, 2}, {"a.png", 0, 0, 9, 6}, {"a.jpg", 0, 0, 9, 6},
               {"a.bmp", 0, 0, 9, 6},  {"a.tga", 0, 0, 9, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KuvHandle s = KuvSpriteInfoCreate(c.name, 0, 0, 12);
    ASSERT_NE(s, 0u);
    const SpriteInfo info = InfoOf(s);
    EXPECT_EQ(info.imageWidth, 9);
    EXPECT_EQ(info.imageHeight, 6);
    EXPECT_EQ(info.cellWidth, c.cw);
    EXPECT_EQ(info.cellHeight, c.ch);
    EXPECT_EQ(info.x, c.x);
    EXPECT_EQ(info.y, c.y);
    EXPECT_EQ(info.priority, 12);
    EXPECT_EQ(info.surfaceWidth, 0);  // no surface
    EXPECT_EQ(std::string(info.name), c.name);
    KuvRect r{};
    KuvSpriteGetRect(s, &r);
    EXPECT_EQ(r.right, c.cw);
    EXPECT_EQ(r.bottom, c.ch);
    EXPECT_EQ(KuvSpriteRelease(list_, s), 1);
  }
  // The same 33 bytes that gave a size record above are refused by a real load, which proves that
  // the record did not come from decoding.
  EXPECT_EQ(KuvSpriteLoad(list_, "a.png", 0), 0u);
  EXPECT_EQ(KuvSpriteInfoCreate("none.png", 0, 0, 0), 0u);

  KuvHandle plain = KuvSpriteInfoCreate(nullptr, 640, 480, 0);
  const SpriteInfo info = InfoOf(plain);
  EXPECT_EQ(info.imageWidth, 640);
  EXPECT_EQ(info.cellHeight, 480);
  EXPECT_EQ(info.name[0], '\0');
  EXPECT_EQ(info.colour, 0xFFFFFFFFu);
  EXPECT_EQ(info.rotateResolution, 512.0f);
  KuvSpriteRelease(list_, plain);
}

// WriteDelta is given no position or cell, so the expected 4 and 2.0 can only come from the header
// of b.qim, the base that the delta names.
TEST_F(SpriteTest, ADeltaSizeRecordReadsItsBaseHeader) {
  const qimwrite::Picture base = TestPicture(8, 4);
  qimwrite::Picture target = base;
  target.pixels[3] = 0;
  qimwrite::BaseOptions o;
  o.cellWidth = 4;
  o.x = 2;
  std::string delta, error;
  ASSERT_TRUE(qimwrite::WriteDelta(base, target, "b.qim", {}, &delta, &error)) << error;
  Write("b.qim", Qim(base, o));
  Write("d.qim", delta);
  KuvHandle s = KuvSpriteInfoCreate("d.qim", 0, 0, 0);
  ASSERT_NE(s, 0u);
  const SpriteInfo info = InfoOf(s);
  EXPECT_EQ(info.imageWidth, 8);
  EXPECT_EQ(info.cellWidth, 4);
  EXPECT_EQ(info.x, 2.0f);
  KuvSpriteRelease(list_, s);
}

TEST_F(SpriteTest, AJpegFrameBeyondTheProbedBytesFailsWithTheTrace) {
  std::string j = Jpeg(TestPicture());
  // A comment segment of 3000 bytes right after the start marker.
  std::string comment = "\xFF\xFE";
  // A JPEG segment length is big-endian and counts its own two bytes: 3000 is 0x0B 0xB8, followed
  // by 2998 bytes of filler. Inserted at offset 2, the segment pushes the frame header with the
  // size about 3000 bytes further into the file.
  comment += static_cast<char>(3000 >> 8);
  comment += static_cast<char>(3000 & 0xFF);
  comment += std::string(2998, 'c');
  j.insert(2, comment);
  Write("far.jpg", j);
  // Cleared first, so that a matching line must come from the call below.
  kuv::TraceClear();
  EXPECT_EQ(KuvSpriteInfoCreate("far.jpg", 0, 0, 0), 0u);
  bool traced = false;
  for (const std::string& line : kuv::TraceLines(0)) traced |= line.find("JPEG header analyze fail: far.jpg") != std::string::npos;
  EXPECT_TRUE(traced);
}

TEST_F(SpriteTest, TheCacheAnswersLoadedNamesInAnyCase) {
  const qimwrite::Picture pic = TestPicture(10, 4);
  qimwrite::BaseOptions o;
  o.x = 6;
  o.cellWidth = 5;
  o.cellHeight = 2;
  Write("cached.qim", Qim(pic, o));
  EXPECT_EQ(KuvSpriteInfoCreateFromCache("never.qim", 0, 0, 0), 0u);
  EXPECT_EQ(KuvSpriteInfoCreateFromCache(nullptr, 0, 0, 0), 0u);
  // The file lies in the root, yet it is asked for with a folder in front. The cache keeps the
  // name as asked, which is why the bare name misses further down.
  KuvHandle s = KuvSpriteLoad(list_, "sub\\cached.qim", 0);
  ASSERT_NE(s, 0u);
  KuvSpriteRelease(list_, s);
  // Counted after the load, so what the cache itself holds is already included and only the record
  // made from it has to balance.
  const int before = KuvGetAllocCount();
  KuvHandle c = KuvSpriteInfoCreateFromCache("SUB\\Cached.QIM", 0, 0, 4);
  ASSERT_NE(c, 0u);
  const SpriteInfo info = InfoOf(c);
  EXPECT_EQ(info.x, 6.0f);
  EXPECT_EQ(info.imageWidth, 10);
  EXPECT_EQ(info.cellWidth, 5);
  EXPECT_EQ(info.priority, 4);
  EXPECT_EQ(std::string(info.name), "SUB\\Cached.QIM");
  KuvRect r{};
  KuvSpriteGetRect(c, &r);
  EXPECT_EQ(r.right, 10);  // the whole image, not the cell
  EXPECT_EQ(r.bottom, 4);
  KuvSpriteRelease(list_, c);
  EXPECT_EQ(KuvGetAllocCount(), before);
  // The key is the whole name: another folder is another entry.
  EXPECT_EQ(KuvSpriteInfoCreateFromCache("cached.qim", 0, 0, 0), 0u);
  // Names beginning with '#' are never stored.
  Write("#x.qim", Qim(pic, o));
  KuvHandle h = KuvSpriteInfoCreate("#x.qim", 0, 0, 0);
  ASSERT_NE(h, 0u);
  KuvSpriteRelease(list_, h);
  EXPECT_EQ(KuvSpriteInfoCreateFromCache("#x.qim", 0, 0, 0), 0u);
  EXPECT_EQ(kuv::SpriteCacheHash("ab"), kuv::SpriteCacheHash("AB"));
  // As in archives: a byte of 0x80 or more (here half-width ｱ) takes the next along.
  EXPECT_NE(kuv::SpriteCacheHash("\xB1" "a"), kuv::SpriteCacheHash("\xB1" "A"));
  // The byte 0xB1 takes the a with it, so the letter after that is folded again and b equals B.
  EXPECT_EQ(kuv::SpriteCacheHash("\xB1" "ab"), kuv::SpriteCacheHash("\xB1" "aB"));
  EXPECT_EQ(kuv::SpriteCacheHash(""), 0x811C9DC5u);
}

// A file position beyond what whole pixels can hold (0x7FFFFFFE becomes
// 2^31 as a float) is held at the int range when the load records the
// geometry and in the hit test.
TEST_F(SpriteTest, AFilePositionBeyondTheIntRangeIsHeldAtItsEdge) {
  qimwrite::BaseOptions o;
  o.x = 0x7FFFFFFE;
  o.y = INT32_MIN;
  Write("far.qim", Qim(TestPicture(4, 2), o));
  KuvHandle s = KuvSpriteLoad(list_, "far.qim", 0);
  ASSERT_NE(s, 0u);
  KuvSpriteViewCtrl(s, 1);
  // The sprite's corner is held at (INT32_MAX, INT32_MIN), so the origin lies outside it and the
  // corner itself is a hit.
  EXPECT_EQ(KuvSpriteHit(s, 0, 0, 0), 0);
  EXPECT_EQ(KuvSpriteHit(s, INT32_MAX, INT32_MIN, 0), 1);
  KuvSpriteRelease(list_, s);
  kuv::SpriteGeometry g;
  // The sprite is already released here: the cached geometry does not depend on it.
  EXPECT_TRUE(kuv::SpriteCacheFind("far.qim", &g));
}

}  // namespace
}  // namespace sprite_test
