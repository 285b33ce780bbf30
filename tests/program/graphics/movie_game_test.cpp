// Movies in the real Game, headless: a movie sprite played on a layer and
// waited for, a full-window video that ends and lets the script go on, and
// a wait that a clear of its layer ends. The movies are made with the
// ffmpeg tool at test time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/game_folder.h"

namespace {

// An MPEG-1 movie without sound, 64 x 48 at 25 fps, of the given seconds.
bool MakeMovie(const std::string& path, const char* seconds) {
  const std::string cmd = std::string("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                      "\"testsrc=s=64x48:r=25:d=") +
                          seconds + "\" -c:v mpeg1video -q:v 4 -an -f mpeg '" + path + "'";
  return std::system(cmd.c_str()) == 0;
}

TEST(MoviesInTheRealGame, MovieSpriteWaitWindowVideoAndAClearDuringTheWait) {
  GameFolder game(R"(
    msp_set file(LONG), 0, 0, 0, 0, 0, 0, 0 -> W1
    get_tick -> W2
    msp_wait 0
    get_tick -> W3
    msp_get_state 0 -> W4
    sub W3, W2
    get_tick -> W2
    movie_play file(SHORT), 0
    get_tick -> W5
    sub W5, W2
    msp_set file(LONG), 1, 0, 0, 0, 1, 0, 0 -> W6
    create_thread @clear
    get_tick -> W2
    msp_wait 1
    get_tick -> W7
    sub W7, W2
    is_sp 1 -> W8
    mov W20, 0
    mov S[W20], W1
    mov W20, 1
    mov S[W20], W3
    mov W20, 2
    mov S[W20], W4
    mov W20, 3
    mov S[W20], W5
    mov W20, 4
    mov S[W20], W6
    mov W20, 5
    mov S[W20], W7
    mov W20, 6
    mov S[W20], W8
    end
  @clear:
    add W10, 1
    mov W11, W10
    lt W11, 10
    jz @now, W11
    ret
  @now:
    sp_cls 1
    exit_thread
    ret
  )");
  ASSERT_TRUE(MakeMovie(game.File("long.mpg"), "2")) << "ffmpeg could not make the movie";
  ASSERT_TRUE(MakeMovie(game.File("short.mpg"), "0.4"));
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
  const std::vector<int32_t> m = game.SystemMemory();
  ASSERT_FALSE(m.empty()) << game.Output();
  EXPECT_EQ(m[0], 1) << "msp_set played";
  EXPECT_GE(m[1], 1700) << "msp_wait returned after the movie's 2 s";
  EXPECT_LT(m[1], 6000);
  EXPECT_TRUE(m[2] & 0x04) << "ended: " << m[2];
  EXPECT_GE(m[3], 300) << "movie_play held the script while the video played";
  EXPECT_LT(m[3], 5000);
  EXPECT_EQ(m[4], 1);
  EXPECT_LT(m[5], 1500) << "the clear ended the wait before the movie's end";
  EXPECT_EQ(m[6], 0);
  const std::string out = game.Output();
  EXPECT_NE(out.find("movie_play  SHORT.mpg"), std::string::npos) << out;
  for (const char* name : {"movie_play", "msp_set", "msp_wait", "msp_get_state", "sp_cls", "AdvBgmAutoVolumeApply"})
    EXPECT_EQ(out.find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace
