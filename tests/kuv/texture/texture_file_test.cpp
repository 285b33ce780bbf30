// Screen copies into sprites and picture files, on each device (flags bit 3
// asks for the GPU device): pixels are read back through the sprite's store,
// files are checked by their bytes and by loading them again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/path.h"
#include "host/sjis.h"
#include "kuv/image/image.h"
#include "kuv/render/gl/gl_device.h"
#include "kuv/render/render_list.h"
#include "kuv/render/device.h"
#include "kuv/sprite/sprite.h"
#include "kuv/texture/texture_file.h"
#include "tests/support/gif_writer.h"
#include "tests/support/render_list_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
// Moves pictures between the screen, sprite stores and files, and runs each test once for every
// entry of the device list. Sprites are filled with a position-dependent pattern when the content
// has to survive, or with this marker when the question is whether a call wrote anything. Results
// are then read back through a lock, from the saved bytes, or by loading the file into a second
// sprite. Several calls return 1 without changing a pixel, so the tests look at the store and not
// just at the result.
constexpr uint32_t kMarker = 0x5A3C1E0Fu;

std::string ReadNative(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteNative(const std::string& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
uint32_t Be32(const std::string& s, size_t at) {
  // Each byte goes through uint8_t first: a plain char may be signed, and a value of 0x80 or more
  // would then spread its sign over the higher bytes.
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
         static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]);
}

// Distinct colours and alphas (0 and 255 among them) by position.
uint32_t Varied(int x, int y) {
  // At (5, 3) alpha is 185 + 33 = 218, red 25, green 21 and blue 8, which makes 0xDA191508.
  // Swapped axes or channels therefore show.
  const uint32_t a = static_cast<uint32_t>((x * 37 + y * 11) % 256);
  return a << 24 | static_cast<uint32_t>((x * 5) & 0xFF) << 16 | static_cast<uint32_t>((y * 7) & 0xFF) << 8 |
         static_cast<uint32_t>((x + y) & 0xFF);
}

// The parameter picks the device. The screen size is read from that device in SetUp, so the tests
// do not assume a fixed resolution.
class TextureFileTest : public DeviceListTest {
 protected:
  void SetUp() override {
    // The base class must run first: the geometry can only be asked of a device that exists.
    DeviceListTest::SetUp();
    ASSERT_TRUE(kuv::CurrentDeviceGeometry(&geometry_));
    vw_ = geometry_.virtualWidth;
    vh_ = geometry_.virtualHeight;
    ASSERT_FALSE(dir_.path().empty());
  }

  // Fills the full pitch, not just w columns. On the GPU a store can be wider than requested, and
  // the padding then holds the pattern too.
  KuvHandle Filled(int w, int h, uint32_t (*colour)(int, int)) {
    KuvHandle s = KuvSpriteCreate(list_, w, h, 0);
    EXPECT_NE(s, 0u);
    int pitch = 0, rows = 0;
    uint32_t* px = KuvSpriteLock(s, &pitch, &rows);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < pitch; ++x) px[static_cast<size_t>(y) * pitch + x] = colour(x, y);
    KuvSpriteUnlock(s);
    return s;
  }
  // The sprite's store as {pitch, rows, pixels}.
  struct Store {
    int pitch = 0, rows = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * pitch + x]; }
  };
  static Store StoreOf(KuvHandle s) {
    Store st;
    const uint32_t* px = KuvSpriteLock(s, &st.pitch, &st.rows);
    if (px) st.px.assign(px, px + static_cast<size_t>(st.pitch) * st.rows);
    KuvSpriteUnlock(s);
    return st;
  }
  std::vector<uint32_t> Screen() {
    std::vector<uint32_t> px(static_cast<size_t>(vw_) * vh_);
    EXPECT_EQ(kuv::DeviceReadBack(px.data(), vw_, vh_), 1);
    return px;
  }
  // A known scene: two opaque blocks and a half-transparent one on black.
  void DrawScene() {
    struct Block {
      int x, y, w, h;
      uint32_t colour;
    };
    // The blue block overlaps the red one in columns 30 to 49 and rows 35 to 49, so the frame also
    // contains a real blend.
    for (const Block& b : {Block{10, 20, 40, 30, 0xFFFF0000u}, Block{600, 300, 50, 60, 0xFF00FF00u},
                           Block{30, 35, 40, 40, 0x800000FFu}}) {
      KuvHandle s = KuvSpriteCreate(list_, b.w, b.h, 10);
      KuvRect all{0, 0, b.w, b.h};
      KuvSpritePaint(s, &all, b.colour);
      KuvSpriteSetPos(s, static_cast<float>(b.x), static_cast<float>(b.y), 0);
      KuvSpriteViewCtrl(s, 1);
    }
    ASSERT_EQ(kuv::RenderFrame(), 1);
  }

  kuv::DeviceGeometry geometry_;
  int vw_ = 0, vh_ = 0;
  TempFolder dir_{"kuv_texture"};
};

