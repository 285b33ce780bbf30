// Pixel operations, lock tokens and the layer block in the real Game,
// headless: what the script reads back with sp_get_pixel and sp_get_pos
// lands in the SystemMemory of the system.dat the run leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "tools/fontwrite/fontwriter.h"

namespace {

// ASSERT_TRUE leaves only this helper when the write fails, so the calling test still goes on to
// its run, without the picture. Each pixel is one word with alpha in the top byte: 0xFF4080C0 is
// opaque with red 0x40, green 0x80 and blue 0xC0.
void WritePng(const GameFolder& game, const std::string& name, int w, int h, uint32_t bgra) {
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), bgra);
  std::string error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File(name), pixels.data(), w, h, true, &error)) << error;
}

// "keep n, Wk" lines: SystemMemory[n] = Wk.
std::string Keep(std::initializer_list<std::pair<int, int>> pairs) {
  // The pair {2, 3} becomes "mov W250, 2" and "mov S[W250], W3". The slot number goes through W250
  // for each pair, so a script must not hold a value of its own in that register.
  std::string s;
  for (auto [n, w] : pairs)
    s += "    mov W250, " + std::to_string(n) + "\n    mov S[W250], W" + std::to_string(w) + "\n";
  return s;
}

// The checks here are EXPECT because gtest's fatal ASSERT cannot be used in a function that
// returns a value.
std::vector<int32_t> RunAndRead(GameFolder& game, const std::vector<std::string>& settings = {"KUV_TRACE=1"}) {
  EXPECT_EQ(game.Run(settings), 0) << game.Output();
  std::vector<int32_t> m = game.SystemMemory();
  EXPECT_FALSE(m.empty()) << game.Output();
  // The failure is recorded by now; 64 words of -1 keep the callers' reads, which go up to m[24],
  // inside the vector.
  if (m.empty()) m.assign(64, -1);
  return m;
}

TEST(PixelCommandsInTheRealGame, AlphaCleanChannelFactorsAndFillOnRealPixels) {
  // Five layers hold the same picture, one for each case, so that no operation works on the result
  // of another. The S slots follow W1 to W7, which puts every result one index below its register.
  GameFolder game(R"(
    sp_set file(PIC), 0, 0, 0
    sp_set file(PIC), 1, 0, 0
    sp_set file(PIC), 2, 0, 0
    sp_set file(PIC), 3, 0, 0
    sp_set file(PIC), 4, 0, 0
    sp_cleaning_alpha_rgb 0, 0, 0
    sp_get_pixel 0, 1, 1 -> W1
    sp_cleaning_alpha_rgb 1, 255, 0
    sp_get_pixel 1, 1, 1 -> W2
    sp_get_pixel 1, 3, 3 -> W3
    sp_update_argb 2, 0, 0, 4, 4, 0xFFFFFFFF
    sp_get_pixel 2, 1, 1 -> W4
    sp_update_argb 3, -50, -50, 52, 52, 0x80FFFFFF
    sp_get_pixel 3, 1, 1 -> W5
    sp_get_pixel 3, 3, 3 -> W6
    sp_fill_alpha 4, 0x40
    sp_get_pixel 4, 2, 2 -> W7
)" + Keep({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}) +
                  "    end\n");
  WritePng(game, "pic.png", 4, 4, 0xFF4080C0);
  const std::vector<int32_t> m = RunAndRead(game);
  EXPECT_EQ(uint32_t(m[0]), 0xFF4080C0u) << "threshold 0 changes nothing";
  // The shift leaves only the alpha byte, so nothing is asked here of the colour the cleaned
  // pixels keep.
  EXPECT_EQ(uint32_t(m[1]) >> 24, 0u) << "threshold 255 clears every alpha";
  EXPECT_EQ(uint32_t(m[2]) >> 24, 0u);
  EXPECT_EQ(uint32_t(m[3]), 0xFF4080C0u) << "factors 0xFFFFFFFF keep the pixels";
  // 255 x 128 / 256 is 127.5 and is cut to 127 = 0x7F. Dividing by 255 instead would give 128, so
  // this pins the rounding as well.
  EXPECT_EQ(uint32_t(m[4]), 0x7F4080C0u) << "alpha factor 128 turns 255 into 127";
  // The rect starts at -50 and is 52 wide and high, so it ends before column 2 and row 2: pixel
  // (1, 1) above is inside it, pixel (3, 3) is not.
  EXPECT_EQ(uint32_t(m[5]), 0xFF4080C0u) << "the rect past the edge is clipped to 2 x 2";
  // The fill replaces the alpha and leaves the colour bytes 0x4080C0 as they were.
  EXPECT_EQ(uint32_t(m[6]), 0x404080C0u);
  for (const char* name : {"sp_cleaning_alpha_rgb", "sp_update_argb", "sp_fill_alpha", "sp_get_pixel"})
    EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
}

