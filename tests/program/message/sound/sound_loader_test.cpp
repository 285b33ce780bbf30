// The loader, the pan mappings and the persistent sound settings.
#include "program/message/sound/sound_loader.h"
#include "program/engine/system/sound_settings.h"
#include "program/message/sound/bgm.h"
#include "tests/program/message/sound/sound_fixture.h"

namespace {

// The fixture holds SE_A only as SE_A.wav and has no sound at all named NONE, so the first load
// has to fall through to its second try and the NONE loads miss on both.
TEST(SoundLoader, TriesOggThenWavAndTracesAMissingSoundUnlessItIsAVoice) {
  SoundWorld w;
  SoundHandle h = AdvSoundLoad(w.ctx, "SE_A", 5, 0.0f, nullptr);
  EXPECT_EQ(h, 0x50000000u);
  // Both attempts stand in the log in order: the .ogg try answers handle 0, which is what sends
  // the loader on to the .wav.
  EXPECT_EQ(w.kuv.SoundCalls("KuvSoundLoad "), (std::vector<std::string>{"KuvSoundLoad SE_A.ogg 5 - -> 00000000",
                                                                         "KuvSoundLoad SE_A.wav 5 - -> 50000000"}));
  EXPECT_EQ(AdvSoundLoad(w.ctx, "NONE", 3, 0.0f, nullptr), 0u);
  EXPECT_TRUE(w.Traced(0, "sound load error [NONE]"));
  // The type 3 miss has just left its line in window 0; without this clear the emptiness check
  // after the type 1 load would see that old line.
  w.kuv.traces.clear();
  EXPECT_EQ(AdvSoundLoad(w.ctx, "NONE", 1, 0.0f, nullptr), 0u);
  EXPECT_TRUE(w.kuv.TraceTexts(0).empty());
  // Type 4 louder than 1 is amplified at load; another type ignores the gain.
  w.kuv.AddSound("LOUD.ogg");
  EXPECT_EQ(AdvSoundLoad(w.ctx, "LOUD", 4, 1.5f, nullptr), 0x40000000u);
  EXPECT_TRUE(w.Logged("KuvSoundLoadEx LOUD.ogg 4 1.5 -> 40000000"));
  EXPECT_EQ(AdvSoundLoad(w.ctx, "LOUD", 6, 1.5f, nullptr), 0x60000000u);
}

// Both sounds exist in the fixture, so handle 0 for SE_A comes from the skip state and not from a
// missing file. BGM_A gets a valid handle although no KuvSoundLoad call is logged: its channel is
// reserved but holds no data.
TEST(SoundLoader, WhileFastForwardingOnlyBgmGetsAReservedSilentChannel) {
  SoundWorld w;
  w.ctx->state.sceneSkip = 1;
  EXPECT_EQ(AdvSoundLoad(w.ctx, "SE_A", 5, 0.0f, nullptr), 0u);
  const SoundLoopInfo loop{1, 4, 8, 0};
  const SoundHandle h = AdvSoundLoad(w.ctx, "BGM_A", 3, 0.0f, &loop);
  EXPECT_EQ(h, 0x20000000u);
  EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundLoad ").empty());
  EXPECT_TRUE(w.kuv.SoundOf(h)->reserved);
  EXPECT_FALSE(w.kuv.SoundOf(h)->loaded);
}

TEST(SoundLoader, PanFromIndexOnA1280PixelScreen) {
  SoundWorld w;
  // Index 10 is the centre and each step is a tenth of the amplitude: 7 gives (7 - 10) * 300 =
  // -900. Indices below 0 or above 20 are held at the ends, -3000 and 3000.
  w.sound().panAmplitude = 3000;
  // 13 lands on 899: the single-precision product lies just below 900.
  const std::pair<int, int> cases[] = {{-1, -3000}, {0, -3000}, {7, -900}, {10, 0}, {13, 899}, {20, 3000}, {21, 3000}};
  for (auto [index, pan] : cases) EXPECT_EQ(AdvPanFromIndex(w.ctx, index), pan) << index;
  // Pixel positions are held in the same way: anything left of 0 or right of 1280 gets the full
  // amplitude of its side.
  EXPECT_EQ(AdvPanFromX(w.ctx, -5), -3000);
  EXPECT_EQ(AdvPanFromX(w.ctx, 1281), 3000);
  // No screen width: centred rather than a division by zero.
  AdvStartupSettings().screenWidth = 0;
  EXPECT_EQ(AdvPanFromIndex(w.ctx, 3), 0);
  EXPECT_EQ(AdvPanFromX(w.ctx, 3), 0);
}

// The lowered level is 40 percent of 5000, truncated to a whole number, so a product just under
// 2000 ends as 1999. Passing false brings back the plain 5000.
TEST(SoundLoader, LoweredBgmLevelIsFormedInSinglePrecision) {
  SoundWorld w;
  SoundState& s = w.sound();
  s.bgmAutoVolumeOn = 1;
  s.bgmAutoVolumeFactor = 1;
  s.bgmAutoVolume = 40;
  s.bgmVolume = 5000;
  s.bgmOn = 1;
  AdvBgmAutoVolumeApply(w.ctx, true);
  EXPECT_EQ(w.kuv.typeVolumes[3], 1999);  // double arithmetic would give 2000
  AdvBgmAutoVolumeApply(w.ctx, false);
  EXPECT_EQ(w.kuv.typeVolumes[3], 5000);
  s.bgmAutoVolumeOn = 0;
  // 7 is neither the lowered nor the full level, so finding it afterwards shows that the call
  // leaves the platform alone while the switch is off.
  w.kuv.typeVolumes[3] = 7;
  AdvBgmAutoVolumeApply(w.ctx, true);
  EXPECT_EQ(w.kuv.typeVolumes[3], 7);
}

// The stored sound block of system.dat through the commands, the bytes and
// a fresh start.
std::string StoredBlock(GameContext* ctx) {
  // The block is turned into bytes field by field through its layout, so the tests compare what
  // would be stored and not the struct's memory.
  SoundSettingsBlock b = AdvSoundSettingsGet(ctx);
  return host::RecordBytes(b, AdvSoundSettingsLayout);
}

// The reverse of StoredBlock. Put fills the sound state and Apply sends that state to the
// platform, so Put has to come first. A failed ASSERT here leaves only this helper; the calling
// test runs on.
void Start(SoundWorld& w, const std::string& bytes) {
  SoundSettingsBlock b{};
  ASSERT_TRUE(host::ReadRecord(bytes.data(), bytes.size(), b, AdvSoundSettingsLayout));
  AdvSoundSettingsPut(w.ctx, b);
  AdvSoundSettingsApply(w.ctx);
}

TEST(SoundSettings, TheMasterVolumeAndTheMutesOutliveTheProgram) {
  // These strings are declared outside the blocks because they are all that passes from one world
  // to the next.
  std::string stored, muted;
  {
    SoundWorld w;
    AdvSoundSettingsDefault(w.ctx);
    // The command takes percent and the state holds hundredths of a percent: 80 becomes 8000.
    ASSERT_EQ(w.Run(CMD_set_master_volume, {80}), 1);
    EXPECT_EQ(w.kuv.primaryVolume, 8000);
    stored = StoredBlock(w.ctx);
    ASSERT_EQ(stored.size(), 2952u);
    EXPECT_EQ(Le32(stored, 0), 8000u);  // file offset 818
    ASSERT_EQ(w.Run(CMD_mute_master_volume, {1}), 1);
    EXPECT_EQ(w.kuv.primaryVolume, 0);
    muted = StoredBlock(w.ctx);
  }
  {
    SoundWorld w;
    Start(w, stored);
    EXPECT_EQ(w.kuv.primaryVolume, 8000);
    // The untouched BGV default (0 with factor 1) leaves the platform's level.
    EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundSetVolume 0 2").empty());
    // Reading the block back gives identical bytes, so a start does not alter the stored settings.
    EXPECT_EQ(StoredBlock(w.ctx), stored);
  }
  {
    SoundWorld w;
    Start(w, muted);
    EXPECT_EQ(w.kuv.primaryVolume, 0);
  }
  {
    // A stored BGV mute is in force from the start.
    SoundWorld w;
    AdvSoundSettingsDefault(w.ctx);
    // The volume is left well above 0 so that the silence checked below can come only from the
    // switch.
    w.sound().bgvVolume = 6000;
    w.sound().bgvOn = 0;
    const std::string bytes = StoredBlock(w.ctx);
    SoundWorld next;
    // A full level is set beforehand; a start that sent nothing for type 2 would leave 10000 here
    // and fail the check.
    next.kuv.typeVolumes[2] = 10000;
    Start(next, bytes);
    EXPECT_EQ(next.kuv.typeVolumes[2], 0);
  }
}

TEST(SoundSettings, WordsFromTheFileReachThePlatformInRange) {
  SoundWorld w;
  SoundState& s = w.sound();
  // 20000 is cut to 10000, and a switch of 7 counts as on. The BGM volume of -5 reaches type 3 as
  // 0, and the voice volume of 3000 reaches type 1 as 0 because its switch is off.
  s.masterVolume = 20000;
  s.masterOn = 7;
  s.bgmVolume = -5;
  s.bgmOn = 1;
  s.voiceVolume = 3000;
  s.voiceOn = 0;
  AdvSoundSettingsApply(w.ctx);
  EXPECT_EQ(w.kuv.primaryVolume, 10000);
  EXPECT_TRUE(w.Logged("KuvSoundSetVolume 0 3"));
  EXPECT_TRUE(w.Logged("KuvSoundSetVolume 0 1"));
  // set_master_volume keeps the script's value; the platform gets full scale.
  ASSERT_EQ(w.Run(CMD_set_master_volume, {150}), 1);
  EXPECT_EQ(s.masterVolume, 15000);
  EXPECT_EQ(w.kuv.primaryVolume, 10000);
  // The getter divides the uncut state value, 15000 / 100 = 150, so a script reads back what it
  // set.
  ASSERT_EQ(w.Run(CMD_get_master_volume, {}), 1);
  EXPECT_EQ(w.Result(), 150);
}

}  // namespace
