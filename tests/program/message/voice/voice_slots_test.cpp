// Voice slots: voice sets, skip mode, the waits, voice_stop, the voice
// calls, the release and the command group as a whole.
#include "program/message/voice/voice_slots.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/vm/command_list.h"
#include "program/message/window/text_window_access.h"
#include "tests/program/message/voice/voice_fixture.h"

namespace {

// Drives the voice commands through the slots: playing single voices and sets, waiting, stopping,
// start and end hooks, releasing, and the volume and state queries. Tests run a command by its
// code, then look at the slot handles, the platform log, the trace and the wait mask, which has
// one bit per slot. A waiting command sets the script position back to 12 so that it runs again
// next frame, while 24 means the script goes on. The tests play the frame loop themselves by
// moving the clock, restoring the position and running the command again without operands.
std::string Record(const std::string& name) {
  std::string r(32, '\0');
  r.replace(0, name.size(), name);
  return r;
}

// The cast lets a lock without end be compared as 0xFFFFFFFF; 0 means the buttons are not locked.
uint32_t LockLength(GameContext* ctx) { return uint32_t(AdvButtonHeaderGet(ctx).lockLength); }

TEST(VoiceSet, TwoLowerCaseNamesStartTogetherAfterEveryVoiceIsReleased) {
  VoiceWorld w;
  // Two full records of 32 bytes and a tail of 10. VO_A0002 has a sound in the fixture, so slot 2
  // stays empty because of the short record and not because of a failed load.
  w.WriteFile("PAIR.mix", Record("vo_a0001") + Record("vo_b0001") + std::string("VO_A0002\0\0", 10));
  ASSERT_EQ(w.Run(CMD_voice_play, {5, w.F("VO_A0001"), 0, 0}), 1);
  // The handle is kept as text now, because the set empties slot 5 and the log must still be
  // searched for it.
  const std::string before = w.Hex(w.Slot(5));
  w.kuv.soundLog.clear();
  // The command names slot 3, yet the set fills the slots from 0 upwards.
  ASSERT_EQ(w.Run(CMD_voice_play, {3, w.F("PAIR"), 2, 0}), 1);
  EXPECT_TRUE(w.Logged("KuvSoundRelease " + before));
  EXPECT_EQ(w.Slot(5), 0u);
  EXPECT_STREQ(w.sound().voiceSlots[0].name, "VO_A0001");
  EXPECT_STREQ(w.sound().voiceSlots[1].name, "VO_B0001");
  EXPECT_EQ(w.Slot(2), 0u);  // the short third record
  EXPECT_EQ(w.kuv.SoundOf(w.Slot(0))->name, "VO_A0001.ogg");
  EXPECT_EQ(w.kuv.SoundCalls("KuvSoundPlay "), (std::vector<std::string>{"KuvSoundPlay " + w.Hex(w.Slot(0)) + " 0",
                                                                         "KuvSoundPlay " + w.Hex(w.Slot(1)) + " 0"}));
  // Flag 2 waits for every voice of the set: slots 0 and 1 give 1 + 2 = 3.
  EXPECT_EQ(w.sound().voiceWaitMask, 3u);
}

TEST(VoiceSet, NamesAreUpperCasedPastShiftJisAndCutAtByte31) {
  VoiceWorld w;
  // 0x82 0x61 is one character: its trail byte 'a' stays.
  std::string r0 = Record(
      "\x82"
      "avo");
  // This record has no terminator: 32 letters fill it, and the name keeps 31 so that its last byte
  // can end the string.
  std::string r1(32, 'x');
  w.WriteFile("PAIR.mix", r0 + r1);
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("PAIR"), 0, 0}), 1);
  // The literal is split because a hex escape takes every hex digit after it, and the letter a
  // would be read as one.
  EXPECT_STREQ(w.sound().voiceSlots[0].name,
               "\x82"
               "aVO");
  EXPECT_EQ(std::string(w.sound().voiceSlots[1].name), std::string(31, 'X'));
}

