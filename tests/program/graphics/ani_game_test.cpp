// .ani programs in the real Game on the stepped frame clock (20 ms): one
// named by a layer image's graphic.dat record, and sp_set_anime's start
// flag; kept offsets read back into the SystemMemory of system.dat.
#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "tools/aniwrite/aniwrite_writer.h"
#include "tools/fontwrite/fontwriter.h"

namespace {

// The script copies what sp_get_offset put in T[100] into S[0] to S[3], because system memory can
// still be read back after the game has exited. Layer 5 gets its program through the WALKER
// record, while layers 6 and 7 are given the same program by name with start flags 0 and 1.
TEST(AniInTheRealGame, ARecordsProgramPlaysAfterRunAndKeepsItsPlace) {
  GameFolder game(R"(
    sp_set file(WALKER), 5, 0, 0
    run 0, 0, 0
    wait 1200, 0
    mov W3, 100
    sp_get_offset 5, 100
    mov W1, T[W3]
    mov W0, 0
    mov S[W0], W1

    sp_set file(CHARA), 6, 0, 0
    sp_set file(CHARA), 7, 0, 0
    run 0, 0, 0
    sp_set_anime 6, file(MOVER), 0
    sp_set_anime 7, file(MOVER), 1
    wait 1200, 0
    sp_get_offset 6, 100
    mov W1, T[W3]
    mov W0, 1
    mov S[W0], W1
    sp_get_offset 7, 100
    mov W1, T[W3]
    mov W0, 2
    mov S[W0], W1
    run 0, 0, 0
    wait 1200, 0
    sp_get_offset 7, 100
    mov W1, T[W3]
    mov W0, 3
    mov S[W0], W1
    end
  )");
  std::vector<uint32_t> pixels(64 * 32, 0xFF2080E0);
  std::string error, bytes;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File("chara.png"), pixels.data(), 64, 32, true, &error)) << error;
  // The move ends after 500 ms and the script reads after 1200, so the program is over by then.
  // Without keep its release would drop the 40.
  ASSERT_TRUE(aniwrite::Build("move 40 0 0 500\nwait 500\nkeep\nend\n", &bytes, &error)) << error;
  game.Write("mover.ani", bytes);
  game.WriteGraphicDat("WALKER 0x4000 CHARA MOVER 0 0 0 0 100 0 0 0\n");
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=20"}), 0) << game.Output();
  const std::vector<int32_t> m = game.SystemMemory();
  // An empty memory must stop the test here, since the checks below index it.
  ASSERT_FALSE(m.empty()) << game.Output();
  EXPECT_EQ(m[0], 40) << game.Output();
  EXPECT_EQ(m[1], 40) << "start flag 0 plays at once";
  // S[2] is read before the next run and S[3] after it.
  EXPECT_EQ(m[2], 0) << "start flag 1 waits for the next run";
  EXPECT_EQ(m[3], 40);
  const std::string out = game.Output();
  for (const char* name : {"sp_set_anime", "AdvAnimUpdate", "AdvAnimReleaseAll"})
    EXPECT_EQ(out.find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace
