// BGM channels: starts and fades, cross-fades, ramps, the per-frame step
// and the snapshot block.
#include "program/message/sound/bgm.h"
#include "program/engine/save/snapshot.h"
#include "tests/program/message/sound/sound_fixture.h"

namespace {

// Plays, fades and ramps background music on the two channel records, then checks the records, the
// log of platform sound calls and the saved bytes. Time stands still unless a test moves the
// double's clock, and AdvBgmUpdate then acts on the time that has passed. BgmBlock and BgmRead
// save and load the same block, so the snapshot tests save, release both channels, clear the log
// and load, which leaves just the calls made by the restore.
std::string BgmBlock(GameContext* ctx) {
  std::string out;
  host::ByteCursor c = host::ByteCursor::Appender(&out);
  AdvBgmSave(ctx, c);
  return out;
}

// The reader must end without an error and with no byte left over, so a load that disagrees with
// the save about the size fails here.
void BgmRead(GameContext* ctx, const std::string& bytes) {
  host::ByteCursor c = host::ByteCursor::Reader(bytes);
  AdvBgmLoad(ctx, c);
  EXPECT_TRUE(c.ok());
  EXPECT_EQ(c.remaining(), 0u);
}

TEST(Bgm, PlayFadesInOverFourTimesTheTimeWithTheFadeFlagAndASixteenthWhileSkipping) {
  SoundWorld w;
  // Flags 5 are 1 for looping and 4 for the fade, so 500 turns into 4 x 500 = 2000 ms for the
  // platform. The trace still shows the operand before it is multiplied.
  ASSERT_EQ(w.Run(CMD_bgm_play, {-1, int32_t(w.File("BGM_A")), 5, 500, 0, 0, 0}), 1);
  EXPECT_EQ(w.Result(), 0);
  EXPECT_TRUE(w.Logged("KuvSoundPlayFade 20000000 1 2000"));
  EXPECT_TRUE(w.Traced(10, "bgm_play  -1, BGM_A, 5, 500, 0, 0, 0"));
  EXPECT_EQ(w.sound().bgmChannels[0].volume, 100);
  // Without flag 4 the 500 is ignored and the platform gets a fade of 0.
  ASSERT_EQ(w.Run(CMD_bgm_play, {1, int32_t(w.File("BGM_B")), 1, 500, 0, 0, 0}), 1);
  EXPECT_TRUE(w.Logged("KuvSoundPlayFade 20000001 1 0"));
  w.ctx->state.skipOn = 1;
  // While skipping, 1600 / 16 = 100 and then 4 x 100 = 400. The trace shows 100, so the division
  // comes before it and the multiplication after.
  ASSERT_EQ(w.Run(CMD_bgm_play, {0, int32_t(w.File("BGM_B")), 5, 1600, 0, 0, 0}), 1);
  EXPECT_TRUE(w.Traced(10, "bgm_play  0, BGM_B, 5, 100, 0, 0, 0"));
  EXPECT_EQ(w.kuv.soundLog.back().rfind("KuvSoundPlayFade", 0), 0u);
  // The beginning and the end of the line are compared separately, so the check does not depend on
  // which handle the new music received.
  EXPECT_EQ(w.kuv.soundLog.back().substr(w.kuv.soundLog.back().size() - 6), " 1 400");
}

TEST(Bgm, CrossFadeMovesTheOldMusicToChannelOneAndTheSnapshotHoldsOnlyTheNewOne) {
  SoundWorld w;
  ASSERT_EQ(w.Run(CMD_bgm_play, {-1, int32_t(w.File("BGM_A")), 1, 0, 0, 0, 0}), 1);
  const SoundHandle first = w.sound().bgmChannels[0].handle;
  ASSERT_EQ(w.Run(CMD_bgm_stop, {-1, 2000}), 1);
  EXPECT_TRUE(w.Logged("KuvSoundStopFade " + w.Hex(first) + " 2000"));
  // 500 ms into a fade of 2000 ms the old music is still sounding, and this is what makes the next
  // play move it aside.
  w.kuv.now += 500;
  ASSERT_EQ(w.Run(CMD_bgm_play, {-1, int32_t(w.File("BGM_B")), 5, 500, 0, 0, 0}), 1);
  const BgmChannel& r0 = w.sound().bgmChannels[0];
  const BgmChannel& r1 = w.sound().bgmChannels[1];
  // The handle changes records without a reload, so the fade under way goes on undisturbed on
  // channel 1.
  EXPECT_EQ(r1.handle, first);
  EXPECT_NE(r0.handle, first);
  EXPECT_EQ(r0.nameOperand, w.File("BGM_B"));
  EXPECT_EQ(w.kuv.SoundOf(first)->fadeState, 2);
  const std::string block = BgmBlock(w.ctx);
  ASSERT_EQ(block.size(), kBgmBlockBytes);
  EXPECT_EQ(Le32(block, 4), w.File("BGM_B"));
  // The block is two records of 92 bytes. The second is all zero because music that is fading out
  // is not to come back on a load.
  EXPECT_EQ(block.substr(92), std::string(92, '\0'));
  // The old music fades out and the per-frame step lets it go.
  w.kuv.now += 2000;
  // By now 500 + 2000 = 2500 ms have passed since the stop, more than the 2000 ms fade, so the
  // step clears the handle while the new music keeps its own.
  AdvBgmUpdate(w.ctx);
  EXPECT_EQ(w.sound().bgmChannels[1].handle, 0u);
  EXPECT_NE(w.sound().bgmChannels[0].handle, 0u);
}

TEST(Bgm, WithNoFreePlatformChannelBothAreReleasedFirst) {
  SoundWorld w;
  ASSERT_EQ(w.Run(CMD_bgm_play, {0, int32_t(w.File("BGM_A")), 1, 0, 0, 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_bgm_play, {1, int32_t(w.File("BGM_B")), 1, 0, 0, 0, 0}), 1);
  // Neither channel is fading, so there is no old music to let run out, and the platform has no
  // channel left for a third sound.
  ASSERT_EQ(w.Run(CMD_bgm_play, {-1, int32_t(w.File("BGM_B")), 1, 0, 0, 0, 0}), 1);
  EXPECT_TRUE(w.Logged("KuvSoundReleaseEx 3"));
  EXPECT_EQ(w.sound().bgmChannels[1].handle, 0u);
  // The first platform channel is free again after the release, so the new music gets the same
  // handle number that BGM_A had.
  EXPECT_EQ(w.sound().bgmChannels[0].handle, 0x20000000u);
}

TEST(Bgm, RampFoldsItsProgressAndStopsAtTheTarget) {
  SoundWorld w;
  ASSERT_EQ(w.Run(CMD_bgm_play, {0, int32_t(w.File("BGM_A")), 1, 0, 0, 0, 0}), 1);
  const std::string h = w.Hex(w.sound().bgmChannels[0].handle);
  BgmChannel& r = w.sound().bgmChannels[0];
  ASSERT_EQ(w.Run(CMD_bgm_set_volume_users, {0, 50, 1000}), 1);
  EXPECT_EQ(r.flags & kBgmRamp, kBgmRamp);
  w.kuv.now += 500;
  AdvBgmUpdate(w.ctx);
  // Half-way the level is 100 + (50 - 100) x 500 / 1000 = 75, sent to the platform in hundredths
  // as 7500.
  EXPECT_EQ(w.kuv.soundLog.back(), "KuvSoundSetVolumeChannel " + h + " 7500");
  // The record keeps the starting volume while the ramp runs; progress is worked out from the
  // clock and folded in at the end or when another ramp begins.
  EXPECT_EQ(r.volume, 100);
  w.kuv.now += 500;
  AdvBgmUpdate(w.ctx);
  EXPECT_EQ(w.kuv.soundLog.back(), "KuvSoundSetVolumeChannel " + h + " 5000");
  EXPECT_EQ(r.volume, 50);
  EXPECT_EQ(r.flags & kBgmRamp, 0u);

  // A second ramp half-way through starts from 75.
  ASSERT_EQ(w.Run(CMD_bgm_set_volume_users, {0, 100, 1000}), 1);
  // At this point the ramp from 50 to 100 stands at 75. The next command must fold that in first,
  // or its delta would be counted from 50 and the sound would jump.
  w.kuv.now += 500;
  ASSERT_EQ(w.Run(CMD_bgm_set_volume_users, {0, 0, 1000}), 1);
  EXPECT_EQ(r.volume, 75);
  EXPECT_EQ(r.rampDelta, -75);
  // Folded 3000 ms after its end, a ramp stops at its target (75 - 75).
  w.kuv.now += 4000;
  // The progress is limited to the full ramp. Without the limit, 4000 of 1000 ms would give 75 - 4
  // x 75 = -225 in place of 0.
  ASSERT_EQ(w.Run(CMD_bgm_set_volume_users, {0, 30, 1000}), 1);
  EXPECT_EQ(r.volume, 0);
  EXPECT_EQ(r.rampDelta, 30);
  // A ramp of no time lands at once.
  ASSERT_EQ(w.Run(CMD_bgm_set_volume_users, {0, 60, 0}), 1);
  EXPECT_EQ(r.volume, 60);
  EXPECT_EQ(w.kuv.soundLog.back(), "KuvSoundSetVolumeChannel " + h + " 6000");
}

TEST(Bgm, ChannelsOutsideTheirTableAreRefusedBeforeARecordIsTouched) {
  SoundWorld w;
  // The lower limit differs by command: -1 is accepted by bgm_play, bgm_stop and bgm_pause but
  // refused by bgm_load and get_bgm_filename. The channel is the first operand in each case, and
  // the expected message relies on that.
  const std::pair<uint32_t, std::vector<int32_t>> cases[] = {{CMD_bgm_set_volume_users, {2, 50, 100}},
                                                             {CMD_get_bgm_filename, {-1}},
                                                             {CMD_bgm_pause, {2, 1, 0}},
                                                             {CMD_bgm_stop, {-2, 0}},
                                                             {CMD_bgm_play, {2, 0, 0, 0, 0, 0, 0}},
                                                             {CMD_bgm_load, {-1, 0, 0, 0, 0}},
                                                             {CMD_bgm_play2, {2, 1, 0}}};
  // A copy of the whole state is compared byte by byte at the end, so a write to any record before
  // the refusal would be found.
  const SoundState before = w.sound();
  for (const auto& [code, args] : cases) {
    // Cleared for each case, since the list below must hold exactly one message.
    w.kuv.traces.clear();
    EXPECT_EQ(w.Run(code, args), 0) << std::hex << code;
    EXPECT_EQ(w.Result(), 0) << std::hex << code;
    EXPECT_EQ(w.kuv.TraceTexts(0), std::vector<std::string>{host::Format("sound ch entry error [%d]", args[0])});
  }
  EXPECT_EQ(std::memcmp(&before, &w.sound(), sizeof before), 0);
}

TEST(Bgm, LoadThenPlay2AndPauseOnChannelMinusOne) {
  SoundWorld w;
  ASSERT_EQ(w.Run(CMD_bgm_load, {1, int32_t(w.File("BGM_A")), 0, 4, 0}), 1);
  const BgmChannel& r = w.sound().bgmChannels[1];
  EXPECT_EQ(r.flags, kBgmLoadedOnly);
  EXPECT_EQ(r.loopInfo.use, 1);
  EXPECT_TRUE(w.Logged("KuvSoundLoad BGM_A.ogg 3 loop -> 20000000"));
  // The per-frame step leaves loaded music alone.
  AdvBgmUpdate(w.ctx);
  EXPECT_EQ(r.handle, 0x20000000u);
  // The sound already loaded is started under the same handle, with 4 x 100 = 400 ms of fade, and
  // the record's flags become exactly the 5 given here.
  ASSERT_EQ(w.Run(CMD_bgm_play2, {1, 5, 100}), 1);
  EXPECT_TRUE(w.Logged("KuvSoundPlayFade 20000000 1 400"));
  EXPECT_EQ(r.flags, 5u);
  // Pause -1 lets a playing channel 1 go and pauses channel 0.
  ASSERT_EQ(w.Run(CMD_bgm_play, {0, int32_t(w.File("BGM_B")), 1, 0, 0, 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_bgm_pause, {-1, 1, 0}), 1);
  EXPECT_EQ(r.handle, 0u);
  EXPECT_TRUE(w.sound().bgmChannels[0].flags & kBgmPaused);
  EXPECT_TRUE(w.Logged("KuvSoundPause 20000001 1 0"));
}

TEST(Bgm, BlockBytesAreFixedFieldByFieldWithTheRampFinishedAndFadingRecordsZeroed) {
  SoundWorld w;
  ASSERT_EQ(w.Run(CMD_bgm_play, {0, int32_t(w.File("BGM_A")), 0x11, 0, 8, 12, 16}), 1);
  // No time passes before the save, so this ramp has not even begun to move; the block must still
  // hold its target.
  ASSERT_EQ(w.Run(CMD_bgm_set_volume_users, {0, 40, 1000}), 1);
  ASSERT_EQ(w.Run(CMD_bgm_play, {1, int32_t(w.File("BGM_B")), 1, 0, 0, 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_bgm_stop, {1, 1000}), 1);
  w.sound().bgmChannels[1].nameOperand = w.File("BGM_B");  // named, but on its way out
  const std::string block = BgmBlock(w.ctx);
  std::string expected(184, '\0');
  host::StoreLe32(expected.data() + 0, 0x20000000u);
  host::StoreLe32(expected.data() + 4, w.File("BGM_A"));
  host::StoreLe32(expected.data() + 8, 0x11);
  host::StoreLe32(expected.data() + 12, 40);  // the ramp from 100 to 40, finished
  // The ramp fields stay in the block, -60 = 40 - 100 and 1000 ms, although the volume at 12 is
  // already 40. A load must not add the delta again, and the volume of 40 checked below confirms
  // it.
  for (auto [at, v] : {std::pair{64, 0x10}, {68, 8}, {72, 12}, {76, 16}, {80, -60}, {84, 1000}})
    host::StoreLe32(expected.data() + at, uint32_t(v));
  EXPECT_EQ(block, expected);

  // Read back after a reset: both records restart looping with 3000 ms.
  AdvBgmRelease(w.ctx);
  w.kuv.soundLog.clear();
  BgmRead(w.ctx, block);
  const BgmChannel& r = w.sound().bgmChannels[0];
  EXPECT_EQ(r.volume, 40);
  EXPECT_EQ(r.flags, 0x11u);
  EXPECT_TRUE(w.Logged("KuvSoundLoad BGM_A.ogg 3 loop -> 20000000"));
  EXPECT_TRUE(w.Logged("KuvSoundSetVolumeChannel 20000000 4000"));
  EXPECT_TRUE(w.Logged("KuvSoundPlayFade 20000000 1 3000"));
  // Saving again gives the same bytes, the handle included, because the released platform channel
  // is handed out anew.
  EXPECT_EQ(BgmBlock(w.ctx), block);
}

TEST(Bgm, ALoadRestartsBothRecordsLoopingAndKeepsAPausedOnePaused) {
  SoundWorld w;
  // Played without the looping flag; the 1 in the platform calls after the load shows that a
  // restore loops regardless.
  ASSERT_EQ(w.Run(CMD_bgm_play, {0, int32_t(w.File("BGM_A")), 0, 0, 0, 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_bgm_play, {1, int32_t(w.File("BGM_B")), 0, 0, 0, 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_bgm_pause, {1, 1, 0}), 1);
  const std::string block = BgmBlock(w.ctx);
  AdvBgmRelease(w.ctx);
  w.kuv.soundLog.clear();
  BgmRead(w.ctx, block);
  EXPECT_EQ(w.kuv.SoundCalls("KuvSoundPlayFade"),
            (std::vector<std::string>{"KuvSoundPlayFade 20000000 1 3000", "KuvSoundPlayFade 20000001 1 3000"}));
  // The restore starts the sound first and then pauses it, so a later unpause has something to
  // resume.
  EXPECT_TRUE(w.kuv.SoundOf(0x20000001)->paused);
  ASSERT_EQ(w.Run(CMD_bgm_pause, {1, 0, 0}), 1);
  EXPECT_FALSE(w.kuv.SoundOf(0x20000001)->paused);
  // A backlog jump file restores the records without starting them.
  AdvBgmRelease(w.ctx);
  w.kuv.soundLog.clear();
  // This flag is shared by the whole process and has to go back to 0 afterwards, or later loads
  // would stay silent as well.
  AdvHistoryLoadFlag() = 1;
  BgmRead(w.ctx, block);
  AdvHistoryLoadFlag() = 0;
  EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundPlayFade").empty());
}

TEST(Bgm, ChannelQueriesOfEveryFamily) {
  SoundWorld w;
  // Written by hand so that the low part of the handle, 7, differs from the channel number 3 and
  // the two cannot be confused.
  w.sound().seChannels[3].handle = 0x50000007u;
  // The plain query gives the low part of the handle and -1 for an empty channel, while the _ex
  // query gives the whole handle and 0 for an empty one. Both give -1 for a channel past the
  // table, and the plain one also for an unknown type.
  const std::tuple<uint32_t, int32_t, int32_t, int32_t> cases[] = {
      {CMD_sound_ch_to_kuv_ch, 4, 3, 7},     {CMD_sound_ch_to_kuv_ch, 4, 2, -1},
      {CMD_sound_ch_to_kuv_ch, 4, 16, -1},   {CMD_sound_ch_to_kuv_ch, 4, -1, 0},
      {CMD_sound_ch_to_kuv_ch, 9, 0, -1},    {CMD_sound_ch_to_kuv_ch_ex, 4, 3, 0x50000007},
      {CMD_sound_ch_to_kuv_ch_ex, 1, 9, -1}, {CMD_sound_ch_to_kuv_ch_ex, 3, 1, 0}};
  for (auto [code, type, channel, result] : cases) {
    EXPECT_EQ(w.Run(code, {type, channel}), 1);
    EXPECT_EQ(w.Result(), result) << type << " " << channel;
  }
  EXPECT_TRUE(w.Traced(0, "error sound_ch_to_kuv_ch over ch, type=4, ch=16"));
  ASSERT_EQ(w.Run(CMD_bgm_play, {0, int32_t(w.File("BGM_A")), 1, 0, 0, 0, 0}), 1);
  w.kuv.now += 1000;
  w.kuv.traces.clear();
  ASSERT_EQ(w.Run(CMD_get_bgm_pos, {-1, 3}), 1);
  // One second of play reads as 176400, so the position is not in milliseconds.
  EXPECT_EQ(w.Result(), 176400);
  EXPECT_TRUE(w.kuv.TraceTexts(10).empty());
  ASSERT_EQ(w.Run(CMD_get_bgm_pos, {0, -2}), 1);
  EXPECT_EQ(w.Result(), int32_t(w.File("BGM_A")));
  // Channel 2 is outside the table, yet the command still returns 1 and reports -1 as its result,
  // unlike the commands that refuse such a channel with 0.
  ASSERT_EQ(w.Run(CMD_get_bgm_pos, {2, 3}), 1);
  EXPECT_EQ(w.Result(), -1);
  ASSERT_EQ(w.Run(CMD_get_bgm_ch, {}), 1);
  EXPECT_EQ(w.Result(), 0);
}

}  // namespace