TEST(VoicePlay, SkipModeTracesAndPlaysNothingUnlessFlag8) {
  VoiceWorld w;
  w.ctx->state.skipOn = 1;
  ASSERT_EQ(w.Run(CMD_voice_play, {4, w.F("VO_A0001"), 0, 0}), 1);
  // The result is still the slot number, though nothing was loaded into it.
  EXPECT_EQ(w.Result(), 4);
  EXPECT_TRUE(w.Traced(10, "skip : voice_play  4, VO_A0001, 0, 0"));
  EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundLoad").empty());
  ASSERT_EQ(w.Run(CMD_voice_play, {4, w.F("VO_A0001"), 8, 0}), 1);
  EXPECT_TRUE(w.Traced(10, "voice_play  4, VO_A0001, 8, 0"));
  EXPECT_TRUE(w.Logged("KuvSoundPlay " + w.Hex(w.Slot(4)) + " 0"));
}

TEST(VoicePlay, FailuresAndRefusals) {
  VoiceWorld w;
  // MISSING is listed in File.dat but has no sound, so the name resolves and the load fails. The
  // command then traces the same skip line as skip mode.
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("MISSING"), 0, 0}), 1);
  EXPECT_TRUE(w.Traced(0, "voice file read : MISSING"));
  EXPECT_TRUE(w.Traced(10, "skip : voice_play  0, MISSING, 0, 0"));
  ASSERT_EQ(w.Run(CMD_voice_play, {0, 0x7FFFFFF, 0, 0}), 1);  // a record outside File.dat
  EXPECT_EQ(w.Result(), 0);
  EXPECT_TRUE(w.Traced(10, "no name : voice_play  0, , 0, 0"));
  // 9 is one past the last slot and -2 one below the value that asks for a free slot.
  for (int32_t slot : {9, -2}) {
    ASSERT_EQ(w.Run(CMD_voice_play, {slot, w.F("VO_A0001"), 0, 0}), 1);
    EXPECT_EQ(w.Result(), 0);
    ASSERT_EQ(w.Run(CMD_voice_stop, {slot, 0}), 1);
  }
  EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundPlay").empty());
  // Slot -1 takes the first empty slot; slot 8 is the system voice's type.
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_voice_play, {-1, w.F("VO_B0001"), 0, 0}), 1);
  // Slot 0 is taken, so -1 resolves to slot 1, and the script learns which slot it got from the
  // result.
  EXPECT_EQ(w.Result(), 1);
  ASSERT_EQ(w.Run(CMD_voice_play, {8, w.F("SYS_0001"), 0, 0}), 1);
  EXPECT_EQ(w.kuv.SoundOf(w.Slot(8))->type, 7);
}

TEST(VoiceWait, Flag2WaitsAClickFadesAndTheNextFrameGoesOnWithoutASecondPop) {
  VoiceWorld w;
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 2, 0}), 1);
  EXPECT_EQ(w.ctx->cursor.pc, 12u);
  EXPECT_EQ(w.ctx->cursor.stop, 1u);
  // Next frame: the same command, nothing to pop, still waiting.
  w.ctx->cursor.pc = 24;
  w.kuv.now += 100;
  // Run without operands, as a waiting command is repeated: popping again would take values that
  // belong to something else.
  ASSERT_EQ(w.Run(CMD_voice_play, {}), 1);
  EXPECT_EQ(w.ctx->cursor.pc, 12u);
  w.ctx->cursor.pc = 24;
  w.kuv.keyPush = 0x800000;
  ASSERT_EQ(w.Run(CMD_voice_play, {}), 1);
  w.kuv.keyPush = 0;
  // The push ends the wait early: the voice fades over 1000 ms, the mask is cleared and the
  // position stays at 24.
  EXPECT_TRUE(w.Logged("KuvSoundStopFade " + w.Hex(w.Slot(0)) + " 1000"));
  EXPECT_EQ(w.ctx->cursor.pc, 24u);
  EXPECT_EQ(w.sound().voiceWaitMask, 0u);
  // One play over three runs of the command: the repeats only wait and never start the voice
  // again.
  EXPECT_EQ(w.kuv.SoundCalls("KuvSoundPlay ").size(), 1u);
}