TEST_P(TextureFileTest, BackBufferCopyEqualsTheDevicesReadBackAndSparesASmallerSprite) {
  DrawScene();
  const std::vector<uint32_t> screen = Screen();
  // The point (15, 25) lies inside the red block and outside the blue one. A lower bound is used
  // because blending may take a little off a full channel.
  EXPECT_GE((screen[static_cast<size_t>(25) * vw_ + 15] >> 16) & 0xFF, 0xF0u);  // the red block
  for (uint32_t p : screen) ASSERT_EQ(p >> 24, 0xFFu);

  // Starts from the marker, so a pixel the copy missed cannot pass for screen content.
  KuvHandle whole = Filled(vw_, vh_, [](int, int) { return kMarker; });
  EXPECT_EQ(KuvSpriteBackBafferCopy(whole), 1);
  const Store st = StoreOf(whole);
  for (int y = 0; y < vh_; ++y)
    for (int x = 0; x < vw_; ++x) ASSERT_EQ(st.At(x, y), screen[static_cast<size_t>(y) * vw_ + x]) << x << ", " << y;

  // Narrower or shorter than the screen: nothing is written (ASan sees any overrun).
  for (auto [w, h] : {std::pair{vw_ - 1, vh_}, std::pair{vw_, vh_ - 1}, std::pair{8, 8}}) {
    KuvHandle small = Filled(w, h, [](int, int) { return kMarker; });
    // The call still returns 1 when the sprite is too small; only the untouched marker shows that
    // nothing was copied.
    EXPECT_EQ(KuvSpriteBackBafferCopy(small), 1);
    const Store s = StoreOf(small);
    EXPECT_TRUE(std::all_of(s.px.begin(), s.px.end(), [](uint32_t p) { return p == kMarker; })) << w << " x " << h;
  }
  // The transition capture reads at the surface's requested size.
  kuv::SpriteRecord* rec = kuv::SpriteFromHandle(whole);
  KuvRect all{0, 0, vw_, vh_};
  // Painted over, so that equal pixels below must come from the second read and are not left from
  // the first.
  KuvSpritePaint(whole, &all, kMarker);
  EXPECT_EQ(kuv::DeviceReadBackSurface(rec->surface), 1);
  EXPECT_EQ(StoreOf(whole).px, st.px);
  EXPECT_EQ(KuvSpriteBackBafferCopy(0), 0);
}

