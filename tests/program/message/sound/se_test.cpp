// Sound effects and the per-frame step, as one table of scenes, and the SE
// snapshot block.
#include <functional>

#include "program/message/sound/se.h"
#include "program/message/sound/sound_update.h"
#include "tests/program/message/sound/sound_fixture.h"

namespace {

// Drives sound effects through their commands, each scene in a world of its own, and checks the
// platform sound log, the channel records and the script cursor. A waiting effect sets the cursor
// back so that the same command is met again every frame, which the tests imitate by moving the
// cursor and the clock by hand. The snapshot tests build one block from four separate saves,
// release the effects and read the block back with a single load.
uint32_t LockLength(GameContext* ctx) { return uint32_t(AdvButtonHeaderGet(ctx).lockLength); }

// The order is the block's layout, since AdvSeLoad reads everything in one pass: pending pan at 0,
// four info entries of 44 bytes at 4, sixteen extras of 12 at 180 and sixteen channels of 64 at
// 372, which ends at 1396.
std::string SeBlock(GameContext* ctx) {
  std::string out;
  host::ByteCursor c = host::ByteCursor::Appender(&out);
  AdvSePendingPanSave(ctx, c);
  AdvSeInfoSave(ctx, c);
  AdvSeExtraSave(ctx, c);
  AdvSeChannelsSave(ctx, c);
  return out;
}

void SeRead(GameContext* ctx, const std::string& bytes) {
  host::ByteCursor c = host::ByteCursor::Reader(bytes);
  AdvSeLoad(ctx, c);
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.remaining(), 0u);
}

struct Scene {
  const char* name;
  std::function<void(SoundWorld&)> run;
};