TEST(VoiceWait, MinusOneWaitsForSlots0To7AndNotForTheSystemVoice) {
  VoiceWorld w;
  ASSERT_EQ(w.Run(CMD_voice_play, {8, w.F("SYS_0001"), 0, 0}), 1);  // endless
  ASSERT_EQ(w.Run(CMD_voice_play, {2, w.F("VO_A0001"), 0, 0}), 1);  // 300 ms
  ASSERT_EQ(w.Run(CMD_voice_wait, {-1}), 1);
  // -1 sets the bits of slots 0 to 7, which is 0xFF. Slot 8 would be 0x100; with that bit set, the
  // endless system voice would hold the script forever.
  EXPECT_EQ(w.sound().voiceWaitMask, 0xFFu);
  EXPECT_EQ(LockLength(w.ctx), 0xFFFFFFFFu);
  EXPECT_EQ(w.ctx->cursor.pc, 12u);
  w.ctx->cursor.pc = 24;
  // 400 ms is past the 300 ms voice, so the next run finds none of the awaited slots playing.
  w.kuv.now += 400;
  ASSERT_EQ(w.Run(CMD_voice_wait, {}), 1);
  EXPECT_EQ(w.sound().voiceWaitMask, 0u);
  EXPECT_EQ(w.ctx->cursor.pc, 24u);
  EXPECT_EQ(LockLength(w.ctx), 0u);
  EXPECT_NE(w.Slot(8), 0u);
}

TEST(VoiceWait, ASlotOutsideMinusOneTo8IsRefusedAndTheScriptGoesOnUnlocked) {
  VoiceWorld w;
  for (int32_t slot : {12, 9, -2, int32_t(0x80000000)}) {
    // A refused wait returns 0, where the other commands here return 1. It must leave no mask bit
    // or button lock behind, since no later run would clear them.
    EXPECT_EQ(w.Run(CMD_voice_wait, {slot}), 0);
    EXPECT_EQ(w.sound().voiceWaitMask, 0u);
    EXPECT_EQ(LockLength(w.ctx), 0u);
    EXPECT_EQ(w.ctx->cursor.pc, 24u);
  }
  EXPECT_TRUE(w.Traced(0, "voice_wait : out of range [12]"));
}

TEST(VoiceStop, FadesWhenTheFamilyIsOnAndStopsAtOnceUnderMute) {
  VoiceWorld w;
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_voice_play, {1, w.F("VO_B0001"), 0, 0}), 1);
  // The mask is set by hand, as if the script waited for both slots, to show that voice_stop
  // clears it.
  w.sound().voiceWaitMask = 3;
  ASSERT_EQ(w.Run(CMD_voice_stop, {0, 500}), 1);
  EXPECT_TRUE(w.Logged("KuvSoundStopFade " + w.Hex(w.Slot(0)) + " 500"));
  ASSERT_EQ(w.Run(CMD_voice_mute, {1}), 1);
  EXPECT_EQ(w.kuv.typeVolumes[1], 0);
  ASSERT_EQ(w.Run(CMD_voice_stop, {-1, 500}), 1);
  // Under mute the fade time of 500 is replaced by 0, as the trace shows, and the voice stops with
  // KuvSoundStop.
  EXPECT_TRUE(w.Traced(10, "voice_stop  -1, 0"));
  EXPECT_TRUE(w.Logged("KuvSoundStop " + w.Hex(w.Slot(1))));
  // The single fade is the one from before the mute.
  EXPECT_EQ(w.kuv.SoundCalls("KuvSoundStopFade").size(), 1u);
  EXPECT_EQ(w.sound().voiceWaitMask, 0u);
  EXPECT_NE(w.Slot(1), 0u);  // stopped, still loaded
}

// A voice-call entry on prefix VO_A with the given labels (0 = none).
void Call(VoiceWorld& w, int32_t start, int32_t end) {
  ASSERT_EQ(w.Run(CMD_voice_call, {0, w.F("VO_A"), start, end}), 1);
  // The hooks take only the context, so the name to hold against the prefix has to be set as the
  // text's voice first.
  AdvTextVoiceSet(w.ctx, "VO_A0001");
}

TEST(VoiceCall, AnEndHookRunsOnlyOnceAStartArmedItAndNoVoicePlays) {
  VoiceWorld w;
  const int32_t start = int32_t(w.image.labelNumbers.at("start"));
  const int32_t finish = int32_t(w.image.labelNumbers.at("finish"));
  int32_t* regs = w.ctx->vars.workRegisters;
  Call(w, 0, finish);
  // With no start label nothing is armed, so the end hook stays silent even though no voice is
  // playing.
  AdvVoiceCallStart(w.ctx);
  AdvVoiceCallEnd(w.ctx);
  EXPECT_EQ(regs[6], 0);  // never armed

  Call(w, start, finish);
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
  const uint32_t pc = w.ctx->cursor.pc;
  AdvVoiceCallStart(w.ctx);
  EXPECT_EQ(regs[5], 1);
  EXPECT_EQ(w.ctx->cursor.pc, pc);  // the hook's ret came back
  EXPECT_EQ(w.sound().voiceCalls[0].armed, 1);
  AdvVoiceCallEnd(w.ctx);
  EXPECT_EQ(regs[6], 0);  // the voice still plays
  // 400 ms takes the 300 ms voice past its end, the second condition for the end hook.
  w.Frame(400);
  AdvVoiceCallEnd(w.ctx);
  EXPECT_EQ(regs[6], 1);
  // Running the end hook disarms the entry, so it cannot run again until another start arms it.
  EXPECT_EQ(w.sound().voiceCalls[0].armed, 0);

  // Entries outside their tables.
  ASSERT_EQ(w.Run(CMD_voice_call, {8, w.F("VO_A"), start, finish}), 1);
  EXPECT_TRUE(w.Traced(16, "over voice_call 8, VO_A"));
  ASSERT_EQ(w.Run(CMD_voice_call_clear, {8}), 1);
  EXPECT_EQ(w.Result(), 0);
  ASSERT_EQ(w.Run(CMD_voice_call_clear, {-1}), 1);
  // Clearing with -1 removes the labels but keeps the prefix.
  EXPECT_EQ(w.sound().voiceCalls[0].startPoint, 0u);
  EXPECT_STREQ(w.sound().voiceCalls[0].prefix, "VO_A");
}

TEST(VoiceRelease, EverythingGoesAndTheEnableWordsComeBack) {
  VoiceWorld w;
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_voice_play, {8, w.F("SYS_0001"), 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_bgv_play, {0, w.F("BGV_LOOP"), 1, 0}), 1);
  // Channel 0 is switched off first, so that finding it enabled later shows the release restored
  // it.
  ASSERT_EQ(w.Run(CMD_bgv_enable, {0, 0}), 1);
  w.sound().autoPanTable[3].value = 5;
  w.sound().voiceWaitMask = 1;
  AdvEngineHooks().sound.voiceRelease(w.ctx);
  for (const VoiceSlot& v : w.sound().voiceSlots) EXPECT_EQ(v.handle, 0u);
  EXPECT_EQ(w.sound().bgvChannels[0].handle, 0u);
  EXPECT_EQ(w.sound().bgvChannels[0].enable, 1);
  EXPECT_EQ(w.sound().autoPanTable[3].value, 0);
  EXPECT_EQ(w.sound().voiceWaitMask, 0u);
  // Three sounds were loaded, in slots 0 and 8 and in one background channel, and each is released
  // once.
  EXPECT_EQ(w.kuv.SoundCalls("KuvSoundRelease").size(), 3u);
}

