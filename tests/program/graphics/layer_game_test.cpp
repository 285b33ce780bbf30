// Layer images in the real Game, headless: sp_set and run, the questions
// about the image, and sp_load on the platform's work thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "tools/fontwrite/fontwriter.h"

namespace {

// A w x h PNG of one colour (BGRA word) into the game folder.
void WritePng(const GameFolder& game, const std::string& name, int w, int h, uint32_t bgra) {
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), bgra);
  std::string error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File(name), pixels.data(), w, h, true, &error)) << error;
}

TEST(LayerImagesInTheRealGame, SpSetAndRunPlaceTheImageOnTheGrid) {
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
  EXPECT_EQ(m[1], 608);
  EXPECT_EQ(m[2], 688);
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[4], 64);
  EXPECT_EQ(m[5], 32);
  EXPECT_EQ(m[6], 0) << "get_filename gave the name";
  EXPECT_EQ(m[7], 0) << "sp_set of none queued nothing and left layer 1 empty";
  EXPECT_EQ(m[8], 7) << "run 101 wrote no result";
  const std::string out = game.Output();
  EXPECT_NE(out.find("no = 101"), std::string::npos);
  for (const char* name : {"sp_set", "run", "is_sp", "sp_get_pos", "sp_get_width", "sp_get_height", "get_filename"})
    EXPECT_EQ(out.find(std::string("] ") + name + " : not built"), std::string::npos) << name;
}

TEST(LayerImagesInTheRealGame, SpLoadDecodesOnTheWorkThreadWhileFramesGoOn) {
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
    sp_load file(BIG), 2, 0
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
  WritePng(game, "big.png", 4096, 4096, 0xFF336699);
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=16"}), 0) << game.Output();
  const std::vector<int32_t> m = game.SystemMemory();
  ASSERT_FALSE(m.empty()) << game.Output();
  EXPECT_GT(m[0], 1) << "frames went on while the image decoded";
  EXPECT_EQ(m[1], 4096);
  EXPECT_EQ(m[2], 4096) << "sp_load_wait goes on once the load is published";
  EXPECT_EQ(m[3], 0) << "a failed load leaves the layer empty";
  EXPECT_LT(m[4], 1000) << "and is not waited for to the 3 s limit";
  EXPECT_NE(game.Output().find("sp_load_wait  2 : time"), std::string::npos) << game.Output();
}

}  // namespace