const Scene kScenes[] = {
    {"a looping SE with the wait flag holds the script until a click and stays loaded",
     [](SoundWorld& w) {
       ASSERT_EQ(w.Run(CMD_se_load, {int32_t(w.File("SE_LOOP")), 3, 0}), 1);
       const SoundHandle h = w.sound().seChannels[3].handle;
       // The top digit of a handle follows the kind of effect: 5 for kind 0, 4 for kind 1 and 6
       // for kind 2. The low digits number the platform channel.
       ASSERT_EQ(h, 0x50000000u);
       // Flags 3 are 1 for looping and 2 for the wait.
       ASSERT_EQ(w.Run(CMD_se_play, {3, 3, 0}), 1);
       EXPECT_TRUE(w.Logged("KuvSoundPlay 50000000 1"));
       // 12 is the start of the command and 24 its end. Going back to 12 with stop set ends this
       // frame and runs the command again in the next.
       EXPECT_EQ(w.ctx->cursor.pc, 12u);
       EXPECT_EQ(w.ctx->cursor.stop, 1u);
       EXPECT_EQ(LockLength(w.ctx), 0xFFFFFFFFu);
       // Next frame, no input: still waiting, nothing popped.
       w.ctx->cursor.pc = 24;
       w.kuv.now += 5000;
       ASSERT_EQ(w.Run(CMD_se_play, {}), 1);
       EXPECT_EQ(w.ctx->cursor.pc, 12u);
       // The channel is stored plus one, 3 + 1 = 4, so that 0 can mean that nothing is being
       // waited for.
       EXPECT_EQ(w.sound().seWaitChannel, 4);
       // A click fades it out and ends the wait.
       w.ctx->cursor.pc = 24;
       w.kuv.keyPush = 0x800000;
       ASSERT_EQ(w.Run(CMD_se_play, {}), 1);
       // Cleared at once, or the stop below would run with the click still held.
       w.kuv.keyPush = 0;
       EXPECT_EQ(w.ctx->cursor.pc, 24u);
       EXPECT_TRUE(w.Logged("KuvSoundStopFade 50000000 1000"));
       EXPECT_EQ(w.sound().seWaitChannel, 0);
       EXPECT_EQ(LockLength(w.ctx), 0u);
       ASSERT_EQ(w.Run(CMD_se_stop, {3, 0}), 1);
       EXPECT_TRUE(w.Logged("KuvSoundStop 50000000"));
       // An effect from se_load stays loaded when stopped, so se_play can start it again without
       // touching the file.
       EXPECT_EQ(w.sound().seChannels[3].handle, h);
       EXPECT_TRUE(w.kuv.SoundOf(h)->loaded);
     }},
    {"skipping drops a one-shot SE unless it has flag 0x08",
     [](SoundWorld& w) {
       w.ctx->state.skipOn = 1;
       ASSERT_EQ(w.Run(CMD_se_play_ex, {-1, int32_t(w.File("SE_A")), 0, 0, 0}), 1);
       EXPECT_EQ(w.Result(), 0);
       // The effect is dropped before its file is loaded, not loaded and then left silent.
       EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundLoad").empty());
       ASSERT_EQ(w.Run(CMD_se_play_ex, {-1, int32_t(w.File("SE_A")), 8, 0, 0}), 1);
       EXPECT_TRUE(w.Logged("KuvSoundPlay 50000000 0"));
       // A loop plays too.
       ASSERT_EQ(w.Run(CMD_se_play_ex, {-1, int32_t(w.File("SE_LOOP")), 1, 0, 2}), 1);
       // The result is the channel chosen for -1: the effect with flag 8 holds 0, so the loop gets
       // 1.
       EXPECT_EQ(w.Result(), 1);
       EXPECT_TRUE(w.Logged("KuvSoundPlay 60000000 1"));
     }},
    {"an SE-info prefix sets the volume and the channel's own extra is then not applied",
     [](SoundWorld& w) {
       ASSERT_EQ(w.Run(CMD_set_se_info, {0, int32_t(w.File("SE_")), 50, 1}), 1);
       ASSERT_EQ(w.Run(CMD_se_set_ch_volume, {0, 80, 0}), 1);
       ASSERT_EQ(w.Run(CMD_se_play_ex, {0, int32_t(w.File("SE_A")), 0, 0, 0}), 1);
       // The name SE_A begins with the prefix SE_, so the entry's 50 is sent as 5000 and the
       // channel's own 80 is passed over.
       EXPECT_TRUE(w.Logged("KuvSoundSetVolumeChannel 50000000 5000"));
       EXPECT_FALSE(w.Logged("KuvSoundSetVolumeChannel 50000000 8000"));
       // Case-sensitive: "se_" would not match; an unmatched name takes the extra.
       w.sound().seInfo[0].prefix[0] = 's';
       // The stored prefix now reads sE_, which no longer matches, so the channel's 80 applies.
       ASSERT_EQ(w.Run(CMD_se_play_ex, {0, int32_t(w.File("SE_A")), 0, 0, 0}), 1);
       EXPECT_TRUE(w.Logged("KuvSoundSetVolumeChannel 50000000 8000"));
     }},
    {"se_set_pan 0 pans the next SE with flag 0x20 fully left, the one after it centred",
     [](SoundWorld& w) {
       // The amplitude sets the range: pan 0 becomes -3000, the far left.
       w.sound().panAmplitude = 3000;
       ASSERT_EQ(w.Run(CMD_se_set_pan, {0}), 1);
       EXPECT_TRUE(w.Traced(10, "se_set_pan  -3000"));
       ASSERT_EQ(w.Run(CMD_se_play_ex, {-1, int32_t(w.File("SE_A")), 0x20, 0, 0}), 1);
       EXPECT_TRUE(w.Logged("KuvSoundSetPanChannel 50000000 -3000"));
       // The first play used up the pending pan, so the same flag now finds 0.
       ASSERT_EQ(w.Run(CMD_se_play_ex, {-1, int32_t(w.File("SE_B")), 0x20, 0, 0}), 1);
       EXPECT_TRUE(w.Logged("KuvSoundSetPanChannel 50000001 0"));
     }},
    {"after a load loops restart with a 2000 ms fade and se_load sounds are back, silent",
     [](SoundWorld& w) {
       ASSERT_EQ(w.Run(CMD_se_play_ex, {2, int32_t(w.File("SE_LOOP")), 0x21, 0, 1}), 1);
       ASSERT_EQ(w.Run(CMD_se_set_pan, {20}), 1);
       // Set apart from the pending pan, so the restored 1500 can have come from nowhere but the
       // channel's record.
       w.sound().seChannels[2].pan = 1500;
       ASSERT_EQ(w.Run(CMD_se_load, {int32_t(w.File("SE_A")), 5, 0}), 1);
       ASSERT_EQ(w.Run(CMD_se_play_ex, {7, int32_t(w.File("SE_B")), 0, 0, 0}), 1);  // a one-shot: not kept
       const std::string block = SeBlock(w.ctx);
       AdvSeReleaseAll(w.ctx);
       w.kuv.soundLog.clear();
       SeRead(w.ctx, block);
       // Exactly one play call: the loop. SE_A is loaded again without being started, because its
       // record came from se_load.
       EXPECT_EQ(w.kuv.SoundCalls("KuvSoundPlay"), std::vector<std::string>{"KuvSoundPlayFade 40000000 1 2000"});
       EXPECT_TRUE(w.Logged("KuvSoundSetPanChannel 40000000 1500"));
       EXPECT_TRUE(w.Logged("KuvSoundLoad SE_A.wav 5 - -> 50000000"));
       EXPECT_EQ(w.sound().seChannels[5].handle, 0x50000000u);
       EXPECT_EQ(w.sound().seChannels[7].handle, 0u);
       EXPECT_FALSE(w.Logged("KuvSoundLoad SE_B.ogg 5 - -> 50000001"));
     }},
    {"se_load sounds survive the per-frame step, se_play_ex ones do not",
     [](SoundWorld& w) {
       w.kuv.soundLengthMs["SE_A.WAV"] = 100;
       ASSERT_EQ(w.Run(CMD_se_load, {int32_t(w.File("SE_A")), 2, 0}), 1);
       ASSERT_EQ(w.Run(CMD_se_play, {2, 0, 0}), 1);
       ASSERT_EQ(w.Run(CMD_se_play_ex, {4, int32_t(w.File("SE_A")), 0, 0, 0}), 1);
       ASSERT_EQ(w.Run(CMD_sound_ch_to_kuv_ch, {4, 4}), 1);
       EXPECT_EQ(w.Result(), 1);
       // 200 ms is past the 100 ms length, so both effects have ended and just the way they were
       // loaded decides which one is released.
       w.kuv.now += 200;
       AdvSoundUpdate(w.ctx);
       EXPECT_EQ(w.sound().seChannels[2].handle, 0x50000000u);
       EXPECT_EQ(w.sound().seChannels[4].handle, 0u);
       ASSERT_EQ(w.Run(CMD_sound_ch_to_kuv_ch, {4, 4}), 1);
       EXPECT_EQ(w.Result(), -1);
     }},
    {"taking over an se_load channel releases its sound",
     [](SoundWorld& w) {
       ASSERT_EQ(w.Run(CMD_se_load, {int32_t(w.File("SE_A")), 1, 0}), 1);
       ASSERT_EQ(w.Run(CMD_se_play_ex, {1, int32_t(w.File("SE_B")), 0, 0, 0}), 1);
       EXPECT_TRUE(w.Logged("KuvSoundRelease 50000000"));
       EXPECT_EQ(w.sound().seChannels[1].handle, 0x50000000u);  // the freed channel, loaded again
       EXPECT_TRUE(w.Traced(0, "name= / voice= / ")) << "the window's line follows the channel trace";
       ASSERT_EQ(w.Run(CMD_se_load, {int32_t(w.File("SE_A")), 2, 0}), 1);
       // The operand 150 is a percentage, passed on as 1.5, and 22050 is set as the frequency
       // after the load. Kind 1 gives a handle starting with 4.
       ASSERT_EQ(w.Run(CMD_se_play_ch_ex, {2, int32_t(w.File("SE_B")), 0, 0, 1, 150, 22050}), 1);
       EXPECT_TRUE(w.Logged("KuvSoundRelease 50000001"));
       EXPECT_TRUE(w.Logged("KuvSoundLoadEx SE_B.ogg 4 1.5 -> 40000000"));
       EXPECT_TRUE(w.Logged("KuvSoundSetFreq 40000000 22050"));
       EXPECT_TRUE(w.Logged("KuvSoundSetVolumeChannel 40000000 10000"));
     }},
    {"numbers outside their tables are refused before a record is touched",
     [](SoundWorld& w) {
       const SoundState before = w.sound();
       // Each entry has one number out of range: channels run from 0 to 15 and kinds from 0 to 2,
       // and negative ones are tried as well as those just past the end.
       const std::pair<uint32_t, std::vector<int32_t>> refused[] = {
           {CMD_se_wait, {-5}},
           {CMD_se_load, {int32_t(w.File("SE_A")), 0, 3}},
           {CMD_se_play_ex, {0, int32_t(w.File("SE_A")), 0, 0, -1}},
           {CMD_se_play_ch_ex, {0, int32_t(w.File("SE_A")), 0, 0, 3, 100, 0}},
           {CMD_se_get_ch_freq, {16}},
           {CMD_se_play, {16, 0, 0}},
           {CMD_se_set_volume, {50, 3}},
           {CMD_se_mute, {1, -1}},
           {CMD_se_unload, {-2}}};
       for (const auto& [code, args] : refused) EXPECT_EQ(w.Run(code, args), 0) << std::hex << code;
       EXPECT_EQ(std::memcmp(&before, &w.sound(), sizeof before), 0);
       EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundLoad").empty());
       // The refused se_wait must not have set the cursor back, or the script would meet the same
       // bad command for ever.
       EXPECT_EQ(w.ctx->cursor.pc, 24u);
     }},
    {"SE volume and mute by kind",
     [](SoundWorld& w) {
       ASSERT_EQ(w.Run(CMD_se_set_volume, {40, 1}), 1);
       EXPECT_EQ(w.kuv.typeVolumes[4], 0);  // muted until switched on
       // First operand 0 lifts the mute and 1 sets it. The volume of 40 was kept while muted, so
       // it reaches the platform as 4000 now.
       ASSERT_EQ(w.Run(CMD_se_mute, {0, 1}), 1);
       EXPECT_EQ(w.kuv.typeVolumes[4], 4000);
       ASSERT_EQ(w.Run(CMD_se_get_volume, {1}), 1);
       EXPECT_EQ(w.Result(), 40);
       ASSERT_EQ(w.Run(CMD_se_mute, {1, 1}), 1);
       EXPECT_EQ(w.kuv.typeVolumes[4], 0);
     }},
};

TEST(Se, Scenes) {
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    // A new world for each scene, so handle numbers start again from the first channel and no
    // record carries over.
    SoundWorld w;
    scene.run(w);
  }
}

TEST(Se, BlockBytesAreFixedAndReadBack) {
  SoundWorld w;
  SoundState& s = w.sound();
  s.sePendingPan = -3000;
  ASSERT_EQ(w.Run(CMD_set_se_info, {1, int32_t(w.File("SE_")), 70, 2}), 1);
  ASSERT_EQ(w.Run(CMD_se_set_freq, {15, 11025, 0}), 1);
  // 0x25 is looping, fade and pan together. The pan flag moves the pending -3000 into this
  // channel's record, so it is expected at offset 28 of the record and no longer at 0.
  ASSERT_EQ(w.Run(CMD_se_play_ex, {3, int32_t(w.File("SE_LOOP")), 0x25, 100, 2}), 1);
  const std::string block = SeBlock(w.ctx);
  ASSERT_EQ(block.size(), kSeBlockBytes);
  ASSERT_EQ(kSeBlockBytes, 1396u);
  std::string expected(1396, '\0');
  auto put = [&](size_t at, uint32_t v) { host::StoreLe32(expected.data() + at, v); };
  put(0, 0);        // the pending pan went to the play with flag 0x20
  put(4 + 44, 1);   // seInfo[1].used
  put(4 + 48, 2);   // enable
  put(4 + 52, 70);  // volume
  std::memcpy(expected.data() + 4 + 56, "SE_", 3);
  put(180 + 15 * 12, 2);          // extra[15].flags: frequency applies
  put(180 + 15 * 12 + 8, 11025);  // frequency
  // Channel 3 begins at 372 + 3 x 64 = 564.
  const size_t r = 372 + 3 * 64;
  put(r, 0x60000000u);
  put(r + 4, w.File("SE_LOOP"));
  put(r + 8, 0x25);
  put(r + 12, 2);
  put(r + 28, uint32_t(-3000));
  EXPECT_EQ(block, expected);

  AdvSeReleaseAll(w.ctx);
  w.kuv.soundLog.clear();
  SeRead(w.ctx, block);
  EXPECT_TRUE(w.Logged("KuvSoundPlayFade 60000000 1 2000"));
  EXPECT_TRUE(w.Logged("KuvSoundSetPanChannel 60000000 -3000"));
  // The second save matches because the load also restores the info and extra tables, and the
  // released platform channel yields the same handle.
  EXPECT_EQ(SeBlock(w.ctx), block);
}

TEST(Se, ARestoreReloadsPastAFailureAndZeroesARecordOfAnUnknownKind) {
  SoundWorld w;
  // The load fails, yet the record keeps its name and looping flag, so the saved block asks for
  // this file again.
  ASSERT_EQ(w.Run(CMD_se_play_ex, {0, int32_t(w.File("NONE")), 1, 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_se_play_ex, {1, int32_t(w.File("SE_LOOP")), 1, 0, 0}), 1);
  std::string block = SeBlock(w.ctx);
  // Channel 2 starts at 372 + 2 x 64 = 500. The values are written into the bytes because a play
  // with kind 9 would be refused before it could fill a record.
  host::StoreLe32(block.data() + 372 + 2 * 64 + 4, 5);   // a name on channel 2
  host::StoreLe32(block.data() + 372 + 2 * 64 + 8, 1);   // looping
  host::StoreLe32(block.data() + 372 + 2 * 64 + 12, 9);  // of no kind
  std::memset(block.data() + 372 + 64 + 32, 'x', 32);    // an unterminated kept name
  AdvSeReleaseAll(w.ctx);
  w.kuv.traces.clear();
  SeRead(w.ctx, block);
  EXPECT_TRUE(w.Traced(0, "load error : NONE"));
  // The failure on channel 0 did not end the restore; the next record was still loaded.
  EXPECT_NE(w.sound().seChannels[1].handle, 0u);
  // The load itself puts a terminator into the last of the 32 bytes, so later reads of the name
  // stop inside the record.
  EXPECT_EQ(w.sound().seChannels[1].fileName[31], '\0');
  EXPECT_EQ(w.sound().seChannels[2].nameOperand, 0u);
  EXPECT_TRUE(w.Traced(0, "sound ch entry error [2]"));
}

}  // namespace