TEST(VoiceCommands, TheVolumesSpeedAndStateQueries) {
  VoiceWorld w;
  struct {
    uint32_t set, get, mute;
    int type;
  } const kFamilies[] = {{CMD_voice_set_volume, CMD_voice_get_volume, CMD_voice_mute, 1},
                         {CMD_set_bgv_volume, CMD_get_bgv_volume, CMD_bgv_mute, 2},
                         {CMD_set_system_voice_volume, CMD_system_voice_get_volume, CMD_system_voice_mute, 7}};
  // Each family stores 60 and sends 60 * 100 = 6000 to its own sound type. Mute sends 0 without
  // losing the stored volume, so unmuting brings back 6000.
  for (const auto& f : kFamilies) {
    ASSERT_EQ(w.Run(f.set, {60}), 1);
    EXPECT_EQ(w.kuv.typeVolumes[f.type], 6000) << f.type;
    ASSERT_EQ(w.Run(f.get, {}), 1);
    EXPECT_EQ(w.Result(), 60);
    ASSERT_EQ(w.Run(f.mute, {1}), 1);
    EXPECT_EQ(w.kuv.typeVolumes[f.type], 0);
    ASSERT_EQ(w.Run(f.mute, {0}), 1);
    EXPECT_EQ(w.kuv.typeVolumes[f.type], 6000);
  }
  // The script's speed is the platform's plus 100: 80 is sent as -20, and the 0 returned becomes
  // 100. Any other argument would return 99 and fail the check.
  w.kuv.table.KuvSetVoiceSpeed = [](float s) { return s == -20.0f ? 0.0f : 99.0f; };
  ASSERT_EQ(w.Run(CMD_set_voice_speed, {80}), 1);
  EXPECT_EQ(w.Result(), 100);
  w.kuv.table.KuvGetVoiceSpeed = [] { return -20.5f; };
  ASSERT_EQ(w.Run(CMD_get_voice_speed, {}), 1);
  // -20.5 + 100 = 79.5, and the fraction is dropped.
  EXPECT_EQ(w.Result(), 79);

  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_is_voice_playing, {}), 1);
  EXPECT_EQ(w.Result(), 1);
  ASSERT_EQ(w.Run(CMD_voice_check_state, {}), 1);
  EXPECT_EQ(w.Result(), 1);
  EXPECT_EQ(AdvEngineHooks().sound.voiceWaitIs(w.ctx), 1);
  // The voice plays on at volume 0, but an inaudible voice is not worth waiting for, so the wait
  // query turns to 0.
  w.kuv.table.KuvSoundSetVolumeChannel(w.Slot(0), 0);
  EXPECT_EQ(AdvVoiceMutedIs(w.ctx), 1);
  EXPECT_EQ(AdvEngineHooks().sound.voiceWaitIs(w.ctx), 0);
  w.Frame(400);
  ASSERT_EQ(w.Run(CMD_is_voice_playing, {}), 1);
  EXPECT_EQ(w.Result(), 0);
}

TEST(VoiceCommands, EveryCommandOfTheGroupIsBuilt) {
  FakeKuv kuv;
  // The modules have to be installed before the table is searched, as it is their handlers that
  // Find is expected to return.
  AdvModulesInstall();
  int built = 0;
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  for (size_t i = 0; i < count; ++i) {
    if (list[i].group != CMD_GROUP_VOICE) continue;
    EXPECT_NE(AdvCommandTable().Find(list[i].code), AdvCommandNotBuilt) << list[i].name;
    ++built;
  }
  // The loop alone would also pass if a command vanished from the list; the exact count catches
  // that.
  EXPECT_EQ(built, 34);
}

}  // namespace
