// A headless system with the software device, an active render list and a
// search folder of image files for the sprite tests.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kuv/image/image.h"
#include "kuv/include/kuv.h"
#include "tests/support/le_bytes.h"
#include "tests/support/pixel_buffer.h"
#include "tests/support/render_list_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/kuvpack/pacwriter.h"
#include "tools/qimwrite/qimwriter.h"

namespace sprite_test {

namespace fs = std::filesystem;

inline void WriteNative(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadNative(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture with distinct colours and alpha values, so that a flipped row,
// a swapped channel or a lost alpha shows.
inline qimwrite::Picture TestPicture(int w = 5, int h = 3) {
  qimwrite::Picture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.pixels.push_back(
          static_cast<uint32_t>((0x40 + 0x30 * x) << 24 | (0x10 * y + 5) << 16 | (0x21 * x) << 8 | (0x11 * (x + y))));
  return p;
}

// Uncompressed 32-bit files, rows bottom-up as both formats store them.
inline std::string Tga32(const qimwrite::Picture& p) {
  std::string s(12, '\0');
  s[2] = 2;
  Put16(s, static_cast<uint32_t>(p.width));
  Put16(s, static_cast<uint32_t>(p.height));
  s += static_cast<char>(32);
  s += static_cast<char>(8);
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) Put32(s, p.pixels[static_cast<size_t>(y * p.width + x)]);
  return s;
}

inline std::string Bmp32(const qimwrite::Picture& p) {
  const uint32_t body = static_cast<uint32_t>(p.width * p.height * 4);
  std::string s = "BM";
  Put32(s, 54 + body);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(p.width));
  Put32(s, static_cast<uint32_t>(p.height));
  Put16(s, 1);
  Put16(s, 32);
  Put32(s, 0);
  Put32(s, body);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, 0);
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) Put32(s, p.pixels[static_cast<size_t>(y * p.width + x)]);
  return s;
}

inline std::string Png(const qimwrite::Picture& p) {
  std::vector<uint32_t> px = p.pixels;
  std::string out;
  EXPECT_TRUE(kuv::PngEncode(kuv::PixelView{px.data(), p.width, p.height, p.width}, true, &out));
  return out;
}

inline std::string Qim(const qimwrite::Picture& p, const qimwrite::BaseOptions& o) {
  std::string out, error;
  EXPECT_TRUE(qimwrite::WriteBase(p, o, &out, &error)) << error;
  return out;
}

class SpriteTest : public RenderListTest {
 protected:
  void SetUp() override {
    RenderListTest::SetUp();
    ASSERT_FALSE(folder_.path().empty());
    root_ = folder_.path();
    ASSERT_EQ(KuvSystemPathSet(root_.string().c_str()), 1);
  }
  void Write(const std::string& name, const std::string& bytes) { WriteNative(root_ / name, bytes); }

  // The sprite's pixel store, row by row.
  static std::vector<uint32_t> Pixels(KuvHandle s, int* w = nullptr, int* h = nullptr) {
    int pitch = 0, rows = 0;
    uint32_t* px = KuvSpriteLock(s, &pitch, &rows);
    std::vector<uint32_t> out;
    if (px) out.assign(px, px + static_cast<size_t>(pitch) * rows);
    KuvSpriteUnlock(s);
    if (w) *w = pitch;
    if (h) *h = rows;
    return out;
  }

  TempFolder folder_{"kuv_sprite"};
  fs::path root_;
};

// The pixel operation and filter tests: sprites made from pixels, public
// so that the lambdas of their edge-case tables can use them.
class PixelSpriteTest : public SpriteTest {
 public:
  using SpriteTest::Pixels;
  // A w x h sprite holding px (rows packed), or filled with one colour.
  KuvHandle Filled(int w, int h, const std::vector<uint32_t>& px) {
    KuvHandle s = KuvSpriteCreate(list_, w, h, 100);
    EXPECT_NE(s, 0u);
    EXPECT_EQ(KuvSpriteSetBuffer(s, px.data(), w, h), 1);
    return s;
  }
  KuvHandle Filled(int w, int h, uint32_t colour) {
    return Filled(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, colour));
  }
  static uint32_t At(KuvHandle s, int x, int y) {
    int pitch = 0;
    uint32_t* px = KuvSpriteLock(s, &pitch, nullptr);
    const uint32_t v = px ? px[static_cast<size_t>(y) * pitch + x] : 0xBAD0BAD0u;
    KuvSpriteUnlock(s);
    return v;
  }

  KuvHandle Noise(int w, int h, uint64_t seed) {
    Rng rng(seed);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (auto& v : px) v = rng.pixel();
    return Filled(w, h, px);
  }
};

// One named case of an edge-case table, and the table's run.
struct EdgeCase {
  const char* name;
  std::function<void(PixelSpriteTest&)> check;
};
template <size_t N>
void RunEdgeCases(PixelSpriteTest& t, const EdgeCase (&cases)[N]) {
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(t);
  }
}

}  // namespace sprite_test
