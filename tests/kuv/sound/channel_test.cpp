// Sound channels through the real library: banks and handles, the volume
// law on what is heard, playing, fades, pauses and releases, posted commands.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "kuv/core/debug/trace.h"
#include "kuv/sound/channel/sound_core.h"
#include "kuv/sound/channel/volume_law.h"
#include "kuv/sound/mixer/mixer.h"
#include "tests/kuv/sound/sound_fixture.h"

namespace sound_test {
namespace {

using kuv::sound::GainOf;

// The law works out as 2000 x log10 of master x volume x primary, each taken as a share of 10000,
// with the fraction cut off. Master and primary at 5000 give log10(0.25), so -1204. The smallest
// volume above zero, 1, gives log10(0.0001), so -8000, which leaves a gap to the -10000 of
// silence.
TEST(VolumeLawTest, VolumesToAttenuation) {
  struct Case {
    int master, volume, primary, want;
  };
  const Case cases[] = {
      {0, 10000, 10000, -10000},                             // a master of 0 is silence
      {10000, 10000, 10000, 0},                              // everything full
      {10000, 5000, 10000, -602},                            // (int)(2000 x log10(0.5))
      {5000, 10000, 5000, -1204}, {10000, 10000, 30000, 0},  // a primary above 10000 attenuates nothing
      {10000, 10000, -5, -10000},                            // a negative one is silence, not log10 of it
      {10000, 1, 10000, -8000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kuv::sound::VolumeLaw(c.master, c.volume, c.primary), c.want)
        << c.master << " " << c.volume << " " << c.primary;
}

// A short static sound of one repeated stereo frame.
std::string Tone(int16_t level, uint32_t frames = 2000) {
  // Both channels of each frame hold the same level, hence frames * 2 samples. As the level is
  // constant, a pulled sample depends on the gain alone and not on where the cursor stands.
  return Wav(44100, 2, 16, Pcm16(std::vector<int16_t>(frames * 2, level)));
}

// One factor is moved at a time and put back to 10000 before the next, so each reading shows that
// factor's effect alone.
TEST_F(SoundTest, WhatIsHeardFollowsChannelMasterAndPrimaryVolumes) {
  Write("tone.wav", Tone(16000));
  const SoundHandle h = KuvSoundLoad("tone.wav", 1, nullptr);
  // The top four bits of a handle name the bank: a type 1 sound lives in bank 3, not in a bank of
  // its own number.
  ASSERT_EQ(h >> 28, 3u);
  ASSERT_EQ(KuvSoundPlay(h, 1), 1);
  EXPECT_EQ(Pull(10)[0], 16000);
  KuvSoundSetVolumeChannel(h, 5000);
  // The attenuation is cut to a whole number first, so the gain is slightly above one half: 16000
  // gives 8001, not 8000.
  EXPECT_EQ(Pull(10)[0], static_cast<int16_t>(__builtin_lrintf(16000 * GainOf(-602))));
  // The volume comes first and the type second: this sets the master of type 1 to 0.
  KuvSoundSetVolume(0, 1);
  EXPECT_EQ(Pull(10)[0], 0);
  KuvSoundSetVolume(10000, 1);
  KuvSoundSetVolumeChannel(h, 10000);
  KuvSoundSetPrimaryVolume(5000);
  EXPECT_EQ(KuvSoundGetPrimaryVolume(), 5000);
  EXPECT_EQ(Pull(10)[0], static_cast<int16_t>(__builtin_lrintf(16000 * GainOf(-602))));
  KuvSoundSetPrimaryVolume(10000);
  EXPECT_EQ(KuvSoundSetPanChannel(h, -1000), 1);
  const std::vector<int16_t> panned = Pull(10);
  EXPECT_EQ(panned[0], 16000);
  // A negative pan leaves the left side alone and attenuates the right by its amount: 16000 x
  // 10^(-1000 / 2000) = 5060.
  EXPECT_EQ(panned[1], 5060);
}

// Type 1 is heard in the other tests without a master being set; these types are not. The master
// is raised while the sound already plays, so the change has to reach a running voice and not just
// the next play.
TEST_F(SoundTest, TypesFourToSevenAreSilentUntilTheirMasterIsSet) {
  Write("tone.wav", Tone(12000));
  for (int type : {4, 5, 6, 7}) {
    SCOPED_TRACE(type);
    int master = -2;
    EXPECT_EQ(KuvSoundGetVolume(&master, type), 0);
    const SoundHandle h = KuvSoundLoad("tone.wav", type, nullptr);
    ASSERT_NE(h, 0u);
    KuvSoundPlay(h, 1);
    EXPECT_EQ(Pull(4)[0], 0);
    KuvSoundSetVolume(10000, type);
    EXPECT_EQ(Pull(4)[0], 12000) << "setting the master re-applies the law to the bank";
    KuvSoundRelease(h);
  }
}

// A handle is the bank in the top four bits with the channel's index below them. Types and banks
// do not match one to one: 1, 7 and 9 share bank 3, and type 2 goes to bank 7.
TEST_F(SoundTest, BanksByTypeHandlesAndTheFullBank) {
  Write("tone.wav", Tone(1, 16));
  struct Case {
    int type;
    uint32_t kind;
  };
  for (const Case& c : {Case{1, 3}, {7, 3}, {9, 3}, {2, 7}, {4, 4}, {5, 5}, {6, 6}}) {
    const SoundHandle h = KuvSoundLoad("tone.wav", c.type, nullptr);
    EXPECT_EQ(h >> 28, c.kind) << c.type;
    KuvSoundRelease(h);
  }
  EXPECT_EQ(KuvSoundLoadEx("tone.wav", 5, nullptr, 1.0f), 0u);
  // The count is of free channels, not of all: it falls from 64 to 0 as the bank fills.
  EXPECT_EQ(KuvSoundGetChannelCount(5), 64);
  std::vector<SoundHandle> loaded;
  for (int i = 0; i < 64; ++i) loaded.push_back(KuvSoundLoad("tone.wav", 5, nullptr));
  EXPECT_EQ(loaded.back(), (5u << 28) | 63u);
  EXPECT_EQ(KuvSoundGetChannelCount(5), 0);
  // Cleared first so that the log holds nothing but the line of the refused load.
  kuv::TraceClear();
  EXPECT_EQ(KuvSoundLoad("tone.wav", 5, nullptr), 0u);
  EXPECT_EQ(kuv::TraceLines(kuv::kErrorLogWindow), std::vector<std::string>{"[64] channel all use"});
  // One call empties the bank; the 64 handles need no release of their own.
  EXPECT_EQ(KuvSoundReleaseEx(5), 1);
  EXPECT_EQ(KuvSoundGetChannelCount(5), 64);

  // Handles naming no channel are refused like 0.
  for (SoundHandle bad : {0u, 8u << 28, (3u << 28) | 16u, (1u << 28) | 2u, 5u}) {
    EXPECT_EQ(KuvSoundPlay(bad, 0), 0) << bad;
    // Handle 0 reads as state 0, the same as a valid sound with no fade running, so the state
    // alone does not tell a caller that a load failed.
    EXPECT_EQ(KuvSoundGetState(bad), bad == 0 ? 0 : -1) << bad;
    EXPECT_EQ(KuvSoundGetVolumeChannel(bad), bad == 0 ? 0 : -1) << bad;
    EXPECT_EQ(KuvSoundGetFreq(bad), -1);
  }
  int out = 0;
  // The getters answer a type out of range with -1, but the setter and the parameter reads below
  // answer with 0.
  EXPECT_EQ(KuvSoundGetVolume(&out, 8), -1);
  EXPECT_EQ(KuvSoundGetVolume(&out, -1), -1);
  EXPECT_EQ(KuvSoundGetVolume(nullptr, 1), -1);
  EXPECT_EQ(KuvSoundSetVolume(100, -1), 0);
  EXPECT_EQ(KuvSoundSetVolume(100, 8), 0);
  EXPECT_EQ(KuvSoundGetStatus(2), -1);
  EXPECT_EQ(KuvSoundGetParam(-1, 7), 0);
  EXPECT_EQ(KuvSoundGetParamByType(7, 0, 7), 0);
  EXPECT_EQ(KuvSoundGetParamByType(5, 64, 7), 0);
}

// The state follows the fade, not the playing: 2 while fading out, 0 once no fade runs. Whether
// the sound plays has to be asked with KuvSoundPlayIs.
TEST_F(SoundTest, StopFadeOfZeroStopsAtOnceAndAFadeOutRunsOnTheFrameTime) {
  Write("tone.wav", Tone(10000));
  const SoundHandle h = KuvSoundLoad("tone.wav", 1, nullptr);
  KuvSoundPlay(h, 1);
  ASSERT_EQ(KuvSoundStopFade(h, 0), 1);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
  EXPECT_EQ(KuvSoundStopFade(h, 0), 0) << "no longer playing";

  // A stopped static sound stays loaded, so the same handle plays again.
  KuvSoundPlay(h, 1);
  ASSERT_EQ(KuvSoundStopFade(h, 100), 1);
  EXPECT_EQ(KuvSoundGetState(h), 2);
  // The second call reports success but does not shorten the running fade: 50 ms later the sound
  // is at half volume and still playing, as the first 100 ms demand.
  EXPECT_EQ(KuvSoundStopFade(h, 50), 1) << "already fading out";
  Frame(50);  // halfway: e x 0.5
  EXPECT_EQ(Pull(4)[0], static_cast<int16_t>(__builtin_lrintf(10000 * GainOf(-602))));
  EXPECT_EQ(KuvSoundPlayIs(h), 1);
  Frame(50);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
  EXPECT_EQ(KuvSoundGetState(h), 0);
}

TEST_F(SoundTest, PauseTwiceWithTheSameStateIsRefused) {
  Write("tone.wav", Tone(10000));
  const SoundHandle h = KuvSoundLoad("tone.wav", 1, nullptr);
  KuvSoundPlay(h, 1);
  EXPECT_EQ(KuvSoundPause(h, 1, 0), 1);
  EXPECT_EQ(KuvSoundPause(h, 1, 0), 0);
  // A frame runs between the call and the check, so the test does not rely on the pause having
  // taken effect when KuvSoundPause returns.
  Frame(1);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
  Pull(100);
  EXPECT_EQ(KuvSoundPause(h, 0, 0), 1);
  EXPECT_EQ(KuvSoundPause(h, 0, 0), 0);
  Frame(1);
  EXPECT_EQ(KuvSoundPlayIs(h), 1);
  EXPECT_EQ(Pull(4)[0], 10000);
}

// The number given to KuvSoundReleaseEx is not simply a sound type: 7 empties the voice streams,
// while sounds of type 7 go with 1, whose bank they share.
TEST_F(SoundTest, ReleaseExSevenReleasesTheVoiceStreamsNotTypeSeven) {
  Write("tone.wav", Tone(1, 16));
  Write("v.bin", VoiceStream(Pcm16(Ramp(100)), 10, 0, 10));
  const SoundHandle voice = KuvSoundLoadVerEpeg("v.bin");
  const SoundHandle seven = KuvSoundLoad("tone.wav", 7, nullptr);
  ASSERT_EQ(voice, 1u << 28);
  ASSERT_EQ(seven >> 28, 3u);
  EXPECT_EQ(KuvSoundGetParamByType(0, 0, 7), 1);
  KuvSoundReleaseEx(7);
  EXPECT_EQ(KuvSoundGetParamByType(0, 0, 7), 0);
  EXPECT_EQ(KuvSoundGetState(voice), -1);
  EXPECT_EQ(KuvSoundGetState(seven), 0);
  KuvSoundReleaseEx(1);
  EXPECT_EQ(KuvSoundGetState(seven), -1);
}

TEST_F(SoundTest, ReservedMusicChannelsAndCopies) {
  Write("tone.wav", Tone(3000, 64));
  const SoundHandle r0 = KuvSoundLoadSetReserved(0, 3);
  const SoundHandle r1 = KuvSoundLoadSetReserved(0, 3);
  EXPECT_EQ(r0, 2u << 28);
  EXPECT_EQ(r1, (2u << 28) | 1u);
  EXPECT_EQ(KuvSoundLoadSetReserved(0, 3), 0u);
  EXPECT_EQ(KuvSoundLoadSetReserved(0, 1), 0u);
  EXPECT_EQ(KuvSoundLoad("tone.wav", 3, nullptr), 0u) << "both music channels are reserved";
  EXPECT_EQ(KuvSoundGetParam(1, 18), 1);
  // With r0 still reserved, the load has to take the second channel, so its handle equals r1.
  EXPECT_EQ(KuvSoundSetReserved(3, r1, 0), 1);
  EXPECT_EQ(KuvSoundLoad("tone.wav", 3, nullptr), r1);
  KuvSoundReleaseEx(3);
  EXPECT_EQ(KuvSoundGetParam(0, 17), 0);

  const SoundHandle a = KuvSoundLoad("tone.wav", 1, nullptr);
  const SoundHandle b = KuvSoundCopy(a, 4);
  ASSERT_EQ(b >> 28, 4u);
  EXPECT_EQ(KuvSoundCopy(a, 3), 0u) << "not into the music streams";
  EXPECT_EQ(KuvSoundCopy(a, 0), 0u);
  KuvSoundSetVolume(10000, 1);
  KuvSoundRelease(a);  // the copy keeps the shared data
  // The copy belongs to type 4, whose master starts silent; without this line the pull would read
  // 0 whatever became of the data.
  KuvSoundSetVolume(10000, 4);
  KuvSoundPlay(b, 1);
  EXPECT_EQ(Pull(4)[0], 3000);
}

// Eleven calls are timed and the median, ms[5] after sorting, is judged, so up to five calls
// delayed by a loaded machine do not fail the test.
TEST_F(SoundTest, PostedCommandsReturnAsSoonAsTheThreadTakesThem) {
  Write("tone.wav", Tone(100, 44100));
  const SoundHandle h = KuvSoundLoad("tone.wav", 3, nullptr);
  ASSERT_NE(h, 0u);
  std::vector<double> ms;
  for (int i = 0; i < 11; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    KuvSoundPlay(h, 1);
    auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    EXPECT_EQ(KuvSoundGetStatus(0), 5);
    host::SleepMs(3);
    KuvSoundPause(h, 1, 0);
    Frame(1);
    KuvSoundPause(h, 0, 0);
    Frame(1);
  }
  std::sort(ms.begin(), ms.end());
  EXPECT_LT(ms[ms.size() / 2], 5.0) << "woken, not waiting for the 10 ms step";
  // Unlike a static sound, a music stream does not survive its stop: the handle is dead and the
  // file has to be loaded again.
  EXPECT_EQ(KuvSoundStop(h), 1);
  EXPECT_EQ(KuvSoundGetState(h), -1) << "a stopped music stream is closed";
}

TEST_F(SoundTest, MusicFadesInOnTheFrameTimeAndAPausedStreamKeepsItsPlace) {
  const std::vector<int16_t> src = std::vector<int16_t>(2 * 44100, 20000);
  Write("m.wav", Wav(44100, 2, 16, Pcm16(src)));
  const SoundHandle h = KuvSoundLoad("m.wav", 3, nullptr);
  // State 1 stands for fading in; it returns to 0 when the 100 ms are over, although the stream
  // plays on.
  ASSERT_EQ(KuvSoundPlayFade(h, 1, 100), 1);
  EXPECT_EQ(KuvSoundGetState(h), 1);
  Frame(50);
  const std::vector<int16_t> half = Pull(64);
  // The pull is interleaved, so index 2 * 40 is the left sample of frame 40.
  EXPECT_EQ(half[2 * 40], static_cast<int16_t>(__builtin_lrintf(20000 * GainOf(-602))));
  Frame(50);
  EXPECT_EQ(KuvSoundGetState(h), 0);
  EXPECT_EQ(Pull(1)[0], 20000);

  ASSERT_EQ(KuvSoundPause(h, 1, 0), 1);
  Frame(1);
  Pull(1000);  // nothing moves while paused; the stop notification is handled
  EXPECT_EQ(KuvSoundGetStatus(0), 5);
  EXPECT_EQ(KuvSoundGetParam(0, 12), 1);
  EXPECT_EQ(KuvSoundGetParam(0, 7), 1) << "a paused stream stays loaded";
  const int cursor = KuvSoundGetParam(0, 22);
  EXPECT_EQ(KuvSoundGetParam(0, 6), cursor);
  ASSERT_EQ(KuvSoundPause(h, 0, 0), 1);
  Frame(1);
  EXPECT_EQ(Pull(1)[0], 20000) << "resumed at full volume";
  // One pulled frame of 16-bit stereo is 4 bytes, so the stream goes on from the held position.
  EXPECT_EQ(KuvSoundGetParam(0, 6), cursor + 4);
}

// The name is 40 bytes long. Fifteen characters fill 30 bytes and a sixteenth would be split at
// 31, so the cut falls at 30. With a single byte in front, 1 + 30 uses all 31. The last copy shows
// that a shorter name leaves nothing of the longer one behind.
TEST(SoundNameTest, NamesAreCutToThirtyOneBytesAtACharacterBoundary) {
  kuv::sound::SoundChannel c;
  const std::string kana = "\x82\xA0";  // one double-byte character
  std::string name;
  for (int i = 0; i < 20; ++i) name += kana;
  kuv::sound::CopyName(c, name.c_str());
  EXPECT_EQ(std::strlen(c.name), 30u);
  kuv::sound::CopyName(c, ("a" + name).c_str());
  EXPECT_EQ(std::strlen(c.name), 31u);
  kuv::sound::CopyName(c, "short.ogg");
  EXPECT_STREQ(c.name, "short.ogg");
}

// The setter returns the speed it replaces, already clamped: 300 is kept as 200, which the second
// call hands back, and -1 is kept as 0.
TEST_F(SoundTest, VoiceSpeedIsKeptClamped) {
  EXPECT_EQ(KuvSetVoiceSpeed(300.0f), 0.0f);
  EXPECT_EQ(KuvGetVoiceSpeed(), 200.0f);
  EXPECT_EQ(KuvSetVoiceSpeed(-1.0f), 200.0f);
  EXPECT_EQ(KuvGetVoiceSpeed(), 0.0f);
}

// Based on CoreTest and not on SoundTest, because the test makes the KuvInit call itself and
// expects it to fail.
class SoundStartTest : public CoreTest {};

TEST_F(SoundStartTest, OnlyAThreadThatCannotStartFailsTheStart) {
  kuv::sound::SetOutputMode(kuv::sound::OutputMode::kManual);
  // Both settings have to be in place before KuvInit, which starts the sound thread.
  kuv::sound::FailNextSoundThread(true);
  StartupParams p = Defaults();
  EXPECT_EQ(KuvInit(&p), 0);
  const std::vector<CapturedBox> boxes = Boxes();
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "サウンドの初期化に失敗。");
  EXPECT_EQ(boxes[0].caption, "Sound Initialize Error");
  EXPECT_NE(boxes[0].style & host::kMbIconWarning, 0u);
  // The mode is set through a free function and would otherwise stay manual after this test.
  kuv::sound::SetOutputMode(kuv::sound::OutputMode::kAuto);
}

}  // namespace
}  // namespace sound_test
