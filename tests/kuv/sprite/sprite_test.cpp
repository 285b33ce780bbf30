// Sprites on the software device: loading every format from loose files
// and archives, the record's setters and SpriteInfo, cells, hit tests,
// handles, counted memory, saving and drawing into the frame.
#include <cstring>
#include <thread>

#include "host/error.h"
#include "kuv/image/image_slot.h"
#include "kuv/render/device.h"
#include "kuv/render/dib/dib_device.h"
#include "kuv/render/render_list.h"
#include "kuv/sprite/sprite.h"
#include "tests/kuv/sprite/sprite_fixture.h"

namespace sprite_test {
namespace {

// Runs sprites through their whole life on the software device: created blank, from files, from
// text or as copies, changed through the setters, hit-tested, drawn and released. Most checks
// compare the record seen through SpriteInfo, the pixel store seen through a lock, or a frame read
// back from the device. These are separate states, and several tests pin down where they may
// disagree, such as a record larger than its store or a priority that the list node does not
// follow. Memory checks take the allocation count before a group of calls and expect the same
// count after the releases.
std::string SurfaceName(KuvHandle sprite) {
  const kuv::SpriteRecord* r = kuv::SpriteFromHandle(sprite);
  if (!r || !r->surface) return "(no surface)";
  return std::string(kuv::ImageSlotName(*static_cast<const kuv::ImageSlot*>(r->surface->slot)));
}

// Position and cell width differ from what a plain 5 x 3 picture would give (0, 0 and 5), so a
// load that ignored the header would fail the comparison.
qimwrite::BaseOptions QimOptions() {
  qimwrite::BaseOptions o;
  o.method = 3;
  o.bitsPerPixel = 32;
  o.x = 5;
  o.y = 7;
  o.cellWidth = 2;
  o.cellHeight = 3;
  return o;
}

// One file format for the load table. The flag qim marks the format whose header brings its own
// position and cell; the others fall back to 0, 0 and the full image size.
struct FormatCase {
  const char* name;
  std::string (*make)(const qimwrite::Picture&);
  bool qim;
};

std::string MakeQim(const qimwrite::Picture& p) { return Qim(p, QimOptions()); }

// The pixels are compared for equality, so the table holds only formats that keep colour and alpha
// exactly.
const FormatCase kFormats[] = {
    {"pic.qim", MakeQim, true}, {"pic.tga", Tga32, false}, {"pic.bmp", Bmp32, false}, {"pic.png", Png, false}};

TEST_F(SpriteTest, EveryFormatLoadsTheSamePixelsFromLooseFilesAndFromAnArchive) {
  const qimwrite::Picture pic = TestPicture();
  std::vector<kuvpack::PacFile> packed;
  for (const FormatCase& f : kFormats) {
    Write(std::string("img/") + f.name, f.make(pic));
    // Packed names get a prefix that no loose file has, so a hit on them must come from the
    // archive.
    packed.push_back({std::string("in") + f.name, f.make(pic)});
  }
  std::string pac, error;
  ASSERT_TRUE(kuvpack::BuildPac(packed, &pac, &error)) << error;
  Write("img.pac", pac);  // the archive of the folder img
  // The search folder moves to img itself, so loose files are found inside it and the archive
  // beside it under the folder's name.
  ASSERT_EQ(KuvSystemPathSet((root_ / "img").string().c_str()), 1);

  for (const FormatCase& f : kFormats) {
    // For pic.qim the names are pic.qim, found loose, and INpic.qim, which is packed as inpic.qim
    // and so also checks that letter case is ignored in the archive.
    for (const std::string& name : {std::string(f.name), std::string("IN") + f.name}) {
      SCOPED_TRACE(name);
      KuvHandle s = KuvSpriteLoad(list_, name.c_str(), 10);
      ASSERT_NE(s, 0u);
      int w = 0, h = 0;
      EXPECT_EQ(Pixels(s, &w, &h), pic.pixels);
      EXPECT_EQ(w, pic.width);
      EXPECT_EQ(h, pic.height);
      SpriteInfo info{};
      ASSERT_EQ(KuvSpriteGetInfo(s, &info), 1);
      EXPECT_EQ(info.visible, 0u);  // a sprite starts hidden
      EXPECT_EQ(info.imageWidth, 5);
      EXPECT_EQ(info.imageHeight, 3);
      EXPECT_EQ(info.cellWidth, f.qim ? 2 : 5);
      EXPECT_EQ(info.x, f.qim ? 5.0f : 0.0f);
      EXPECT_EQ(info.y, f.qim ? 7.0f : 0.0f);
      EXPECT_EQ(info.name[0], '\0');  // the name goes to the cache, not the record
      KuvRect r{};
      ASSERT_EQ(KuvSpriteGetRect(s, &r), 1);
      EXPECT_EQ(r.right, f.qim ? 2 : 5);
      EXPECT_EQ(r.bottom, 3);
      EXPECT_EQ(KuvSpriteRelease(list_, s), 1);
    }
  }
  EXPECT_EQ(KuvSpriteLoad(list_, "missing.png", 0), 0u);
}

TEST_F(SpriteTest, ADeltaImageLoadsItsBaseAndXorsTheChange) {
  const qimwrite::Picture base = TestPicture(6, 4);
  qimwrite::Picture target = base;
  target.pixels[7] = 0xFF123456;
  // Index 14 is pixel (2, 2) of the 6-wide picture. Flipping its red and blue bits alone, next to
  // the full replacement of pixel (1, 1), shows a delta applied to the wrong pixel or channel.
  target.pixels[14] ^= 0x00FF00FF;
  std::string delta, error;
  ASSERT_TRUE(qimwrite::WriteDelta(base, target, "base.qim", {}, &delta, &error)) << error;
  Write("base.qim", MakeQim(base));
  Write("delta.qim", delta);
  KuvHandle s = KuvSpriteLoad(list_, "delta.qim", 0);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(Pixels(s), target.pixels);
  EXPECT_EQ(KuvSpriteGetWidth(s), 6);
  // The base is made under an empty name: its changed pixels are not the
  // base file's. A plain load keeps its file name on the surface.
  KuvHandle plain = KuvSpriteLoad(list_, "base.qim", 0);
  EXPECT_EQ(SurfaceName(plain), "base.qim");
  EXPECT_EQ(SurfaceName(s), "");
  KuvSpriteRelease(list_, plain);
  KuvSpriteRelease(list_, s);

  // A delta whose base is missing makes no sprite and leaves nothing behind.
  const int before = KuvGetAllocCount();
  std::string orphan;
  ASSERT_TRUE(qimwrite::WriteDelta(base, target, "gone.qim", {}, &orphan, &error)) << error;
  Write("orphan.qim", orphan);
  EXPECT_EQ(KuvSpriteLoad(list_, "orphan.qim", 0), 0u);
  EXPECT_EQ(KuvGetAllocCount(), before);
}

TEST_F(SpriteTest, ReleasedHandlesAreRefusedAndCountedMemoryBalances) {
  Write("pic.png", Png(TestPicture()));
  const int before = KuvGetAllocCount();
  // Five ways to make a sprite: blank, from a file, as a scaled copy, as a size record of a file
  // and as a size record without one. Their memory must balance together.
  KuvHandle a = KuvSpriteCreate(list_, 8, 8, 0);
  KuvHandle b = KuvSpriteLoad(list_, "pic.png", 0);
  KuvRect src{0, 0, 4, 2}, dst{0, 0, 8, 4};
  KuvHandle c = KuvSpriteCopy(list_, b, &src, &dst, 0);
  KuvHandle d = KuvSpriteInfoCreate("pic.png", 0, 0, 0);
  KuvHandle e = KuvSpriteInfoCreate(nullptr, 640, 480, 0);
  ASSERT_TRUE(a && b && c && d && e);
  KuvHandle all[] = {a, 0, b, c, d, e};
  // The 0 in the middle makes the result 0, but the call does not stop there: the handles behind
  // it are released and zeroed too, as the allocation count confirms.
  EXPECT_EQ(KuvSpriteReleaseArray(list_, all, 6), 0);
  for (KuvHandle h : all) EXPECT_EQ(h, 0u);
  EXPECT_EQ(KuvGetAllocCount(), before);

  // Reset, so that the error read below must have been set by the call on the stale handle.
  host::SetLastError(0);
  EXPECT_EQ(KuvSpriteViewCtrl(a, 1), 0);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
  // A new sprite in the same slot does not answer to the old handle.
  KuvHandle f = KuvSpriteCreate(list_, 2, 2, 0);
  ASSERT_NE(f, 0u);
  // The handle value must differ even when the slot is reused. Otherwise the calls on a below
  // would change or release the new sprite f.
  EXPECT_NE(f, a);
  EXPECT_EQ(KuvSpriteSetColor(a, 0), 0);
  EXPECT_EQ(KuvSpriteRelease(list_, a), 0);
  EXPECT_EQ(KuvSpriteRelease(list_, f), 1);
  EXPECT_EQ(KuvSpriteCreate(0, 2, 2, 0), 0u);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);

