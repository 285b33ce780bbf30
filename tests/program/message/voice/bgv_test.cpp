// Background voices: the automatic pause for a matching voice, the script's
// own pause, stop, mute, the per-frame release and the snapshot block.
#include <functional>

#include "program/message/voice/bgv.h"
#include "tests/program/message/voice/voice_fixture.h"

namespace {

// Background-voice commands run against a VoiceWorld, and the checks read both the channel records
// and the log of platform sound calls. Each scene is a name with a body, run by BgvScene in a new
// world after the channels are initialised. Scenes turn a channel's handle into text to find the
// exact call in the log, and must take it before a release, which sets the handle to 0. The
// snapshot test saves the channels to bytes, edits some records, releases everything and loads the
// result.
struct Scene {
  const char* name;
  std::function<void(VoiceWorld&)> run;
};

// The bodies return void because ASSERT_ macros leave their function with a plain return; a
// failure ends only that scene's body.
const Scene kScenes[] = {
    {"a keyed channel pauses over 100 ms for its voice and resumes over 1000 ms when the slot is released",
     [](VoiceWorld& w) {
       // The key VO_A matches VO_A0001 and not VO_B0001, so only the second voice below pauses the
       // channel.
       ASSERT_EQ(w.Run(CMD_set_bgv_auto_volume, {2, w.F("VO_A")}), 1);
       ASSERT_EQ(w.Run(CMD_bgv_play, {2, w.F("BGV_LOOP"), 1, 0}), 1);
       EXPECT_EQ(w.Result(), 2);
       const std::string h = w.Hex(w.sound().bgvChannels[2].handle);
       const std::string pause = "KuvSoundPause " + h + " 1 100";
       ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_B0001"), 0, 0}), 1);
       EXPECT_TRUE(w.kuv.SoundCalls(pause).empty());
       ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
       EXPECT_EQ(w.kuv.SoundCalls(pause).size(), 1u);
       w.Frame(100);
       // Emptying the log here leaves only the calls of the next frame, where the resume is
       // expected.
       w.kuv.soundLog.clear();
       w.Frame(400);  // the voice has ended
       EXPECT_TRUE(w.Logged("KuvSoundPause " + h + " 0 1000"));
       EXPECT_EQ(w.Slot(0), 0u);
     }},
    {"a channel the script paused is neither paused nor resumed for a voice",
     [](VoiceWorld& w) {
       ASSERT_EQ(w.Run(CMD_set_bgv_auto_volume, {0, w.F("VO_A")}), 1);
       // Channel -1 asks for a free one, which is channel 0 here.
       ASSERT_EQ(w.Run(CMD_bgv_play, {-1, w.F("BGV_LOOP"), 1, 0}), 1);
       ASSERT_EQ(w.Run(CMD_bgv_pause, {0, 1, 50}), 1);
       ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
       w.Frame(400);
       const std::string h = w.Hex(w.sound().bgvChannels[0].handle);
       // The whole list of pause calls is compared, so an added automatic pause or resume would
       // fail the scene.
       EXPECT_EQ(w.kuv.SoundCalls("KuvSoundPause"), (std::vector<std::string>{"KuvSoundPause " + h + " 1 50"}));
       // A finished channel the script paused stays loaded.
       EXPECT_NE(w.sound().bgvChannels[0].handle, 0u);
     }},
    {"bgv_stop with a fade under bgv_mute 1 releases at once and keeps the switches",
     [](VoiceWorld& w) {
       ASSERT_EQ(w.Run(CMD_bgv_play, {1, w.F("BGV_LOOP"), 1, 0}), 1);
       // Set by hand to show that the stop keeps it while clearing the handle and the name.
       w.sound().bgvChannels[1].autoPause = 1;
       const std::string h = w.Hex(w.sound().bgvChannels[1].handle);
       ASSERT_EQ(w.Run(CMD_bgv_mute, {1}), 1);
       EXPECT_EQ(w.kuv.typeVolumes[2], 0);
       ASSERT_EQ(w.Run(CMD_bgv_stop, {-1, 500}), 1);
       // The trace shows 0 although 500 was given: under the mute the fade time is dropped before
       // the stop is carried out.
       EXPECT_TRUE(w.Traced(10, "bgv_stop  -1, 0"));
       EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundStopFade").empty());
       EXPECT_TRUE(w.Logged("KuvSoundRelease " + h));
       const BgvChannel& r = w.sound().bgvChannels[1];
       EXPECT_EQ(r.handle, 0u);
       EXPECT_EQ(r.nameOperand, 0u);
       EXPECT_EQ(r.autoPause, 1);
       EXPECT_EQ(r.enable, 1);
     }},
    {"bgv_stop with a fade fades out; the frame step releases the channel when it has stopped",
     [](VoiceWorld& w) {
       // The loop argument 5 reaches the platform as 1.
       ASSERT_EQ(w.Run(CMD_bgv_play, {0, w.F("BGV_LOOP"), 5, 200}), 1);
       const std::string h = w.Hex(w.sound().bgvChannels[0].handle);
       EXPECT_TRUE(w.Logged("KuvSoundPlayFade " + h + " 1 200"));
       ASSERT_EQ(w.Run(CMD_bgv_stop, {0, 500}), 1);
       EXPECT_TRUE(w.Logged("KuvSoundStopFade " + h + " 500"));
       w.Frame(100);
       EXPECT_NE(w.sound().bgvChannels[0].handle, 0u);
       // The two frames add up to 700 ms, past the 500 ms fade; after the first 100 ms the channel
       // was still held.
       w.Frame(600);
       EXPECT_EQ(w.sound().bgvChannels[0].handle, 0u);
     }},
    {"channels outside -1..7 are refused",
     [](VoiceWorld& w) {
       ASSERT_EQ(w.Run(CMD_bgv_play, {8, w.F("BGV_LOOP"), 1, 0}), 1);
       EXPECT_EQ(w.Result(), 0);
       ASSERT_EQ(w.Run(CMD_bgv_pause, {9, 1, 0}), 1);
       ASSERT_EQ(w.Run(CMD_bgv_enable, {-2, 0}), 1);
       // This command returns 0 for a bad channel, while bgv_play returns 1 and reports 0 as its
       // result. It also refuses -1, which bgv_play and bgv_stop accept.
       EXPECT_EQ(w.Run(CMD_set_bgv_auto_volume, {8, w.F("VO_A")}), 0);
       EXPECT_EQ(w.Run(CMD_set_bgv_auto_volume, {-1, w.F("VO_A")}), 0);
       EXPECT_TRUE(w.Traced(0, "set_bgv_auto_volume error : failed ch -1"));
       EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundLoad").empty());
       for (const BgvChannel& r : w.sound().bgvChannels) EXPECT_EQ(r.enable, 1);
     }},
};

// GoogleTest finds this overload by argument type and prints the scene's name in failures instead
// of raw bytes.
void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

class BgvScene : public ::testing::TestWithParam<Scene> {};

TEST_P(BgvScene, Runs) {
  VoiceWorld w;
  AdvBgvChannelsInit(w.ctx);
  GetParam().run(w);
}

// Test names are built from the index because GoogleTest allows only letters, digits and
// underscores there, and the scene names contain spaces.
INSTANTIATE_TEST_SUITE_P(Bgv, BgvScene, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& i) { return "scene" + std::to_string(i.index); });

std::string BgvBlock(GameContext* ctx) {
  std::string out;
  // The cursor writes into out through its address, so the string must outlive it.
  host::ByteCursor c = host::ByteCursor::Appender(&out);
  AdvBgvSave(ctx, c);
  return out;
}

TEST(BgvSnapshot, ALoadRestartsTheLoopsOnlyAndKeepsAPausedOnePaused) {
  VoiceWorld w;
  AdvBgvChannelsInit(w.ctx);
  ASSERT_EQ(w.Run(CMD_bgv_play, {0, w.F("BGV_LOOP"), 1, 0}), 1);
  ASSERT_EQ(w.Run(CMD_bgv_play, {1, w.F("BGV_ONE"), 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_bgv_play, {2, w.F("BGV_LOOP"), 1, 0}), 1);
  ASSERT_EQ(w.Run(CMD_bgv_pause, {2, 1, 0}), 1);
  ASSERT_EQ(w.Run(CMD_set_bgv_auto_volume, {3, w.F("VO_A")}), 1);
  std::string bytes = BgvBlock(w.ctx);
  // Eight channels of 92 bytes. Within a record the file is at 4, the loop flag at 8, enable at
  // 48, paused at 52, autoPause at 56 and a 32-byte key at 60, which ends the record.
  ASSERT_EQ(bytes.size(), 736u);
  EXPECT_EQ(host::LoadLe32(bytes.data() + 4), w.File("BGV_LOOP"));
  EXPECT_EQ(host::LoadLe32(bytes.data() + 8), 1u);
  EXPECT_EQ(host::LoadLe32(bytes.data() + 48), 1u);                   // enable
  EXPECT_EQ(host::LoadLe32(bytes.data() + 2 * 92 + 52), 1u);          // paused
  EXPECT_EQ(host::LoadLe32(bytes.data() + 3 * 92 + 56), 1u);          // autoPause
  EXPECT_EQ(bytes.substr(3 * 92 + 60, 5), std::string("VO_A\0", 5));  // key
  // Record 4: a looping voice whose file is gone, before record 5's that loads.
  host::StoreLe32(bytes.data() + 4 * 92 + 4, w.File("MISSING"));
  host::StoreLe32(bytes.data() + 4 * 92 + 8, 1);
  host::StoreLe32(bytes.data() + 5 * 92 + 4, w.File("BGV_LOOP"));
  host::StoreLe32(bytes.data() + 5 * 92 + 8, 1);
  std::memset(bytes.data() + 6 * 92 + 60, 'k', 32);  // an unterminated key

  // Releasing first means that a non-zero handle below can only come from the load.
  AdvBgvReleaseAll(w.ctx);
  w.kuv.soundLog.clear();
  host::ByteCursor r = host::ByteCursor::Reader(bytes);
  AdvBgvLoad(w.ctx, r);
  // The load must consume all 736 bytes even when a record's file fails, or whatever follows in a
  // snapshot would be read from the wrong place.
  EXPECT_EQ(r.remaining(), 0u);
  const SoundState& s = w.sound();
  // Channels 0, 2 and 5 start; the failure of record 4 doesn't stop the records after it.
  EXPECT_EQ(w.kuv.SoundCalls("KuvSoundPlayFade").size(), 3u);
  for (int i : {0, 2, 5}) {
    ASSERT_NE(s.bgvChannels[i].handle, 0u) << i;
    // Restarted loops fade in over 2000 ms, although they were first played with a fade of 0.
    EXPECT_TRUE(w.Logged("KuvSoundPlayFade " + w.Hex(s.bgvChannels[i].handle) + " 1 2000")) << i;
  }
  EXPECT_EQ(s.bgvChannels[1].handle, 0u);  // the one-shot stays silent
  EXPECT_EQ(s.bgvChannels[1].nameOperand, w.File("BGV_ONE"));
  EXPECT_EQ(s.bgvChannels[4].handle, 0u);
  EXPECT_TRUE(w.Traced(0, "voice file read : MISSING"));
  // The paused loop is started like the others and then paused over 0 ms, so it has a handle that
  // can be resumed.
  EXPECT_TRUE(w.Logged("KuvSoundPause " + w.Hex(s.bgvChannels[2].handle) + " 1 0"));
  EXPECT_EQ(s.bgvChannels[2].paused, 1);
  EXPECT_STREQ(s.bgvChannels[3].key, "VO_A");
  // The 32 bytes of k are cut to 31 to leave room for a terminator.
  EXPECT_EQ(std::strlen(s.bgvChannels[6].key), 31u);
  // The paused one answers bgv_pause after the load.
  ASSERT_EQ(w.Run(CMD_bgv_pause, {2, 0, 0}), 1);
  EXPECT_TRUE(w.Logged("KuvSoundPause " + w.Hex(s.bgvChannels[2].handle) + " 0 0"));
}

}  // namespace