TEST(PixelCommandsInTheRealGame, TokensReachOnlyTheLockedBytesAndFramesGoOnWhileLocked) {
  // T[10] receives the token and T[11] the pitch in pixels. W2 = (pitch + 2) x 4 is the byte
  // offset of pixel (2, 1), 40 if the pitch is 8; the script takes the pitch from the lock rather
  // than from the picture's width. The loop counts W15 up to 120 with one wait_yield per turn, and
  // the ticks around it go to W14 and W17. After the second lock the token is read from T[10]
  // again, since the first one ended with its unlock.
  GameFolder game(R"(
    sp_set file(PIC), 0, 0, 0
    sp_set file(PIC), 1, 0, 0
    sp_lock_memory 0, 10, 11
    mov W20, 10
    mov W10, T[W20]
    mov W20, 11
    mov W11, T[W20]
    mov W2, W11
    add W2, 2
    shl W2, 2
    sp_write_dword 0, W10, W2, 0x00ABCDEF
    sp_read_dword 0, W10, W2 -> W3
    sp_read_dword 0, W10, -4 -> W4
    sp_read_dword 0, W10, 100000 -> W5
    sp_lock_memory 1, 12, 13
    sp_read_dword 1, W10, 0 -> W6
    sp_write_dword 1, W10, 0, 7
    sp_unlock_memory 1
    sp_unlock_memory 0
    sp_get_pixel 0, 2, 1 -> W7
    sp_read_dword 0, W10, W2 -> W8
    sp_write_dword 0, W10, W2, 5
    sp_get_pixel 0, 2, 1 -> W9
    sp_get_pixel 1, 0, 0 -> W12
    run 0, 0, 0
    sp_lock_memory 0, 10, 11
    get_tick -> W14
    mov W15, 0
  @frames:
    wait_yield
    add W15, 1
    mov W16, W15
    lt W16, 120
    jz @done, W16
    jmp @frames
  @done:
    get_tick -> W17
    sub W17, W14
    sp_unlock_memory 0
    sp_lock_memory 0, 10, 11
    mov W20, 10
    mov W18, T[W20]
    sp_write_dword 0, W18, 0, 0x00123456
    sp_unlock_memory 0
    sp_get_pixel 0, 0, 0 -> W19
)" + Keep({{0, 3}, {1, 4}, {2, 5}, {3, 6}, {4, 7}, {5, 8}, {6, 9}, {7, 12}, {8, 15}, {9, 17}, {10, 19}, {11, 10}}) +
                  "    end\n");
  // Opaque black is 0xFF000000 and not 0, so a 0 read below means that the access was refused and
  // never that a black pixel was read.
  WritePng(game, "pic.png", 8, 8, 0xFF000000);
  // The frame time of 16 ms is what makes the tick difference exact: 120 yields give 1920.
  const std::vector<int32_t> m = RunAndRead(game, {"KUV_TRACE=1", "KUV_TEST_FRAME_MS=16"});
  EXPECT_EQ(m[0], 0x00ABCDEF) << "the word at (y x pitch + x) x 4";
  EXPECT_EQ(m[1], 0) << "before the window";
  EXPECT_EQ(m[2], 0) << "past the lock";
  EXPECT_EQ(m[3], 0) << "another layer's token";
  EXPECT_EQ(m[4], 0x00ABCDEF) << "sp_get_pixel sees the write after the unlock";
  // Layer 0 still holds 0x00ABCDEF at this offset, as the next check shows, so the 0 comes from
  // the ended token.
  EXPECT_EQ(m[5], 0) << "a token after its unlock";
  EXPECT_EQ(m[6], 0x00ABCDEF) << "a write after the unlock changes nothing";
  EXPECT_EQ(uint32_t(m[7]), 0xFF000000u) << "a write through another layer's token changes nothing";
  EXPECT_EQ(m[8], 120);
  EXPECT_EQ(m[9], 120 * 16) << "the frames went on while the visible layer was locked";
  EXPECT_EQ(m[10], 0x00123456) << "the layer locks again after 120 frames";
  EXPECT_NE(m[11], 0);
}