  // A sprite that outlives its list no longer touches the freed node.
  KuvHandle other = KuvRenderInit();
  // The sprite belongs to other, which is destroyed first. Setting a position normally moves the
  // list node, so SetPos is the call that would reach freed memory; the release then goes through
  // a list the sprite was never in.
  KuvHandle g = KuvSpriteCreate(other, 2, 2, 0);
  ASSERT_NE(g, 0u);
  KuvRenderUninit(other);
  EXPECT_EQ(KuvSpriteSetPos(g, 1, 1, 5), 1);
  EXPECT_EQ(KuvSpriteRelease(list_, g), 1);
}

TEST_F(SpriteTest, PositionMovesTheNodeByZButPriorityAndSetInfoDoNot) {
  KuvHandle s = KuvSpriteCreate(list_, 4, 4, 100);
  kuv::SpriteRecord* r = kuv::SpriteFromHandle(s);
  ASSERT_NE(r, nullptr);
  // The node's priority is the base plus z cut to a whole number: 100 + 2 = 102.
  EXPECT_EQ(KuvSpriteSetPos(s, 1, 2, 2.7f), 1);
  EXPECT_EQ(r->node->priority, 102);
  // Changing the priority puts the node at 100 without adding z, although z is still 2.7. The move
  // below then takes z to -1.3 and the node to 100 - 1 = 99; rounding down would give 98.
  EXPECT_EQ(KuvSpriteChangePriority(s, 100), 1);
  EXPECT_EQ(r->node->priority, 100);
  EXPECT_EQ(KuvSpriteMovePos(s, 0, 0, -4.0f), 1);  // z -1.3 truncates toward zero
  EXPECT_EQ(r->node->priority, 99);

  SpriteInfo info{};
  ASSERT_EQ(KuvSpriteGetInfo(s, &info), 1);
  // SetInfo writes the priority into the record only. The node stays at 99, so the drawing order
  // does not change.
  info.priority = 7;
  ASSERT_EQ(KuvSpriteSetInfo(s, &info), 1);
  EXPECT_EQ(r->node->priority, 99);
  KuvSpriteRelease(list_, s);
}

// Each field gets a value of its own where its type allows, so two fields swapped between set and
// get would show in the comparison.
TEST_F(SpriteTest, SpriteInfoRoundTripsAndCutsTheName) {
  KuvHandle s = KuvSpriteCreate(list_, 6, 5, 3);
  SpriteInfo in{};
  in.visible = 1;
  in.colour = 0x80102030;
  in.x = 1.5f;
  in.y = -2.25f;
  in.z = 3.0f;
  in.offsetX = -4;
  in.offsetY = 9;
  in.imageWidth = 60;
  in.imageHeight = 50;
  in.cellWidth = 11;
  in.cellHeight = 12;
  in.centreX = -3;
  in.centreY = -4;
  in.priority = 77;
  in.scaleX = 0.5f;
  in.scaleY = 2.0f;
  in.rotationX = 1;
  in.rotationY = 2;
  in.rotationZ = 90;
  in.renderMode = 3;
  in.layer = 42;
  std::memset(in.name, 'n', sizeof in.name);  // no terminator: cut to 259
  in.surfaceWidth = 999;                      // written by get only
  in.addressMode = 1;
  in.skewX = 0.25f;
  in.skewY = 0.75f;
  in.perspective = 1;
  in.rotateResolution = 360.0f;
  ASSERT_EQ(KuvSpriteSetInfo(s, &in), 1);
  SpriteInfo out{};
  ASSERT_EQ(KuvSpriteGetInfo(s, &out), 1);
  EXPECT_EQ(std::string(out.name), std::string(259, 'n'));
  EXPECT_EQ(out.surfaceWidth, 6);
  EXPECT_EQ(out.surfaceHeight, 5);
  // The name and the surface size are expected to differ after a get. With them copied back, one
  // memcmp covers the remaining fields, and any that set or get forgets makes it fail.
  std::memcpy(out.name, in.name, sizeof in.name);
  out.surfaceWidth = in.surfaceWidth;
  out.surfaceHeight = in.surfaceHeight;
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);

