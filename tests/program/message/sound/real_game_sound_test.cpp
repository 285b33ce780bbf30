// The sound module in the real Game, headless with SDL's dummy audio: a
// looping BGM analysed by the spectrum commands, a one-shot SE that ends,
// and the master volume kept in system.dat. And the command groups.
#include "program/engine/vm/command_table.h"
#include "program/main/modules.h"
#include "tests/program/message/sound/wav_fixture.h"
#include "tests/support/game_folder.h"

namespace {

// Runs a whole script in the game and judges it by the five numbers it stores in system memory.
// The script waits until the music's position grows, keeps the highest value of band 13 over ten
// frames, then plays a sound effect and polls its channel until the query gives -1. Both waits
// give up after about 600 frames, so a silent device ends in a failed check and not in a hang.
TEST(SoundInTheRealGame, TheSpectrumOfALoopingBgmAndAnSeThatEnds) {
  GameFolder game(R"(
    set_master_volume 80
    bgm_play -1, file(TONE440), 1, 0, 0, 0, 0 -> W1
    get_bgm_pos -1, 3 -> W2
    mov W20, 0
  @grow:
    wait_yield
    add W20, 1
    mov W21, W20
    gt W21, 600
    jz @poll, W21
    jmp @spectrum
  @poll:
    get_bgm_pos -1, 3 -> W3
    mov W4, W3
    gt W4, W2
    jz @grow, W4
  @spectrum:
    spectrum_init 0, 0 -> W5
    sound_ch_to_kuv_ch_ex 3, 0 -> W6
    spectrum_set_sound W6
    mov W7, 0
    mov W8, 0
  @frame:
    spectrum_update W6
    spectrum_get_band 13, 0 -> W9
    mov W10, W9
    gt W10, W7
    jz @kept, W10
    mov W7, W9
  @kept:
    wait_yield
    add W8, 1
    mov W10, W8
    lt W10, 10
    jz @measured, W10
    jmp @frame
  @measured:
    get_bgm_ch -> W11
    se_play_ex -1, file(BEEP), 0, 0, 0 -> W12
    sound_ch_to_kuv_ch 4, W12 -> W13
    mov W20, 0
  @beep:
    wait_yield
    add W20, 1
    sound_ch_to_kuv_ch 4, W12 -> W14
    mov W15, W14
    eq W15, -1
    jz @more, W15
    jmp @done
  @more:
    mov W21, W20
    lt W21, 600
    jz @done, W21
    jmp @beep
  @done:
    spectrum_release
    mov W0, 0
    mov S[W0], W7
    mov W0, 1
    mov S[W0], W11
    mov W0, 2
    mov S[W0], W13
    mov W0, 3
    mov S[W0], W14
    mov W0, 4
    mov S[W0], W20
    end
  )");
  game.Write("TONE440.wav", Wav(440, 3.0));
  // A tenth of a second, so the effect should end long before the frame limit.
  game.Write("BEEP.wav", Wav(1000, 0.1));
  ASSERT_EQ(game.Run({"KUV_TRACE=1"}), 0) << game.Output();
  const std::vector<int32_t> memory = game.SystemMemory();
  // ASSERT, because the lines below index this memory.
  ASSERT_FALSE(memory.empty()) << game.Output();
  EXPECT_GE(memory[0], 58) << game.Output();
  // A play on channel -1 lands on channel 0.
  EXPECT_EQ(memory[1], 0);
  EXPECT_GE(memory[2], 0);  // the SE was playing
  // The polling loop also ends at its frame limit; -1 tells a finished effect from a wait that ran
  // out.
  EXPECT_EQ(memory[3], -1) << "frames waited: " << memory[4];
  const std::string system = game.Read("save/system.dat");
  // The volume takes four bytes from 818, so the file must reach 822. It is stored in hundredths:
  // 80 becomes 8000.
  ASSERT_GE(system.size(), 822u);
  EXPECT_EQ(Le32(system, 818), 8000u);
  for (const char* name : {"AdvSoundUpdate", "AdvSeReleaseAll", "AdvBgmRelease"})
    EXPECT_EQ(game.Output().find(std::string(name) + " : not built"), std::string::npos) << name;
}

TEST(SoundCommands, EveryCommandOfTheBgmAndSeGroupsIsBuilt) {
  FakeKuv kuv;
  // The modules must register their handlers before the table is searched.
  AdvModulesInstall();
  int built = 0;
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  for (size_t i = 0; i < count; ++i) {
    const CommandInfo& c = list[i];
    if (c.group != CMD_GROUP_BGM && c.group != CMD_GROUP_SE) continue;
    EXPECT_NE(AdvCommandTable().Find(c.code), AdvCommandNotBuilt) << c.name;
    ++built;
  }
  // Counted by group, so a command missing from the list is noticed too.
  EXPECT_EQ(built, 29 + 19);
}

}  // namespace