TEST_P(TextureFileTest, RenderCopyReadsTheTargetListsSpritesOnTheGpuOnly) {
  KuvHandle a = KuvSpriteCreate(list_, 30, 20, 10), b = KuvSpriteCreate(list_, 10, 10, 10);
  KuvRect ra{0, 0, 30, 20}, rb{0, 0, 10, 10};
  KuvSpritePaint(a, &ra, 0xFFFF0000u);
  KuvSpritePaint(b, &rb, 0x8000FF00u);
  KuvSpriteSetPos(a, 100, 50, 0);
  KuvSpriteSetPos(b, 300, 60, 0);
  KuvTargetRenderListAdd(a);
  KuvTargetRenderListAdd(b);
  // The drawing into the target is done while holding the render lock, and the list is emptied
  // only afterwards. The copy below reads what the target kept.
  KuvRenderLockEnter();
  EXPECT_EQ(KuvTargetRenderListDraw(), 1);
  KuvRenderLockLeave();
  KuvTargetRenderListClear();

  KuvHandle layer = Filled(vw_, vh_, [](int, int) { return kMarker; });
  EXPECT_EQ(KuvSpriteRenderCopy(layer), 1);
  const Store st = StoreOf(layer);
  // The software device reports success but leaves the sprite as it was.
  if (!Gpu()) {
    EXPECT_TRUE(std::all_of(st.px.begin(), st.px.end(), [](uint32_t p) { return p == kMarker; }));
    return;
  }
  EXPECT_EQ(st.At(100, 50), 0xFFFF0000u);
  // The last pixel of the 30 x 20 sprite placed at (100, 50); the checks at x = 99 and x = 130 lie
  // just outside it.
  EXPECT_EQ(st.At(129, 69), 0xFFFF0000u);
  // Alpha as the target holds it, not made opaque.
  EXPECT_GT(st.At(300, 60) >> 24, 0u);
  EXPECT_LT(st.At(300, 60) >> 24, 0xFFu);
  // Zero and not the marker: the empty parts of the target are copied as well.
  EXPECT_EQ(st.At(99, 50), 0u);
  EXPECT_EQ(st.At(130, 69), 0u);
  EXPECT_EQ(st.At(0, 0), 0u);

  // A sprite wider than the temporary target: the target's columns are read
  // into the middle, the columns beside it are left.
  auto* d = static_cast<kuv::GlDevice*>(kuv::CurrentDevice());
  // The 40 extra columns are split evenly, so the target fills columns 20 to tw + 19. Columns 19
  // and wide - 20 = tw + 20 are the nearest ones left alone.
  const int tw = d->temp.width, wide = tw + 40;
  KuvHandle big = Filled(wide, vh_, [](int, int) { return kMarker; });
  EXPECT_EQ(KuvSpriteRenderCopy(big), 1);
  const Store bs = StoreOf(big);
  EXPECT_EQ(bs.At(19, 0), kMarker);
  EXPECT_EQ(bs.At(wide - 20, 0), kMarker);
  EXPECT_EQ(bs.At(20, 0), 0u);
  // The sprite at virtual x 100 sits where the virtual screen lies in the target.
  EXPECT_EQ(bs.At(20 + (tw - vw_) / 2 + 100, 50), 0xFFFF0000u);
  EXPECT_EQ(KuvSpriteRenderCopy(0), 0);
}

TEST_P(TextureFileTest, APng32SaveReloadsByteForByteAtTheRequestedSize) {
  // Asks for power-of-two surfaces where the device has such a switch; the entry can be null.
  if (kuv::CurrentDeviceOps()->setPow) kuv::CurrentDeviceOps()->setPow(kuv::CurrentDevice(), 1);
  KuvHandle s = Filled(100, 60, Varied);
  // The store is now 128 wide for a request of 100, so a save that went by the pitch would write
  // the wrong width.
  if (Gpu()) EXPECT_EQ(StoreOf(s).pitch, 128);
  const std::string path = dir_ / "shot.png";
  ASSERT_EQ(KuvSpriteSaveTextureToPngFile(s, path.c_str()), 1);
  const std::string bytes = ReadNative(path);
  // Signature, IHDR of 100 x 60, 8 bits, colour type 6 (RGBA).
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  // The 8-byte signature, the chunk length and the chunk type take 16 bytes. Width follows at 16,
  // height at 20, bit depth at 24 and colour type at 25; with the chunk's checksum the header ends
  // at 33.
  EXPECT_EQ(Be32(bytes, 16), 100u);
  EXPECT_EQ(Be32(bytes, 20), 60u);
  EXPECT_EQ(bytes[24], 8);
  EXPECT_EQ(bytes[25], 6);

  // Made at 4 x 4 on purpose: the load has to replace the surface with one of 100 x 60.
  KuvHandle back = KuvSpriteCreate(list_, 4, 4, 0);
  ASSERT_EQ(KuvSpriteLoadTextureToFile(back, path.c_str()), 1);
  const Store st = StoreOf(back);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(st.At(x, y), Varied(x, y)) << x << ", " << y;
  // The sprite's size fields stay; the surface has the picture's size.
  kuv::SpriteRecord* rec = kuv::SpriteFromHandle(back);
  EXPECT_EQ(rec->imageWidth, 4);
  EXPECT_EQ(rec->surface->width, 100);
  EXPECT_EQ(rec->surface->height, 60);
}

TEST_P(TextureFileTest, APng24SaveLaysThePictureOnBlack) {
  // Half-transparent, fully transparent and opaque, one pixel each. Over black, white at alpha
  // 0x80 becomes 255 * 128 / 255 = 128, or 0x80; the second turns black and the third stays as it
  // is.
  KuvHandle s = Filled(3, 1, [](int x, int) { return x == 0 ? 0x80FFFFFFu : x == 1 ? 0x00FFFFFFu : 0xFF123456u; });
  const std::string path = dir_ / "flat.png";
  ASSERT_EQ(KuvSpriteSaveTextureToPng24File(s, path.c_str()), 1);
  const std::string bytes = ReadNative(path);
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes[25], 2);  // RGB
  kuv::ImageRecord r;
  ASSERT_TRUE(kuv::PngDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &r));
  ASSERT_EQ(r.width, 3);
  EXPECT_EQ(r.pixels[0], 0xFF808080u);
  EXPECT_EQ(r.pixels[1], 0xFF000000u);
  EXPECT_EQ(r.pixels[2], 0xFF123456u);
}

TEST_P(TextureFileTest, AJpegSaveOfASmoothPictureReloadsClosely) {
  // A gradient without hard edges, because JPEG loses little on it and the small error limit below
  // can then be kept.
  KuvHandle s = Filled(256, 256, [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 |
           static_cast<uint32_t>((x + y) / 2);
  });
  const std::string path = dir_ / "smooth.jpg";
  ASSERT_EQ(KuvSpriteSaveTextureToFile(s, path.c_str()), 1);
  const std::string bytes = ReadNative(path);
  ASSERT_GT(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
  KuvHandle back = KuvSpriteCreate(list_, 1, 1, 0);
  ASSERT_EQ(KuvSpriteLoadTextureToFile(back, path.c_str()), 1);
  const Store st = StoreOf(back);
  const Store orig = StoreOf(s);
  ASSERT_EQ(kuv::SpriteFromHandle(back)->surface->width, 256);
  // Sums the differences of the three colour channels. Alpha is left out, since JPEG has none, and
  // is checked on its own as 0xFF.
  double error = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      for (int k = 0; k < 24; k += 8)
        error += std::abs(static_cast<int>((st.At(x, y) >> k) & 0xFF) - static_cast<int>((orig.At(x, y) >> k) & 0xFF));
  // The mean per channel value, over 256 * 256 pixels with 3 channels each, may be at most 2
  // levels.
  EXPECT_LE(error / (256.0 * 256 * 3), 2.0);
  EXPECT_EQ(st.At(10, 10) >> 24, 0xFFu);
}

TEST_P(TextureFileTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  KuvHandle s = Filled(4, 4, Varied);
  const std::string old = dir_ / "old.png";
  WriteNative(old, "old bytes");
  // A folder in the way of the name: the rename fails after the write.
  fs::create_directories(dir_ / "taken.png/inner");
  EXPECT_EQ(KuvSpriteSaveTextureToPngFile(s, (dir_ / "taken.png").c_str()), 0);
  EXPECT_EQ(KuvSpriteSaveTextureToFile(s, (dir_ / "missing/a.jpg").c_str()), 0);
  // The name points to the existing file, so a save from an invalid handle must fail without
  // touching it.
  EXPECT_EQ(KuvSpriteSaveTextureToPng24File(0, old.c_str()), 0);
  // A read-only folder (root writes into it anyway: that case is then not shown).
  chmod(dir_.path().c_str(), 0555);
  // Asks whether the permission really binds this user, and skips the expectations that depend on
  // it if not.
  const bool enforced = access(dir_.path().c_str(), W_OK) != 0;
  if (enforced) EXPECT_EQ(KuvSpriteSaveTextureToPngFile(s, old.c_str()), 0);
  // Restored before the checks, so the folder can be changed and removed again whatever they find.
  chmod(dir_.path().c_str(), 0755);
  if (enforced) EXPECT_EQ(ReadNative(old), "old bytes");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The listing must hold just these two names; any temporary file left by one of the failed saves
  // would appear as a third.
  EXPECT_EQ(names, (std::vector<std::string>{"old.png", "taken.png"}));
}

// Pictures for the load table.
std::string Bmp(int bits, int w, int h, uint32_t (*colour)(int, int)) {
  // BMP rows are padded to a multiple of 4 bytes: 6 pixels at 24 bits take 18 bytes and become 20,
  // and 3 pixels take 9 and become 12.
  const int rowBytes = (w * bits / 8 + 3) & ~3;
  std::string s = "BM";
  // Writes the lowest n bytes of v, low byte first. For a pixel that gives blue, green, red and,
  // at 32 bits, alpha, so the 24-bit form drops the alpha.
  auto put = [&s](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // The headers take 54 bytes. A 6 x 4 picture at 24 bits is 54 + 20 * 4 = 134 bytes long.
  put(static_cast<uint32_t>(54 + rowBytes * h), 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<uint32_t>(w), 4);
  put(static_cast<uint32_t>(h), 4);
  put(1, 2);
  put(static_cast<uint32_t>(bits), 2);
  put(0, 4);
  put(static_cast<uint32_t>(rowBytes * h), 4);
  s.append(16, '\0');
  // The height is stored as a positive number, which means the bottom row comes first.
  for (int y = h - 1; y >= 0; --y) {
    const size_t start = s.size();
    for (int x = 0; x < w; ++x) put(colour(x, y), bits / 8);
    s.resize(start + static_cast<size_t>(rowBytes), '\0');
  }
  return s;
}

// What a 24-bit file of Varied should load as: the colours are kept and the missing alpha reads as
// 255.
uint32_t Opaque(int x, int y) { return 0xFF000000u | (Varied(x, y) & 0xFFFFFFu); }

TEST_P(TextureFileTest, LoadReadsTheSystemsPictureFormatsAndRefusesTheRest) {
  std::string png, jpeg;
  std::vector<uint32_t> px(6 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) px[static_cast<size_t>(y) * 6 + x] = Varied(x, y);
  ASSERT_TRUE(kuv::PngEncode(kuv::PixelView{px.data(), 6, 4, 6}, true, &png));
  // One flat grey, so that the lossy format can be held to a difference of 2 per channel.
  std::vector<uint32_t> grey(6 * 4, 0xFF808080u);
  ASSERT_TRUE(kuv::JpegEncode(kuv::PixelView{grey.data(), 6, 4, 6}, 90, &jpeg));
  gif_writer::Frame frame{0, 0, 6, 4, false, {}};
  // The indices run 0, 1, 2, 3 across all 24 pixels. With 6 to a row the second row starts at
  // index 2, so a wrong row length shows.
  for (int i = 0; i < 24; ++i) frame.indices.push_back(static_cast<uint8_t>(i % 4));
  const std::vector<uint32_t> palette = {0x123456, 0xFF0000, 0x00FF00, 0xABCDEF};
  const std::string gif = gif_writer::Gif(6, 4, palette, 0, {frame});
  // An icon directory and a placeable metafile header.
  const std::string icon("\0\0\1\0\1\0\20\20\0\0\1\0\40\0", 14), wmf("\xD7\xCD\xC6\x9A\0\0\0\0\0\0", 10);

  struct Case {
    const char* name;
    std::string bytes;
    uint32_t (*expected)(int, int);  // null: the load gives 0
    // Largest allowed difference per colour channel. Alpha must match exactly in each case.
    int tolerance;
  };
  const Case cases[] = {
      {"b24.bmp", Bmp(24, 6, 4, Opaque), Opaque, 0},
      {"b32.bmp", Bmp(32, 6, 4, Varied), Varied, 0},
      {"p.png", png, Varied, 0},
      {"j.jpg", jpeg, [](int, int) { return 0xFF808080u; }, 2},
      {"g.gif", gif,
       [](int x, int y) {
         static const uint32_t c[] = {0xFF123456u, 0xFFFF0000u, 0xFF00FF00u, 0xFFABCDEFu};
         return c[(y * 6 + x) % 4];
       },
       0},
      {"i.ico", icon, nullptr, 0},
      {"m.wmf", wmf, nullptr, 0},
      {"t.txt", "hello", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteNative(dir_ / c.name, c.bytes);
    // A 2 x 2 sprite in the marker colour. A refused file must leave these four pixels and the
    // size alone; an accepted one must replace both.
    KuvHandle s = Filled(2, 2, [](int, int) { return kMarker; });
    EXPECT_EQ(KuvSpriteLoadTextureToFile(s, (dir_ / c.name).c_str()), c.expected ? 1 : 0);
    const Store st = StoreOf(s);
    if (!c.expected) {
      EXPECT_EQ(st.px, std::vector<uint32_t>(4, kMarker));
      continue;
    }
    ASSERT_EQ(st.pitch, 6);
    ASSERT_EQ(st.rows, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint32_t got = st.At(x, y), want = c.expected(x, y);
        EXPECT_EQ(got >> 24, want >> 24);
        for (int k = 0; k < 24; k += 8)
          EXPECT_LE(std::abs(static_cast<int>((got >> k) & 0xFF) - static_cast<int>((want >> k) & 0xFF)), c.tolerance)
              << x << ", " << y;
      }
  }
}

TEST_P(TextureFileTest, LoadFindsPlainPathsAndRefusesMissingAndHugeFiles) {
  const std::string bmp = Bmp(24, 6, 4, Opaque);
  // A Shift-JIS name with '\' whose file on disk is UTF-8 in another letter case.
  WriteNative(dir_ / "\xe7\x94\xbb\xe5\x83\x8f.bmp", bmp);  // 画像.bmp
  const std::string sjisName = host::SjisPath(dir_.path()) + "\\" + host::Utf8ToSjis("画像.BMP");
  KuvHandle s = Filled(2, 2, [](int, int) { return kMarker; });
  EXPECT_EQ(KuvSpriteLoadTextureToFile(s, sjisName.c_str()), 1);
  EXPECT_EQ(StoreOf(s).At(5, 3), Opaque(5, 3));

  // A relative name counts from the program folder, not the working folder.
  const std::string relative = std::string("kuv_texture_rel_") + (Gpu() ? "gpu" : "sw") + ".bmp";
  const std::string inProgram = host::ProgramFolder() + "/" + relative;
  WriteNative(inProgram, Bmp(24, 3, 3, Opaque));
  const fs::path cwd = fs::current_path();
  // No file of that name exists in this folder, so the load can only succeed through the program
  // folder. The old working folder is set again before any check could fail.
  fs::current_path(dir_.path());
  EXPECT_EQ(KuvSpriteLoadTextureToFile(s, relative.c_str()), 1);
  fs::current_path(cwd);
  fs::remove(inProgram);
  EXPECT_EQ(StoreOf(s).pitch, 3);

  // Missing, empty and above the decoders' cap (a sparse file of 300 MiB).
  WriteNative(dir_ / "empty.bmp", "");
  const std::string huge = dir_ / "huge.bmp";
  WriteNative(huge, bmp);
  // The file begins with a valid picture and is stretched to 300 * 2^20 = 314,572,800 bytes, so
  // its size is the reason for the refusal, not its content.
  ASSERT_EQ(truncate(huge.c_str(), off_t{300} << 20), 0);
  for (const std::string& name : {dir_ / "none.bmp", dir_ / "empty.bmp", huge, std::string()})
    EXPECT_EQ(KuvSpriteLoadTextureToFile(s, name.c_str()), 0) << name;
  EXPECT_EQ(KuvSpriteLoadTextureToFile(s, nullptr), 0);
  EXPECT_EQ(KuvSpriteLoadTextureToFile(0, huge.c_str()), 0);
  // None of the refused loads replaced the 3-wide picture loaded before them.
  EXPECT_EQ(StoreOf(s).pitch, 3);
}

// Without this line the parametrised tests above would have no device to run on.
INSTANTIATE_TEST_SUITE_P(Devices, TextureFileTest, kDeviceParams, DeviceParamName);

}  // namespace