  EXPECT_EQ(KuvSpriteGetInfo(s, nullptr), 0);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
  EXPECT_EQ(KuvSpriteGetInfo(0xDDDDDDDDu, &out), 0);
  KuvSpriteSetRotateEx(s, 90, 0, 0);
  KuvSpriteGetInfo(s, &out);
  EXPECT_EQ(out.rotationX, 90.0f);
  // The centre is stored with its sign turned: an offset of (5, -6) reads back as (-5, 6).
  KuvSpriteSetCenterOffset(s, 5, -6);
  KuvSpriteGetInfo(s, &out);
  EXPECT_EQ(out.centreX, -5);
  EXPECT_EQ(out.centreY, 6);
  KuvSpriteRelease(list_, s);
}

// In an image 100 wide with cells of 30, column 3 would span 90 to 120, so it is moved back to
// start at 70 and end at the image's edge. Column 9 lands on the same place.
TEST_F(SpriteTest, CellSelectionKeepsTheLastCellInsideTheImage) {
  struct Case {
    int width, cell, column, x;
  } cases[] = {{100, 30, 0, 0}, {100, 30, 1, 30}, {100, 30, 2, 60}, {100, 30, 3, 70},
               {100, 30, 9, 70}, {91, 30, 3, 60},  {91, 30, 2, 60}};
  // The store is a single pixel. The cell rectangles follow the record's image size alone, not the
  // surface.
  KuvHandle s = KuvSpriteCreate(list_, 1, 1, 0);
  for (const Case& c : cases) {
    SpriteInfo info{};
    KuvSpriteGetInfo(s, &info);
    info.imageWidth = c.width;
    info.imageHeight = 40;
    KuvSpriteSetInfo(s, &info);
    KuvSpriteSetOffsetRect(s, c.cell, 20);
    // Row 1 of 20-high cells spans 20 to 40, which just fits the image height of 40, so the row is
    // not moved.
    ASSERT_EQ(KuvSpriteRectSetPos(s, c.column, 1), 1);
    KuvRect r{};
    KuvSpriteGetRect(s, &r);
    EXPECT_EQ(r.left, c.x) << c.width << " column " << c.column;
    EXPECT_EQ(r.right, c.x + c.cell);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 40);
  }
  KuvSpriteRelease(list_, s);
}

