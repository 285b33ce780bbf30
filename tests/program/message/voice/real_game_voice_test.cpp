// The voices in the real Game, headless with SDL's dummy audio: voice_play
// with the wait flag holds the script for as long as a 300 ms voice lasts.
#include "tests/program/message/sound/wav_fixture.h"
#include "tests/support/game_folder.h"

namespace {

TEST(VoiceInTheRealGame, AWaitedVoiceHoldsTheScriptForItsLength) {
  GameFolder game(R"(
    voice_check_enable 1
    get_tick -> W1
    voice_play 0, file(VO_T0001), 2, 0 -> W2
    get_tick -> W3
    is_voice_playing -> W4
    sub W3, W1
    mov W0, 0
    mov S[W0], W3
    mov W0, 1
    mov S[W0], W4
    mov W0, 2
    mov S[W0], W2
    get_tick -> W5
    mov W20, 0
  @pace:
    wait_yield
    add W20, 1
    mov W21, W20
    lt W21, 18
    jz @paced, W21
    jmp @pace
  @paced:
    get_tick -> W6
    sub W6, W5
    mov W0, 3
    mov S[W0], W6
    end
  )");
  game.Write("VO_T0001.wav", Wav(500, 0.3));
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
  const std::vector<int32_t> memory = game.SystemMemory();
  ASSERT_FALSE(memory.empty()) << game.Output();
  // The whole frames the command held the script: its time over the time of
  // 18 frames the game ran just after (60 per second on an idle machine).
  ASSERT_GT(memory[3], 0);
  const int frames = int(memory[0] * 18 / memory[3]);
  RecordProperty("held_ms", memory[0]);
  RecordProperty("ms_per_18_frames", memory[3]);
  EXPECT_NEAR(frames, 18, 3) << memory[0] << " ms, 18 frames in " << memory[3] << " ms\n" << game.Output();
  EXPECT_EQ(memory[1], 0);
  EXPECT_EQ(memory[2], 0);
  for (const char* name : {"AdvVoiceRelease", "AdvBgvChannelsInit", "AdvVoiceWaitIs"})
    EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace
