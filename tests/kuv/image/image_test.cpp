// Image files: recognition, TGA/BMP, PNG and JPEG through their libraries,
// saving, the software device's image table and the header-only reader.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kuv/core/debug/debugger.h"
#include "host/file.h"
#include "kuv/image/image.h"
#include "kuv/image/image_slot.h"
#include "kuv/image/qim.h"
#include "tools/qimwrite/qimwriter.h"
#include "host/sjis.h"
#include "kuv/core/debug/trace.h"
#include "tests/support/temp_folder.h"

namespace kuv {
namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as BMP and TGA store their numbers; bits above the sixteenth are dropped.
void Put16(Bytes* b, uint32_t v) {
  b->push_back(v & 0xFF);
  b->push_back((v >> 8) & 0xFF);
}
void Put32(Bytes* b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Borrows the string's bytes, so the string has to outlive the pointer.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A BMP with a 40-byte info header; rows exactly as stored (padding included).
Bytes Bmp(int32_t w, int32_t h, int bpp, const Bytes& rows, const Bytes& palette = {}) {
  Bytes f = {'B', 'M'};
  // The pixels start behind the 14-byte file header, the 40-byte info header and the palette:
  // three palette entries of 4 bytes give 54 + 12 = 66.
  const uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
  Put32(&f, offset + static_cast<uint32_t>(rows.size()));
  Put32(&f, 0);
  Put32(&f, offset);
  Put32(&f, 40);
  Put32(&f, static_cast<uint32_t>(w));
  // A negative height keeps its two's complement bits through the cast, which is how a top-down
  // BMP is marked.
  Put32(&f, static_cast<uint32_t>(h));
  Put16(&f, 1);
  Put16(&f, static_cast<uint32_t>(bpp));
  // The last 24 bytes of the info header: compression, image size, two resolutions and two colour
  // counts, all left at zero.
  for (int i = 0; i < 6; ++i) Put32(&f, 0);
  f.insert(f.end(), palette.begin(), palette.end());
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

Bytes Tga(int w, int h, int bpp, const Bytes& rows, uint8_t colourMapType = 0) {
  // Image type 3 is uncompressed grey and type 2 uncompressed true colour. These 12 bytes, the two
  // sizes, the depth and a zero descriptor make the 18-byte header; the zero descriptor means the
  // bottom row comes first.
  Bytes f = {0, colourMapType, static_cast<uint8_t>(bpp == 8 ? 3 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(&f, static_cast<uint32_t>(w));
  Put16(&f, static_cast<uint32_t>(h));
  f.push_back(static_cast<uint8_t>(bpp));
  f.push_back(0);
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

std::vector<uint32_t> Read(const Bytes& f) {
  ImageRecord r;
  // A refusal is recorded as a failure but does not stop the caller, which then compares whatever
  // the record holds.
  EXPECT_TRUE(TgaBmpRead(&r, f.data(), f.size()));
  EXPECT_EQ(r.byteSize, static_cast<uint32_t>(r.pixels.size() * 4));
  return r.pixels.Vector();
}

// The view points into the vector, so it must not be used after the vector is resized or
// destroyed.
PixelView View(std::vector<uint32_t>& px, int w, int h) { return PixelView{px.data(), w, h, w}; }

std::vector<uint32_t> Gradient(int w, int h, bool alpha) {
  // Alpha climbs from 0 to 255 across a row, for example 0, 85, 170, 255 at width 4; the max keeps
  // a width of 1 from dividing by zero. Red stays below 191, green below 211 and blue between 100
  // and 200, so no channel spills into its neighbour. The slow slopes also suit the JPEG tolerance
  // test.
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[y * w + x] = (alpha ? static_cast<uint32_t>((x * 255) / std::max(1, w - 1)) : 255u) << 24 |
                      static_cast<uint32_t>(40 + (x * 150) / w) << 16 | static_cast<uint32_t>(30 + (y * 180) / h) << 8 |
                      static_cast<uint32_t>(200 - (x + y) * 100 / (w + h));
  return px;
}

int MaxDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  // The length is taken from a, so b must hold at least as many pixels. Alpha counts as a channel
  // like the others.
  for (size_t i = 0; i < a.size(); ++i)
    for (int sh = 0; sh < 32; sh += 8)
      worst = std::max(worst, std::abs(int((a[i] >> sh) & 255) - int((b[i] >> sh) & 255)));
  return worst;
}

bool DebuggerSaid(const std::string& line) {
  // The whole line has to match, not a part of it. Callers clear the trace first, otherwise a line
  // left by an earlier test would satisfy the check.
  for (const std::string& l : TraceLines(kDebuggerWindow))
    if (l == line) return true;
  return false;
}

// Resident pages of the process (statm's second field).
long ResidentPages() {
  long size = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  // The first field is read just to reach the second. A file that cannot be opened or parsed gives
  // -1, which the caller rejects before it compares anything.
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident;
}

// A blank picture reads as zero yet takes memory only where it is drawn
// into: a capture surface or text layer made at start-up costs nothing
// until it is used.
TEST(ImageRecord, ABlankPictureTakesMemoryOnlyWhereItIsWritten) {
  const long before = ResidentPages();
  ASSERT_GE(before, 0);
  ImageRecord r;
  ASSERT_TRUE(ImageRecordAlloc(&r, 4096, 1024));  // 16 MiB
  ASSERT_EQ(r.pixels.size(), 4096u * 1024u);
  // With 4 KiB pages the picture spans 4096 pages, so a limit of 256 leaves room for unrelated
  // allocations yet catches a fill of the buffer. This has to be measured before the reads below,
  // which may themselves bring pages in.
  EXPECT_LT(ResidentPages() - before, 256) << "pages were written as the picture was made";
  EXPECT_EQ(r.pixels[0], 0u);
  EXPECT_EQ(r.pixels[r.pixels.size() - 1], 0u);
  // A step of 997 pixels is 3988 bytes, less than a 4 KiB page, so no such page is skipped.
  for (size_t i = 0; i < r.pixels.size(); i += 997) ASSERT_EQ(r.pixels[i], 0u) << i;
  r.pixels[12345] = 0xFF00FF00u;
  EXPECT_EQ(r.pixels[12345], 0xFF00FF00u);
  ImageRecordFree(&r);
  EXPECT_TRUE(r.pixels.empty());
}

TEST(ImageFormat, RecognisedByFirstBytesInOrder) {
  struct Case {
    std::string bytes;
    ImageFormat want;
  } cases[] = {
      {"GE\x89PNG", ImageFormat::kQim},  // "GE" wins whatever follows
      {"\x89PNG\r\n", ImageFormat::kPng},
      {"\x89PNG", ImageFormat::kPng},
      {"\x89PN", ImageFormat::kTga},
      {"\xFF\xD8\xFF", ImageFormat::kJpeg},
      {"BM", ImageFormat::kBmp},
      {"QIM3", ImageFormat::kTga},
      {"G", ImageFormat::kTga},
      {"", ImageFormat::kTga},
  };
  // TGA has no signature at its start, so it is the answer for whatever matches nothing else,
  // including prefixes that are too short and empty input.
  for (const Case& c : cases) EXPECT_EQ(ImageFormatOf(U(c.bytes), c.bytes.size()), c.want) << c.bytes;
}

TEST(TgaBmp, EightBitBmpLooksUpThePaletteAndSkipsPadding) {
  // Palette entries are stored blue, green, red and an unused byte: {1, 2, 3, 0} must become
  // 0xFF030201, with the zero replaced by full alpha. The 0xEE bytes in the rows are padding; read
  // as an index, 238 would lie far beyond these three entries.
  const Bytes palette = {1, 2, 3, 0, 10, 20, 30, 0, 100, 110, 120, 0};
  // 3 x 2: 4 bytes per stored row, bottom row first.
  const Bytes rows = {0, 1, 2, 0xEE, 2, 1, 0, 0xEE};
  const auto px = Read(Bmp(3, 2, 8, rows, palette));
  const uint32_t p0 = 0xFF030201u, p1 = 0xFF1E140Au, p2 = 0xFF786E64u;
  EXPECT_EQ(px, (std::vector<uint32_t>{p2, p1, p0, p0, p1, p2}));
}

TEST(TgaBmp, TwentyFourBitRowsArePaddedInBmpOnly) {
  // Three pixels take 9 bytes, which BMP rounds up to 12 and TGA leaves as they are. Both files
  // must give the same picture, with the row stored second on top.
  const Bytes bottom = {1, 2, 3, 4, 5, 6, 7, 8, 9}, top = {11, 12, 13, 14, 15, 16, 17, 18, 19};
  const std::vector<uint32_t> want = {0xFF0D0C0Bu, 0xFF100F0Eu, 0xFF131211u,
                                      0xFF030201u, 0xFF060504u, 0xFF090807u};
  Bytes padded = bottom;
  padded.insert(padded.end(), {0xEE, 0xEE, 0xEE});
  padded.insert(padded.end(), top.begin(), top.end());
  padded.insert(padded.end(), {0xEE, 0xEE, 0xEE});
  EXPECT_EQ(Read(Bmp(3, 2, 24, padded)), want);
  Bytes tight = bottom;
  tight.insert(tight.end(), top.begin(), top.end());
  EXPECT_EQ(Read(Tga(3, 2, 24, tight)), want);
}

TEST(TgaBmp, NegativeBmpHeightIsTopDown) {
  // The same bytes are read both ways: with height -2 the first stored row is the top one, with
  // height 2 it is the bottom one. At 32 bits the fourth byte is kept as alpha.
  const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8};  // 1 x 2 at 32 bits
  EXPECT_EQ(Read(Bmp(1, -2, 32, rows)), (std::vector<uint32_t>{0x04030201u, 0x08070605u}));
  EXPECT_EQ(Read(Bmp(1, 2, 32, rows)), (std::vector<uint32_t>{0x08070605u, 0x04030201u}));
}

TEST(TgaBmp, TgaGreyAndAlpha) {
  // A grey byte goes into all three colour channels with alpha 255, so 0x7F becomes 0xFF7F7F7F.
  EXPECT_EQ(Read(Tga(2, 1, 8, {0x00, 0x7F})), (std::vector<uint32_t>{0xFF000000u, 0xFF7F7F7Fu}));
  EXPECT_EQ(Read(Tga(1, 1, 32, {1, 2, 3, 0x40})), (std::vector<uint32_t>{0x40030201u}));
}

TEST(TgaBmp, RefusalsSayWhyOnTheDebuggerOutput) {
  TraceClear();
  ImageRecord r;
  // The last argument sets the colour map type to 1. The depth and the pixel data are valid, so
  // the map is what gets this file refused.
  const Bytes indexed = Tga(1, 1, 8, {0}, 1);
  EXPECT_FALSE(TgaBmpRead(&r, indexed.data(), indexed.size()));
  EXPECT_TRUE(DebuggerSaid("err : match / tga index color"));
  TraceClear();
  const Bytes sixteen = Tga(1, 1, 16, {0, 0});
  EXPECT_FALSE(TgaBmpRead(&r, sixteen.data(), sixteen.size()));
  EXPECT_TRUE(DebuggerSaid("err : load memory / bloken?"));
  EXPECT_TRUE(r.pixels.empty());
}

TEST(TgaBmp, TruncatedAndOversizedFilesAreRefused) {
  const Bytes palette(1024, 0x33);
  // Each file up to its last pixel byte (the padding of the last BMP row
  // is not needed).
  const struct {
    Bytes file;
    // The smallest length that must still be accepted. For the 8-bit BMP that is a full row of 4
    // bytes plus 3 pixels of the last row, 7 in all; for the 24-bit one it is 12 + 9 = 21. TGA
    // rows have no padding to leave out.
    size_t need;
  } files[] = {
      {Bmp(3, 2, 8, Bytes(8, 1), Bytes(12, 7)), 54 + 12 + 7},
      {Bmp(3, 2, 24, Bytes(24, 1)), 54 + 21},
      {Tga(3, 2, 32, Bytes(24, 1)), 18 + 24},
  };
  ImageRecord r;
  for (const auto& f : files) {
    ASSERT_TRUE(TgaBmpRead(&r, f.file.data(), f.need));
    // Each shorter length is tried, so a cut inside the header, the palette or the pixels must be
    // noticed before anything is read there.
    for (size_t n = 0; n < f.need; ++n) EXPECT_FALSE(TgaBmpRead(&r, f.file.data(), n)) << n;
  }
  // A palette index beyond the file, sizes beyond any buffer.
  const Bytes cases[] = {
      Bmp(1, 1, 8, {255, 0, 0, 0}, Bytes(8, 0)),
      Bmp(0x40000000, 4, 32, Bytes(16, 0)),
      Bmp(-1, 1, 32, Bytes(4, 0)),
      Tga(0xFFFF, 0xFFFF, 32, Bytes(64, 0)),
  };
  // Index 255 would need the palette entry at byte 54 + 255 * 4 = 1074 of a 66-byte file. A width
  // of 0x40000000 times 4 rows times 4 bytes is 2^34, which wraps to 0 in 32 bits and would pass a
  // naive size check. The others are a negative width and a header that promises about 16 GiB but
  // brings 64 bytes.
  for (const Bytes& f : cases) EXPECT_FALSE(TgaBmpRead(&r, f.data(), f.size()));
}

// A PNG written by libpng's own simplified writer, in formats our writer
// does not make.
std::string LibpngWrite(png_uint_32 format, int w, int h, const Bytes& pixels, const Bytes& colormap = {}) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = format;
  // An entry is taken as 4 bytes, so a colormap format passed here must have four 8-bit channels.
  // Without a colormap the count is 0.
  img.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
  png_alloc_size_t size = 0;
  // Called with no buffer, libpng only reports the size needed; the second call writes into a
  // string of that size. The row stride of 0 means tightly packed rows.
  EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  out.resize(size);
  return out;
}

TEST(Png, DecodesToStraightBgraWithOpaqueAlphaWhenAbsent) {
  ImageRecord r;
  const std::string grey = LibpngWrite(PNG_FORMAT_GRAY, 3, 1, {0, 0x80, 0xFF});
  ASSERT_TRUE(PngDecode(U(grey), grey.size(), &r));
  EXPECT_EQ(r.pixels, (std::vector<uint32_t>{0xFF000000u, 0xFF808080u, 0xFFFFFFFFu}));
  // A palette whose second entry is half transparent.
  const std::string indexed =
      LibpngWrite(PNG_FORMAT_RGBA_COLORMAP, 2, 1, {1, 0}, {10, 20, 30, 255, 40, 50, 60, 128});
  // Index 1 comes first, so the entry {40, 50, 60, 128} must come out as 0x8028323C: red and blue
  // are swapped into place and the colours are not multiplied by the alpha.
  ASSERT_TRUE(PngDecode(U(indexed), indexed.size(), &r));
  EXPECT_EQ(r.pixels, (std::vector<uint32_t>{0x8028323Cu, 0xFF0A141Eu}));
}

TEST(Png, EncodedPicturesDecodeIdentically) {
  auto px = Gradient(37, 19, true);
  std::string f;
  ASSERT_TRUE(PngEncode(View(px, 37, 19), true, &f));
  ImageRecord r;
  ASSERT_TRUE(PngDecode(U(f), f.size(), &r));
  EXPECT_EQ(r.width, 37);
  EXPECT_EQ(r.height, 19);
  // The first column has alpha 0 but still has colours, so this also fails if the colour of fully
  // transparent pixels is lost on the way.
  EXPECT_EQ(r.pixels, px);
  ASSERT_TRUE(PngEncode(View(px, 37, 19), false, &f));
  // Byte 25 follows the 8-byte signature, the 8 bytes of chunk length and type, two 4-byte sizes
  // and the bit depth. Type 2 has no alpha, hence the expected pixels are made opaque below.
  EXPECT_EQ(f[25], 2) << "colour type RGB";
  ASSERT_TRUE(PngDecode(U(f), f.size(), &r));
  for (uint32_t& p : px) p |= 0xFF000000u;
  EXPECT_EQ(r.pixels, px);
}

TEST(Png, DamagedFilesAreRefused) {
  auto px = Gradient(16, 16, true);
  std::string f;
  ASSERT_TRUE(PngEncode(View(px, 16, 16), true, &f));
  ImageRecord r;
  // The IEND chunk is 12 bytes long. A file that lacks just that chunk already holds its whole
  // picture, so the loop stops before that length and leaves the outcome open.
  for (size_t n = 0; n < f.size() - 12; ++n) EXPECT_FALSE(PngDecode(U(f), n, &r)) << n;  // all but IEND
  for (size_t at = 8; at < f.size(); at += 3) {
    std::string g = f;
    // XOR with a non-zero value is certain to change the byte. Starting at 8 leaves the signature
    // intact, so the damage reaches the chunk parsing instead of being turned away at the door.
    g[at] = static_cast<char>(g[at] ^ 0x21);
    PngDecode(U(g), g.size(), &r);  // CRCs catch most; nothing may run past a buffer
  }
}

TEST(Jpeg, DecodesWithinTolerance) {
  // Stated tolerance: a smooth picture at quality 95 comes back within 6 per
  // channel, a flat one at the default quality within 2; alpha is 255.
  auto smooth = Gradient(48, 32, false);
  std::string f;
  ASSERT_TRUE(JpegEncode(View(smooth, 48, 32), 95, &f));
  ImageRecord r;
  ASSERT_TRUE(JpegDecode(U(f), f.size(), &r));
  ASSERT_EQ(r.width, 48);
  ASSERT_EQ(r.height, 32);
  EXPECT_LE(MaxDiff(r.pixels.Vector(), smooth), 6);
  // The source alpha is 0 here. JPEG stores no alpha, so the decoder has to supply 255 rather than
  // carry this value over.
  std::vector<uint32_t> flat(16 * 8, 0x00C08040u);
  ASSERT_TRUE(JpegEncode(View(flat, 16, 8), kJpegDefaultQuality, &f));
  ASSERT_TRUE(JpegDecode(U(f), f.size(), &r));
  for (uint32_t p : r.pixels) {
    EXPECT_EQ(p >> 24, 0xFFu);
    // The alpha is masked off because MaxDiff would count it, and it was checked on its own just
    // above.
    EXPECT_LE(MaxDiff({p & 0xFFFFFFu}, {0xC08040u}), 2);
  }
  for (size_t n = 0; n < f.size(); n += 7) JpegDecode(U(f), n, &r);  // cut files: refused or padded, never a crash
  // A cut file may be accepted, but then it must report a width.
  EXPECT_FALSE(JpegDecode(U(f), 100, &r) && r.width == 0);
}

class SaveTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test writes to a path
  // built from an empty folder name.
  void SetUp() override { ASSERT_FALSE(dir.empty()); }
  TempFolder folder{"image_test"};
  // Refers to a string owned by folder, so folder has to be declared first: members are built in
  // order of declaration.
  const std::string& dir = folder.path();
};

TEST_F(SaveTest, SavedPngReloadsIdenticallyFromAShiftJisPath) {
  auto px = Gradient(20, 10, true);
  // The folder is plain and the file name Shift-JIS. Saving and reading back both take this path,
  // while the access call looks for the UTF-8 name on disk, which shows that the conversion took
  // place.
  const std::string path = dir + "/" + SJ("画像.png");
  ASSERT_TRUE(ImageSavePng(path, View(px, 20, 10), true));
  EXPECT_EQ(access((dir + "/画像.png").c_str(), F_OK), 0) << "written under its UTF-8 name";
  std::string bytes;
  ASSERT_TRUE(host::ReadWholeFile(path, bytes));
  ImageRecord r;
  ASSERT_TRUE(ImageDecode(U(bytes), bytes.size(), &r));
  EXPECT_EQ(r.pixels, px);
}

TEST_F(SaveTest, JpegSaveIsJpegWhateverTheNameAndFailuresAreReported) {
  auto px = Gradient(8, 8, false);
  const std::string path = dir + "/shot.png";
  // The name says PNG, but the bytes read back must be JPEG. The later calls show that a missing
  // folder is not created and that a view without pixels is refused.
  EXPECT_EQ(GdipSaveJpeg(View(px, 8, 8), path), 1);
  std::string bytes;
  ASSERT_TRUE(host::ReadWholeFile(path, bytes));
  EXPECT_EQ(ImageFormatOf(U(bytes), bytes.size()), ImageFormat::kJpeg);
  EXPECT_EQ(GdipSaveJpeg(View(px, 8, 8), dir + "/missing/shot.jpg"), 0);
  EXPECT_FALSE(ImageSavePng(dir + "/missing/a.png", View(px, 8, 8), false));
  EXPECT_EQ(GdipSaveJpeg(PixelView{}, dir + "/empty.jpg"), 0);
}

TEST(ImageSlots, AcquireStoresThirtyTwoBytesAndReleaseFrees) {
  ImageSlotTable table(2);
  // Eight bytes longer than a slot keeps, so the name read back must be cut to 32 and must not run
  // on past its field.
  const std::string longName(40, 'n');
  ImageSlot* a = ImageSlotAcquire(&table, longName);
  ImageSlot* b = ImageSlotAcquire(&table, "b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(ImageSlotAcquire(&table, "c"), nullptr);
  EXPECT_EQ(table.inUse, 2);
  EXPECT_EQ(ImageSlotName(*a), std::string(32, 'n'));
  // These sizes need 2^33 bytes, which wraps to 0 in 32 bits. The refusal must leave the slot
  // without a size, and the slot can still take a valid picture afterwards.
  EXPECT_EQ(ImageSlotAllocPixels(a, 0x40000000, 2), 0);
  EXPECT_EQ(a->width, 0);
  ASSERT_EQ(ImageSlotAllocPixels(a, 3, 2), 1);
  EXPECT_EQ(a->width, 3);
  EXPECT_EQ(a->record->pixels, std::vector<uint32_t>(6, 0));
  // A slot that does not belong to the table must be refused without changing the count.
  ImageSlot foreign;
  EXPECT_EQ(ImageSlotRelease(&table, &foreign), 0);
  EXPECT_EQ(ImageSlotRelease(&table, a), 1);
  EXPECT_EQ(table.inUse, 1);
  EXPECT_EQ(a->record, nullptr);
  EXPECT_EQ(ImageSlotName(*a), "");
  EXPECT_EQ(ImageSlotRelease(&table, a), 0) << "already free";
  // The freed slot is handed out again at the same address. The slot objects stay in place across
  // a release, which is why the test may still read through a after giving it back.
  EXPECT_EQ(ImageSlotAcquire(&table, "c"), a);
}

TEST(ImageSlots, DecodeRecognisesContentNotNameAndGivesBackFailedSlots) {
  ImageSlotTable table(4);
  qimwrite::Picture p{4, 3, Gradient(4, 3, true)};
  std::string qim, error;
  ASSERT_TRUE(qimwrite::WriteBase(p, qimwrite::BaseOptions{}, &qim, &error));
  // The names are crossed: "face.png" holds a QIM and "x.qim" holds a PNG. Both decode, so the
  // content decides, and the name is merely stored.
  ImageSlot* s = QimDecodeImage(&table, "face.png", U(qim), qim.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 4);
  EXPECT_EQ(s->height, 3);
  EXPECT_EQ(s->record->pixels, p.pixels);
  EXPECT_EQ(ImageSlotName(*s), "face.png");
  std::string png;
  ASSERT_TRUE(PngEncode(PixelView{p.pixels.data(), 4, 3, 4}, true, &png));
  ImageSlot* t = QimDecodeImage(&table, "x.qim", U(png), png.size());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->record->pixels, p.pixels);
  EXPECT_EQ(table.inUse, 2);
  // Begins with "GE", so it is taken for a QIM and fails there, while the halved PNG fails in its
  // own decoder. Two of the four slots are still free, so neither null comes from a full table,
  // and the unchanged count shows that the slots were given back.
  const std::string junk = "GE\x10\x00";
  EXPECT_EQ(QimDecodeImage(&table, "bad", U(junk), junk.size()), nullptr);
  EXPECT_EQ(QimDecodeImage(&table, "bad", U(png), png.size() / 2), nullptr);
  EXPECT_EQ(table.inUse, 2);
}

TEST(ImageGeometry, ReadFromHeaderBytes) {
  qimwrite::Picture p{6, 5, Gradient(6, 5, true)};
  qimwrite::BaseOptions o;
  // The QIM header carries a position and a cell size of its own. For the other formats the
  // position is expected to be 0, 0 and the cell to be the whole picture.
  o.x = 12, o.y = -4, o.cellWidth = 3, o.cellHeight = 5;
  std::string qim, png, jpg, error;
  ASSERT_TRUE(qimwrite::WriteBase(p, o, &qim, &error));
  ASSERT_TRUE(PngEncode(PixelView{p.pixels.data(), 6, 5, 6}, true, &png));
  ASSERT_TRUE(JpegEncode(PixelView{p.pixels.data(), 6, 5, 6}, 75, &jpg));
  const Bytes bmp = Bmp(7, -9, 32, Bytes(7 * 9 * 4, 0));
  // No pixel rows follow, so the geometry has to come from the 18 header bytes alone. The BMP
  // above has height -9 and must be reported as 9.
  const Bytes tga = Tga(11, 3, 24, {});
  struct Case {
    const uint8_t* data;
    size_t size;
    int x, y, w, h, cw, ch;
  } cases[] = {
      {U(qim), qim.size(), 12, -4, 6, 5, 3, 5},
      {U(png), png.size(), 0, 0, 6, 5, 6, 5},
      {U(jpg), jpg.size(), 0, 0, 6, 5, 6, 5},
      {bmp.data(), bmp.size(), 0, 0, 7, 9, 7, 9},
      {tga.data(), tga.size(), 0, 0, 11, 3, 11, 3},
  };
  for (const Case& c : cases) {
    ImageGeometry g;
    ASSERT_EQ(ImageReadGeometry(c.data, c.size, &g, nullptr), HeaderResult::kOk);
    EXPECT_EQ(g.x, c.x);
    EXPECT_EQ(g.y, c.y);
    EXPECT_EQ(g.width, c.w);
    EXPECT_EQ(g.height, c.h);
    EXPECT_EQ(g.cellWidth, c.cw);
    EXPECT_EQ(g.cellHeight, c.ch);
  }
  ImageGeometry g;
  // In a PNG the width ends at byte 20 and the height at byte 24, so this cut leaves the width
  // readable and the height missing. The TGA below is one byte short of its header.
  EXPECT_EQ(ImageReadGeometry(U(png), 20, &g, nullptr), HeaderResult::kFailed);
  EXPECT_EQ(ImageReadGeometry(tga.data(), 17, &g, nullptr), HeaderResult::kFailed);
}

TEST(ImageGeometry, DeltasNameTheirBaseUnderBothMagics) {
  qimwrite::Picture a{4, 4, Gradient(4, 4, false)}, b = a;
  // Flips the lowest bit of each colour in one pixel, so the delta has something to store.
  b.pixels[5] ^= 0x00010101u;
  for (bool qim2 : {false, true}) {
    qimwrite::DeltaOptions o;
    o.qim2 = qim2;
    std::string f, error, name;
    ASSERT_TRUE(qimwrite::WriteDelta(a, b, "ev\\cg01.qim", o, &f, &error));
    ImageGeometry g;
    EXPECT_EQ(ImageReadGeometry(U(f), f.size(), &g, &name), HeaderResult::kDelta);
    // The base name comes back as it was written, with its backslash, under either magic.
    EXPECT_EQ(name, "ev\\cg01.qim");
  }
  // The base's header is read without testing its magic.
  std::string base, error;
  ASSERT_TRUE(qimwrite::WriteBase(a, qimwrite::BaseOptions{}, &base, &error));
  base[0] = 'X';
  ImageGeometry g;
  // 28 bytes are enough for the geometry and 27 are refused. The spoilt first letter shows that a
  // caller who needs the magic checked must do that separately.
  ASSERT_TRUE(QimReadGeometry(U(base), 28, &g));
  EXPECT_EQ(g.width, 4);
  EXPECT_FALSE(QimReadGeometry(U(base), 27, &g));
}

TEST(ImageGeometry, JpegStartOfFrameBeyondTheProbeFails) {
  auto px = Gradient(8, 8, false);
  std::string jpg;
  ASSERT_TRUE(JpegEncode(View(px, 8, 8), 75, &jpg));
  // A comment segment of 2100 bytes right after the first segment.
  const size_t afterApp0 = 4 + (static_cast<uint8_t>(jpg[4]) << 8 | static_cast<uint8_t>(jpg[5]));
  std::string com = "\xFF\xFE";
  com += static_cast<char>(2100 >> 8);
  com += static_cast<char>(2100 & 0xFF);
  // The 2100 in the length field includes its own two bytes, leaving 2098 for the text. With the
  // marker, the start of frame moves 2102 bytes further into the file.
  com += std::string(2098, 'c');
  std::string big = jpg;
  big.insert(afterApp0, com);
  ImageGeometry g;
  EXPECT_EQ(ImageReadGeometry(U(big), big.size(), &g, nullptr), HeaderResult::kJpegWalkFailed);
  ImageRecord r;
  EXPECT_TRUE(JpegDecode(U(big), big.size(), &r)) << "the file itself is fine";
  std::string broken = jpg;
  broken[afterApp0] = 0x00;  // a segment that does not begin with 0xFF
  // The walk reports a result of its own, so a caller can tell a JPEG whose segments could not be
  // followed from the plain kFailed of a header that is too short.
  EXPECT_EQ(ImageReadGeometry(U(broken), broken.size(), &g, nullptr), HeaderResult::kJpegWalkFailed);
}

}  // namespace
}  // namespace kuv