TEST_F(SpriteTest, HitTestUsesTheRectAndOptionallyTheAlphaWithinThePixelStore) {
  KuvHandle s = KuvSpriteCreate(list_, 4, 4, 0);
  int pitch = 0;
  uint32_t* px = KuvSpriteLock(s, &pitch, nullptr);
  ASSERT_NE(px, nullptr);
  for (int i = 0; i < 16; ++i) px[i] = 0xFF000000;
  px[1 * pitch + 2] = 0x00FFFFFF;  // transparent
  KuvSpriteUnlock(s);
  KuvSpriteSetPos(s, 10.9f, 20, 0);
  KuvSpriteSetOffsetPos(s, 1, 0);
  EXPECT_EQ(KuvSpriteHit(s, 13, 21, 0), 0);  // hidden
  KuvSpriteViewCtrl(s, 1);
  EXPECT_EQ(KuvSpriteHit(s, 13, 21, 0), 1);
  // The sprite's left edge is 10 + 1 = 11 and its top 20, so (13, 21) falls on store pixel (2, 1),
  // the transparent one. Its neighbour at x = 12 is opaque and hits.
  EXPECT_EQ(KuvSpriteHit(s, 13, 21, 1), 0);
  EXPECT_EQ(KuvSpriteHit(s, 12, 21, 1), 1);
  EXPECT_EQ(KuvSpriteHit(s, 10, 21, 0), 0);  // left of (int)10.9 + 1
  // The right edge is exclusive: 11 + 4 = 15 is the first column outside.
  EXPECT_EQ(KuvSpriteHit(s, 15, 21, 0), 0);
  // A rect beyond the store: the pixel outside counts as a hit, unread.
  KuvRect big{0, 0, 400, 400};
  KuvSpriteSetRect(s, &big);
  EXPECT_EQ(KuvSpriteHit(s, 300, 300, 1), 1);

  // A lower priority lies further in front: -5 beats the 0 of s.
  KuvHandle front = KuvSpriteCreate(list_, 4, 4, -5);
  KuvSpriteSetPos(front, 11, 20, 0);
  KuvSpriteViewCtrl(front, 1);
  EXPECT_EQ(KuvSpriteGetForeground(12, 21, 0), front);
  // The front sprite is all transparent: the alpha test passes it over.
  EXPECT_EQ(KuvSpriteGetForeground(12, 21, 1), s);
  // Both sprites are transparent at this point: front everywhere, and s at its pixel (2, 1).
  EXPECT_EQ(KuvSpriteGetForeground(13, 21, 1), 0u);
  // Only the enlarged rect of s reaches this far.
  EXPECT_EQ(KuvSpriteGetForeground(300, 300, 0), s);
  EXPECT_EQ(KuvSpriteGetForeground(0, 0, 0), 0u);
  KuvSpriteRelease(list_, front);
  KuvSpriteRelease(list_, s);
}

TEST_F(SpriteTest, APaintOrInfoBeyondTheStoreStaysInsideIt) {
  KuvHandle s = KuvSpriteCreate(list_, 3, 2, 0);
  // The rect sticks out on all four sides, so the paint has to be cut to the 3 x 2 store; exactly
  // six pixels are expected.
  KuvRect r{-5, -5, 100, 100};
  EXPECT_EQ(KuvSpritePaint(s, &r, 0xFF0000FF), 1);
  EXPECT_EQ(Pixels(s), std::vector<uint32_t>(6, 0xFF0000FF));
  SpriteInfo info{};
  KuvSpriteGetInfo(s, &info);
  // The record and the rect now claim 5000 x 5000 while the surface stays 3 x 2. Whatever reads
  // pixels by these fields must limit itself to the surface.
  info.imageWidth = info.cellWidth = 5000;
  info.imageHeight = info.cellHeight = 5000;
  KuvSpriteSetInfo(s, &info);
  KuvRect whole{0, 0, 5000, 5000};
  KuvSpriteSetRect(s, &whole);
  KuvSpriteViewCtrl(s, 1);
  EXPECT_EQ(kuv::RenderFrame(), 1);  // drawing reads only the 3 x 2 store
  KuvRect dst{0, 0, 6, 4};
  // The source rect reaches far beyond the store as well. Only a valid handle is asked for here,
  // not particular pixels.
  KuvHandle c = KuvSpriteCopy(list_, s, &whole, &dst, 0);
  ASSERT_NE(c, 0u);
  KuvSpriteRelease(list_, c);
  KuvSpriteRelease(list_, s);
}

TEST_F(SpriteTest, CopyScalesTheSourceRectAndKeepsThePosition) {
  KuvHandle s = KuvSpriteCreate(list_, 4, 4, 0);
  int pitch = 0;
  uint32_t* px = KuvSpriteLock(s, &pitch, nullptr);
  // Each pixel holds its own index in the low byte, so the copied values tell where they came
  // from. The rect from (1, 1) to (3, 3), with exclusive right and bottom edges, takes 1 * 4 + 1 =
  // 5, 6, 9 and 10.
  for (int i = 0; i < 16; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i);
  KuvSpriteUnlock(s);
  KuvSpriteSetPos(s, 3, 4, 0);
  KuvRect src{1, 1, 3, 3}, same{0, 0, 2, 2}, twice{0, 0, 4, 4};
  KuvHandle c = KuvSpriteCopy(list_, s, &src, &same, 0);
  EXPECT_EQ(Pixels(c), (std::vector<uint32_t>{0xFF000005, 0xFF000006, 0xFF000009, 0xFF00000A}));
  SpriteInfo info{};
  KuvSpriteGetInfo(c, &info);
  EXPECT_EQ(info.x, 3.0f);
  EXPECT_EQ(info.y, 4.0f);
  // A copy does not take over the image size; its cell is the source's cell times the scale.
  EXPECT_EQ(info.imageWidth, 0);
  EXPECT_EQ(info.cellWidth, 4);  // the source's cell, scaled by 1
  // A target 4 wide from a source 2 wide gives a scale of 2, so the cell of 4 becomes 8.
  KuvHandle d = KuvSpriteCopy(list_, s, &src, &twice, 0);
  KuvSpriteGetInfo(d, &info);
  EXPECT_EQ(info.scaleX, 2.0f);
  EXPECT_EQ(info.cellWidth, 8);
  EXPECT_EQ(Pixels(d)[0], 0xFF000005u);
  KuvSpriteRelease(list_, d);
  KuvSpriteRelease(list_, c);
  KuvSpriteRelease(list_, s);
}

TEST_F(SpriteTest, SavedPngReloadsIdenticallyAndTheJpegSaveWritesJpeg) {
  // The picture holds varying alpha, so the PNG must keep the fourth channel for the reload to
  // match.
  const qimwrite::Picture pic = TestPicture(7, 5);
  Write("pic.tga", Tga32(pic));
  KuvHandle s = KuvSpriteLoad(list_, "pic.tga", 0);
  ASSERT_NE(s, 0u);
  const std::string png = (root_ / "saved.png").string();
  const std::string jpg = (root_ / "saved_jpeg.png").string();
  EXPECT_EQ(KuvSpriteSaveTextureToPngFile(s, png.c_str()), 1);
  // The function chooses the format, not the name: this file ends in .png but must begin with FF
  // D8, the JPEG start marker.
  EXPECT_EQ(KuvSpriteSaveTextureToFile(s, jpg.c_str()), 1);
  KuvHandle back = KuvSpriteLoad(list_, "saved.png", 0);
  ASSERT_NE(back, 0u);
  EXPECT_EQ(Pixels(back), pic.pixels);
  const std::string j = ReadNative(jpg);
  ASSERT_GE(j.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(j[0]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(j[1]), 0xD8);
  EXPECT_EQ(KuvSpriteSaveTextureToPngFile(0, png.c_str()), 0);
  KuvSpriteRelease(list_, back);
  KuvSpriteRelease(list_, s);
}

// Adds reading whole frames. Frame also records the frame's width, which At needs to find a row,
// so Frame must run before the first At.
class SpriteFrameTest : public SpriteTest {
 protected:
  std::vector<uint32_t> Frame() {
    // The device is the software one here, so the core pointer can be read as a DibDevice to get
    // the virtual screen size.
    auto* d = static_cast<kuv::DibDevice*>(KuvGetCore());
    w_ = d->virtualWidth;
    h_ = d->virtualHeight;
    EXPECT_EQ(kuv::RenderFrame(), 1);
    std::vector<uint32_t> px(static_cast<size_t>(w_) * h_);
    kuv::CurrentDeviceOps()->readBack(KuvGetCore(), px.data(), w_, h_);
    return px;
  }
  uint32_t At(const std::vector<uint32_t>& px, int x, int y) const { return px[static_cast<size_t>(y) * w_ + x]; }
  int w_ = 0, h_ = 0;
};

TEST_F(SpriteFrameTest, AShownSpriteIsDrawnAtItsPositionPlusOffset) {
  KuvHandle s = KuvSpriteCreate(list_, 3, 2, 0);
  KuvSpritePaint(s, nullptr, 0xFF00FF00);
  // The position is cut to whole pixels before the offset is added: 40 + 2 = 42 and 30 - 1 = 29.
  // The 3 x 2 sprite covers columns 42 to 44 and rows 29 to 30, and the points checked below are
  // its corners and the pixels just outside.
  KuvSpriteSetPos(s, 40.7f, 30, 0);
  KuvSpriteSetOffsetPos(s, 2, -1);
  std::vector<uint32_t> px = Frame();
  EXPECT_EQ(At(px, 42, 29), 0xFF000000u);  // hidden: not drawn
  KuvSpriteViewCtrl(s, 1);
  px = Frame();
  // Alpha blending keeps 254/256 of a channel twice: 255 becomes 252.
  EXPECT_EQ(At(px, 42, 29), 0xFF00FC00u);
  EXPECT_EQ(At(px, 44, 30), 0xFF00FC00u);
  EXPECT_EQ(At(px, 41, 29), 0xFF000000u);
  EXPECT_EQ(At(px, 45, 29), 0xFF000000u);
  EXPECT_EQ(At(px, 42, 31), 0xFF000000u);

  // Half the colour's alpha blends half of the green in: m = 127, 254 x 127 >> 8.
  KuvSpriteSetColor(s, 0x80FFFFFF);
  px = Frame();
  EXPECT_EQ(At(px, 42, 29), 0xFF007E00u);

  // The draw waits for a painter that holds the lock.
  KuvSpriteSetColor(s, 0xFFFFFFFF);
  // Taken before the thread starts, so the frame cannot be drawn before the painter has written.
  // The painter thread releases it.
  uint32_t* pixels = KuvSpriteLock(s, nullptr, nullptr);
  std::thread painter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pixels[0] = 0xFFFF0000;
    KuvSpriteUnlock(s);
  });
  px = Frame();
  // The frame can only finish after the unlock, but the thread object must still be joined before
  // it goes out of scope.
  painter.join();
  EXPECT_EQ(At(px, 42, 29), 0xFFFC0000u);
  KuvSpriteRelease(list_, s);
  px = Frame();
  EXPECT_EQ(At(px, 42, 29), 0xFF000000u);
}

