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
    end
  )");
  game.Write("VO_T0001.wav", Wav(500, 0.3));
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
  const std::vector<int32_t> memory = game.SystemMemory();
  ASSERT_FALSE(memory.empty()) << game.Output();
  // The frames the command held the script, at 60 per second.
  const int frames = int(std::lround(memory[0] * 60.0 / 1000.0));
  RecordProperty("held_ms", memory[0]);
  EXPECT_NEAR(frames, 18, 3) << memory[0] << " ms\n" << game.Output();
  EXPECT_EQ(memory[1], 0);
  EXPECT_EQ(memory[2], 0);
  for (const char* name : {"AdvVoiceRelease", "AdvBgvChannelsInit", "AdvVoiceWaitIs"})
    EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace
