// Layer images in the real Game, headless: sp_set and run, the questions
// about the image, and sp_load on the platform's work thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "tests/support/game_folder.h"
#include "tools/fontwrite/fontwriter.h"

namespace {

// A large RGB PNG of one colour, deflated by zlib in one go (the writer of
// the fixtures is too slow for 16 M pixels under the sanitizers).
std::string SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::string raw;
  raw.reserve(size_t(h) * (1 + 3 * size_t(w)));
  // Each PNG row starts with a filter byte, left 0 for no filter, so a pixel's red byte sits at 1
  // + 3 * x. A row of 4096 pixels takes 12289 bytes.
  std::string row(1 + 3 * size_t(w), '\0');
  for (int x = 0; x < w; ++x) {
    row[1 + 3 * size_t(x)] = char(r);
    row[2 + 3 * size_t(x)] = char(g);
    row[3 + 3 * size_t(x)] = char(b);
  }
  for (int y = 0; y < h; ++y) raw += row;
  // The buffer gets zlib's worst-case size. compress2 then writes the real length back into size,
  // and the string is cut to it.
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                      uLong(raw.size()), 6),
            Z_OK);
  packed.resize(size);
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto chunk = [&](const char* type, const std::string& data) {
    // A chunk's length counts its data alone, while its CRC covers the type as well.
    const std::string body = std::string(type, 4) + data;
    return be32(uint32_t(data.size())) + body +
           be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  // 8 bits a channel, colour type 2 for RGB, then the default compression, the default filtering
  // and no interlace.
  const std::string ihdr = be32(uint32_t(w)) + be32(uint32_t(h)) + std::string{8, 2, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) + chunk("IEND", "");
}

// A w x h PNG of one colour (BGRA word) into the game folder.
void WritePng(const GameFolder& game, const std::string& name, int w, int h, uint32_t bgra) {
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), bgra);
  std::string error;
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File(name), pixels.data(), w, h, true, &error)) << error;
}

TEST(LayerImagesInTheRealGame, SpSetAndRunPlaceTheImageOnTheGrid) {
  // The script gathers its answers in W and T and then copies them to S[0] to S[8], with W20 as
  // the index, because S is what the test can read after the game has ended.
  GameFolder game(R"(
    sp_set file(CHARA), 0, 10, 2
    sp_set none, 1, 0, 0
    run 0, 0, 0
    is_sp 0 -> W1
    sp_get_pos 0, 10, 11, 12
    sp_get_width 0 -> W2
    sp_get_height 0 -> W3
    get_filename 0, $s1 -> W4
    strcmp_nocase $s1, "CHARA" -> W5
    is_sp 1 -> W6
    mov W7, 7
    run 101, 0, 0 -> W7
    mov W20, 0
    mov S[W20], W1
    mov W20, 1
    mov W21, 10
    mov S[W20], T[W21]
    mov W20, 2
    mov W21, 11
    mov S[W20], T[W21]
    mov W20, 3
    mov W21, 12
    mov S[W20], T[W21]
    mov W20, 4
    mov S[W20], W2
    mov W20, 5
    mov S[W20], W3
    mov W20, 6
    mov S[W20], W5
    mov W20, 7
    mov S[W20], W6
    mov W20, 8
    mov S[W20], W7
    end
  )");
  WritePng(game, "chara.png", 64, 32, 0xFF2080E0);
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
  const std::vector<int32_t> m = game.SystemMemory();
  ASSERT_FALSE(m.empty()) << game.Output();
  EXPECT_EQ(m[0], 1);
  // Step 10 centres the image, (1280 - 64) / 2 = 608, and type 2 puts it on the bottom edge, 720 -
  // 32 = 688.
  EXPECT_EQ(m[1], 608);
  EXPECT_EQ(m[2], 688);
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[4], 64);
  EXPECT_EQ(m[5], 32);
  EXPECT_EQ(m[6], 0) << "get_filename gave the name";
  EXPECT_EQ(m[7], 0) << "sp_set of none queued nothing and left layer 1 empty";
  // W7 held 7 before the command, so any result written would have replaced it.
  EXPECT_EQ(m[8], 7) << "run 101 wrote no result";
  const std::string out = game.Output();
  EXPECT_NE(out.find("no = 101"), std::string::npos);
  // Each command the script relies on must not be reported as "not built" in the output.
  for (const char* name : {"sp_set", "run", "is_sp", "sp_get_pos", "sp_get_width", "sp_get_height", "get_filename"})
    EXPECT_EQ(out.find(std::string("] ") + name + " : not built"), std::string::npos) << name;
}

TEST(LayerImagesInTheRealGame, SpLoadDecodesOnTheWorkThreadWhileFramesGoOn) {
  // sp_get_width answers -1 while the layer is empty, and eq turns that into 1, so the loop goes
  // round again. A width of 4096 gives 0 and jz leaves the loop. W3 counts the rounds, with one
  // wait_yield in each. MISSING is never written to the folder, so its load has to fail, and W9
  // takes the ticks spent waiting for it.
  GameFolder game(R"(
    sp_load file(BIG), 0, 0
    mov W3, 0
  @poll:
    add W3, 1
    wait_yield
    sp_get_width 0 -> W4
    eq W4, -1
    jz @loaded, W4
    jmp @poll
  @loaded:
    sp_get_width 0 -> W5
    sp_load file(SMALL), 2, 0
    sp_load_wait 2
    sp_get_width 2 -> W6
    sp_load file(MISSING), 3, 0
    get_tick -> W8
    sp_load_wait 3
    get_tick -> W9
    sub W9, W8
    is_sp 3 -> W7
    mov W20, 0
    mov S[W20], W3
    mov W20, 1
    mov S[W20], W5
    mov W20, 2
    mov S[W20], W6
    mov W20, 3
    mov S[W20], W7
    mov W20, 4
    mov S[W20], W9
    end
  )");
  // The image is this large so that decoding outlasts a frame: its raw rows alone come to 4096 *
  // 12289 bytes, about 50 MB.
  game.Write("big.png", SolidPng(4096, 4096, 0x33, 0x66, 0x99));
  WritePng(game, "small.png", 300, 200, 0xFF336699);
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=16"}), 0) << game.Output();
  const std::vector<int32_t> m = game.SystemMemory();
  ASSERT_FALSE(m.empty()) << game.Output();
  // A count above 1 means that at least one round found the layer still empty.
  EXPECT_GT(m[0], 1) << "frames went on while the image decoded";
  EXPECT_EQ(m[1], 4096);
  EXPECT_EQ(m[2], 300) << "sp_load_wait goes on once the load is published";
  EXPECT_EQ(m[3], 0) << "a failed load leaves the layer empty";
  EXPECT_LT(m[4], 1000) << "and is not waited for to the 3 s limit";
  EXPECT_NE(game.Output().find("sp_load_wait  2 : time"), std::string::npos) << game.Output();
}

}  // namespace