// A text of tags alone has nothing to draw, so no sprite is made, not even with a negative size in
// the tag. The size set by a tag must not remain in the font afterwards either.
TEST_F(SpriteTest, ATagBlockAloneMakesNoTextSpriteAndKeepsTheFontSize) {
  KuvFontSetFontSize(24);
  const int before = KuvGetAllocCount();
  EXPECT_EQ(KuvSpriteCreateText(list_, "<size=40>", 0, 0xFFFFFFFF), 0u);
  EXPECT_EQ(KuvSpriteCreateText(list_, "<bkcolor=0xFF00FF00 size=-3>", 0, 0xFFFFFFFF), 0u);
  EXPECT_EQ(KuvFontGetFontSize(), 24);
  EXPECT_EQ(KuvGetAllocCount(), before);
  KuvHandle s = KuvSpriteCreate(list_, 4, 4, 0);
  // Drawing into an existing sprite is refused in the same way as making a new one.
  EXPECT_EQ(KuvSpriteCreateTextEx(s, "<size=40>", 0, 0, 0xFF000000), 0);
  EXPECT_EQ(KuvFontGetFontSize(), 24);
  KuvSpriteRelease(list_, s);
}

}  // namespace
}  // namespace sprite_test

namespace sprite_test {
namespace {

TEST_F(SpriteTest, ATextSpriteIsSizedToItsTextOnItsBackground) {
  KuvFontSetFontSize(24);
  int size[2] = {0, 0};
  // The plain text is measured at the same font size, without the tag, to get the width that the
  // sprite should have.
  KuvFontBegin();
  KuvFontGetSize("AB", size);
  KuvFontEnd();
  ASSERT_GT(size[0], 0);
  KuvHandle s = KuvSpriteCreateText(list_, "<bkcolor=xFF203040>AB", 3, 0x80FFFFFF);
  ASSERT_NE(s, 0u);
  SpriteInfo info{};
  KuvSpriteGetInfo(s, &info);
  const int type = KuvFontGetType();
  // The outline room the sprite adds to the measured width: 1 for font types 1, 3 and 5, and 2
  // more for effect 3. Type 3 with effect 3 would give 3.
  const int extra = (type == 1 || type == 3 || type == 5 ? 1 : 0) + (KuvFontGetEffect() == 3 ? 2 : 0);
  EXPECT_EQ(info.cellWidth, size[0] + extra);
  EXPECT_EQ(info.imageWidth, info.surfaceWidth);
  EXPECT_EQ(info.colour, 0x80FFFFFFu);
  EXPECT_EQ(info.visible, 0u);
  int w = 0, h = 0;
  const std::vector<uint32_t> px = Pixels(s, &w, &h);
  size_t background = 0, other = 0;
  // Glyph shapes depend on the font, so the pixels are only sorted into background and other; both
  // must occur.
  for (uint32_t p : px) (p == 0xFF203040u ? background : other)++;
  EXPECT_GT(background, 0u);
  EXPECT_GT(other, 0u);  // the glyphs were drawn over it
  KuvSpriteRelease(list_, s);
}

TEST_F(SpriteTest, AspectConversionMovesOnlyInLetterboxedFullScreen) {
  KuvHandle s = KuvSpriteCreate(list_, 2, 2, 0);
  auto* d = static_cast<kuv::DibDevice*>(KuvGetCore());
  const int vw = d->virtualWidth, vh = d->virtualHeight;
  // Sets the position anew before each conversion, because the conversion changes the sprite's own
  // position and results would otherwise add up.
  const auto at = [&](float x, float y, int type) {
    KuvSpriteSetPos(s, x, y, 0);
    KuvSpriteConvertAspectPosition(s, type);
    SpriteInfo info{};
    KuvSpriteGetInfo(s, &info);
    return std::pair<float, float>(info.x, info.y);
  };
  EXPECT_EQ(at(10, 20, 1), std::make_pair(10.0f, 20.0f));  // windowed
  // The device fields are overwritten to imitate a letterboxed full screen and must be put back
  // before the sprite and the fixture are taken down.
  const int saved[3] = {d->windowed, d->aspectMode, 0};
  int32_t savedMonitor[4], savedAspect[4];
  std::memcpy(savedMonitor, d->monitorRect, sizeof savedMonitor);
  std::memcpy(savedAspect, d->aspectRect, sizeof savedAspect);
  d->windowed = 0;
  d->aspectMode = 3;
  // A monitor twice the aspect rect's size: sx = sy = 2.
  const int32_t monitor[4] = {0, 0, 2 * vw, 2 * vh};
  const int32_t aspect[4] = {vw / 2, 0, vw / 2 + vw, vh};
  std::memcpy(d->monitorRect, monitor, sizeof monitor);
  std::memcpy(d->aspectRect, aspect, sizeof aspect);
  // cx and cy are the centre of the screen; gx and gy are where 0 lands when scaled by 2 about it.
  // For a width of 800, cx is 400 and gx is (0 - 400) * 2 + 400 = -400.
  const float cx = static_cast<float>(vw / 2), gx = static_cast<float>(vw / 2 - vw);
  const float cy = static_cast<float>(vh / 2), gy = static_cast<float>(vh / 2 - vh);
  EXPECT_EQ(at(10, 20, 0), std::make_pair(10.0f, 20.0f));
  EXPECT_EQ(at(10, 20, 2), std::make_pair(10.0f + gx, 20.0f));
  EXPECT_EQ(at(cx + 10, 20, 1), std::make_pair(cx + 10 - gx, 20.0f - gy));
  // Type 4 scales about the centre, so 10 to the right of it becomes 20. Types 1 to 3 shift by gx
  // or gy instead, and the unknown type 9 leaves the position alone.
  EXPECT_EQ(at(cx + 10, 20, 4), std::make_pair(cx + 20, (20.0f - cy) * 2 + cy));
  EXPECT_EQ(at(cx + 10, 20, 3), std::make_pair(cx + 10, 20.0f - gy));
  EXPECT_EQ(at(cx + 10, 20, 9), std::make_pair(cx + 10, 20.0f));
  d->windowed = saved[0];
  d->aspectMode = saved[1];
  std::memcpy(d->monitorRect, savedMonitor, sizeof savedMonitor);
  std::memcpy(d->aspectRect, savedAspect, sizeof savedAspect);
  KuvSpriteRelease(list_, s);
}

}  // namespace
}  // namespace sprite_test