// Layer 0's pixels 0-3 are A-D and pixels 0-3 of row 2 are E-H, its last
// locked pixel has blue 0x33; layer 1 stays black.
TEST(PixelCommandsInTheRealGame, TheLaneCopyStartsAtTheLastPixelAndACopyWithinALayerIsAMove) {
  // W21 = pitch x 8 is the byte offset of row 2, and W22 = pitch x 16 - 4 that of the last pixel
  // of the four rows. The sp_get_info has to come before the copies: they overwrite layer 0's
  // pixel 1, and the lane would then read blue 0x11 twice instead of 0x11 and 0x22.
  GameFolder game(R"(
    sp_set file(PIC), 0, 0, 0
    sp_set file(PIC), 1, 0, 0
    sp_lock_memory 0, 10, 11
    sp_lock_memory 1, 12, 13
    mov W20, 10
    mov W10, T[W20]
    mov W20, 11
    mov W11, T[W20]
    mov W20, 12
    mov W12, T[W20]
    mov W21, W11
    shl W21, 3
    mov W22, W11
    shl W22, 4
    sub W22, 4
    sp_write_dword 0, W10, 0, 0xA0A0A011
    sp_write_dword 0, W10, 4, 0xB0B0B022
    sp_write_dword 0, W10, 8, 0xC0C0C0C0
    sp_write_dword 0, W10, 12, 0xD0D0D0D0
    sp_write_dword 0, W10, W22, 0xFF000033
    mov W23, W21
    sp_write_dword 0, W10, W23, 0xE0E0E0E0
    add W23, 4
    sp_write_dword 0, W10, W23, 0xF0F0F0F0
    add W23, 4
    sp_write_dword 0, W10, W23, 0x01010101
    add W23, 4
    sp_write_dword 0, W10, W23, 0x02020202
    sp_get_info 1, W12, 0, 0, W10, -4, 3
    sp_copy_memory 0, W10, 4, 0, W10, 0, 12
    mov W23, W21
    add W23, 4
    sp_copy_memory 0, W10, W21, 0, W10, W23, 12
    sp_unlock_memory 1
    sp_unlock_memory 0
    sp_get_pixel 1, 0, 0 -> W1
    sp_get_pixel 1, 1, 0 -> W2
    sp_get_pixel 1, 2, 0 -> W3
    sp_get_pixel 1, 3, 0 -> W4
    sp_get_pixel 0, 0, 0 -> W5
    sp_get_pixel 0, 1, 0 -> W6
    sp_get_pixel 0, 2, 0 -> W7
    sp_get_pixel 0, 3, 0 -> W8
    sp_get_pixel 0, 0, 2 -> W14
    sp_get_pixel 0, 1, 2 -> W15
    sp_get_pixel 0, 2, 2 -> W16
    sp_get_pixel 0, 3, 2 -> W17
)" + Keep({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 14}, {9, 15}, {10, 16}, {11, 17}}) +
                  "    end\n");
  WritePng(game, "pic.png", 4, 4, 0xFF000000);
  const std::vector<int32_t> m = RunAndRead(game);
  // The blue lane only, from the last pixel on, then wrapping to the first.
  const std::vector<uint32_t> lane = {0xFF000033, 0xFF000011, 0xFF000022, 0xFF000000};
  // Bytes 0-11 go to 4-15, so A B C D becomes A A B C. A plain copy from the low end would read
  // what it had just written and give A A A A.
  const std::vector<uint32_t> forward = {0xA0A0A011, 0xA0A0A011, 0xB0B0B022, 0xC0C0C0C0};
  // The other overlap, from offset 4 of row 2 to its start: E F G H becomes F G H H. Here a copy
  // from the high end would spread H over the whole row, so the two cases together need a real
  // move.
  const std::vector<uint32_t> backward = {0xF0F0F0F0, 0x01010101, 0x02020202, 0x02020202};
  // The results lie in three groups of four: m[0-3] is layer 1, m[4-7] is row 0 of layer 0 and
  // m[8-11] is its row 2.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(uint32_t(m[k]), lane[k]) << "lane pixel " << k;
    EXPECT_EQ(uint32_t(m[4 + k]), forward[k]) << "copy one pixel up, pixel " << k;
    EXPECT_EQ(uint32_t(m[8 + k]), backward[k]) << "copy one pixel down, pixel " << k;
  }
}

// The headless Game draws on the GPU device: the list is rendered into the
// temporary target and read back into the screen-sized layer 0.
TEST(PixelCommandsInTheRealGame, TheRenderListLandsInTheTargetLayersPixels) {
  // The 8 x 8 source at (100, 50) covers columns 100-107 and rows 50-57. The reads take its first
  // and last pixel, then one column outside on either side, then a point far away.
  GameFolder game(R"(
    sp_set file(BIG), 0, 0, 0
    sp_set file(RED), 1, 0, 0
    sp_set_pos_ex 1, 100, 50, 0
    sp_render_list_clear 0
    sp_render_list_add 0, 1, 0
    sp_render_list_draw 0, 1
    sp_get_pixel 0, 100, 50 -> W3
    sp_get_pixel 0, 107, 57 -> W4
    sp_get_pixel 0, 99, 50 -> W5
    sp_get_pixel 0, 108, 57 -> W6
    sp_get_pixel 0, 640, 400 -> W7
)" + Keep({{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}) +
                  "    end\n");
  // Layer 0 starts with a colour that is nowhere 0, so the zeros expected below show that the
  // target replaced its pixels and was not blended over them.
  WritePng(game, "big.png", 1280, 720, 0xFF4080C0);
  WritePng(game, "red.png", 8, 8, 0xFFFF0000);
  const std::vector<int32_t> m = RunAndRead(game);
  // Fatal, because the pixel checks that follow are meant for a list drawn on the device.
  ASSERT_NE(game.Output().find("Direct3D mode -> OK"), std::string::npos) << game.Output();
  EXPECT_EQ(uint32_t(m[2]), 0xFFFF0000u);
  EXPECT_EQ(uint32_t(m[3]), 0xFFFF0000u);
  // Around the source the target is transparent black, and so is the layer.
  EXPECT_EQ(uint32_t(m[4]), 0u);
  EXPECT_EQ(uint32_t(m[5]), 0u);
  EXPECT_EQ(uint32_t(m[6]), 0u);
}

// The layer block through a save file: slot 3 is written after sp_set,
// sp_text and sp_bitblt, the layers are changed, slot 3 is loaded and the
// second pass reads the pixels and positions back.
TEST(PixelCommandsInTheRealGame, ASaveSlotBringsBackPixelsPositionsAndTexts) {
  // S[10] tells the two passes apart. It is 0 at first, so the script goes to @first, sets it to
  // 1, saves, swaps the pictures and loads; the run then comes back to the save point, finds S[10]
  // set and stores the second results in S[20-24]. Slot 10 must stay out of both Keep lists.
  // @count adds 1 for each pixel of the top left 48 x 48 that is not opaque black.
  GameFolder game(R"(
    set_load_after_process @after
    sp_set file(RED), 0, 0, 0
    sp_set file(PIC), 1, 10, 2
    sp_bitblt 1, 0, 0, 2, 2, 0, 0, 0, 0
    sp_text 1, "WW", 8, 8, 0
    run 0, 0, 0
    save_point 0
    mov W2, 10
    mov W3, S[W2]
    jz @first, W3
    sp_get_pixel 1, 1, 1 -> W4
    sp_get_pixel 1, 3, 3 -> W5
    sp_get_pos 1, 10, 11, 12
    mov W20, 10
    mov W6, T[W20]
    mov W20, 11
    mov W7, T[W20]
    gosub @count
    mov W8, W30
)" + Keep({{20, 4}, {21, 5}, {22, 6}, {23, 7}, {24, 8}}) +
                  R"(
    end
  @first:
    sp_get_pixel 1, 1, 1 -> W4
    sp_get_pos 1, 10, 11, 12
    mov W20, 10
    mov W6, T[W20]
    mov W20, 11
    mov W7, T[W20]
    gosub @count
    mov W8, W30
)" + Keep({{0, 4}, {2, 6}, {3, 7}, {4, 8}}) +
                  R"(
    mov W2, 10
    mov S[W2], 1
    save 3, 0
    sp_set file(RED), 1, 0, 0
    sp_set file(PIC), 0, 5, 0
    load 3
    end
  @after:
    ret
  @count:
    mov W30, 0
    mov W31, 0
  @row:
    mov W32, 0
  @pixel:
    sp_get_pixel 1, W32, W31 -> W33
    ne W33, 0xFF000000
    add W30, W33
    add W32, 1
    mov W34, W32
    lt W34, 48
    jz @rowdone, W34
    jmp @pixel
  @rowdone:
    add W31, 1
    mov W34, W31
    lt W34, 48
    jz @counted, W34
    jmp @row
  @counted:
    ret
  )");
  WritePng(game, "red.png", 8, 8, 0xFFFF0000);
  WritePng(game, "pic.png", 64, 64, 0xFF000000);
  const std::vector<int32_t> m = RunAndRead(game);
  EXPECT_EQ(uint32_t(m[0]), 0xFFFF0000u) << "sp_bitblt copied the red";
  // The copied red square accounts for 4 of the counted pixels, so anything above 4 comes from the
  // text.
  EXPECT_GT(m[4], 4) << "sp_text drew pixels besides the 2 x 2 copy";
  EXPECT_EQ(m[20], m[0]) << "the copy replays from its slot";
  // This is the pixel that proves the load: the red picture put on layer 1 after the save is red
  // at (3, 3) too, while at (1, 1) both states are red.
  EXPECT_EQ(uint32_t(m[21]), 0xFF000000u);
  EXPECT_EQ(m[22], m[2]) << "x";
  EXPECT_EQ(m[23], m[3]) << "y";
  EXPECT_EQ(m[24], m[4]) << "the text is drawn again";
  // For the 64 x 64 picture on the 1280 x 720 screen this is centred across, at 608, and flush
  // with the bottom, at 656.
  EXPECT_EQ(m[2], 640 - 32);
  EXPECT_EQ(m[3], 720 - 64);
}

}  // namespace
