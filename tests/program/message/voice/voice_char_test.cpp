// Per-character volumes, auto-pan and the auto-pan snapshot block.
#include "program/message/voice/voice_char.h"
#include "program/graphics/object/graphic_object.h"
#include "tests/program/message/voice/voice_fixture.h"

namespace {

// Checks the volume each speaker's voice gets and the automatic left-right pan, by running script
// commands or calling the voice functions directly over the platform double. A test fills the
// tables in SoundState, lets the code act on a loaded sound, then reads the channel volume, the
// log of pan calls or the saved bytes. Table volumes are percentages and channel volumes are a
// hundred times larger, so 40 becomes 4000. Every test builds its own VoiceWorld, so tables and
// handles do not carry over from one to the next.
void Entry(VoiceCharEntry& e, int used, int enabled, int volume, const char* prefix) {
  e = VoiceCharEntry{used, enabled, volume, {}};
  std::snprintf(e.prefix, sizeof e.prefix, "%s", prefix);
}

// The loaded file is the same for any name, so only the name passed to AdvVoiceVolumeApply can
// change the result. The volume is read before the release, while the handle still has a sound
// behind it.
int VolumeOf(VoiceWorld& w, const char* name) {
  const SoundHandle h = w.kuv.table.KuvSoundLoad("VO_A0001.ogg", 1, nullptr);
  AdvVoiceVolumeApply(w.ctx, h, name);
  const int v = w.kuv.SoundOf(h)->volume;
  w.kuv.table.KuvSoundRelease(h);
  return v;
}

TEST(VoiceCharVolume, TheCharacterTableChoosesTheChannelVolume) {
  VoiceWorld w;
  SoundState& s = w.sound();
  s.charVolumeOn = 1;
  Entry(s.charTable[0], 1, 1, 40, "VO_A");
  // The row after the numbered characters is the default. It is disabled here, so VO_B0001, which
  // matches no prefix, gets 0 and not the row's 100.
  Entry(s.charTable[kVoiceCharCount], 0, 0, 100, "");
  // Matching ignores case: vo_a0001 finds VO_A and gets 40 * 100 = 4000. The last three names do
  // not count as character voices, a bare VO_ included, and stay at 10000.
  const struct {
    const char* name;
    int volume;
  } kCases[] = {{"vo_a0001", 4000}, {"VO_B0001", 0}, {"SE_0001", 10000}, {"vo-1", 10000}, {"VO_", 10000}};
  for (const auto& c : kCases) EXPECT_EQ(VolumeOf(w, c.name), c.volume) << c.name;
  // An empty prefix placed first takes every character voice.
  Entry(s.charTable[1], 1, 1, 40, "VO_A");
  // Row 1 still holds VO_A at 40, yet VO_A0001 gets 70 * 100 = 7000: the first matching row wins,
  // not the longest prefix.
  Entry(s.charTable[0], 1, 1, 70, "");
  EXPECT_EQ(VolumeOf(w, "VO_A0001"), 7000);
  EXPECT_EQ(VolumeOf(w, "VO_B0001"), 7000);
  // Off: every voice keeps 10000.
  s.charVolumeOn = 0;
  EXPECT_EQ(VolumeOf(w, "VO_B0001"), 10000);
}

TEST(VoiceCharVolume, TheEntryCommandsAndTheirRefusals) {
  VoiceWorld w;
  // An entry must be filled by set_voice_info before it can be enabled. The early call only
  // traces, and the command still returns 1.
  ASSERT_EQ(w.Run(CMD_voice_enable, {3, 1, 1}), 1);
  EXPECT_TRUE(w.Traced(0, "voice_enable not init : 3"));
  ASSERT_EQ(w.Run(CMD_set_voice_info, {3, w.F("VO_B0001"), 50, 1}), 1);
  EXPECT_TRUE(w.Traced(10, "set_voice_info  3, VO_B0001, 50, 1"));
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0x40, 0}), 1);
  ASSERT_EQ(w.Run(CMD_voice_play, {1, w.F("VO_B0001"), 0x40, 0}), 1);
  // Entry 3 with apply sets every loaded voice, whoever speaks it.
  ASSERT_EQ(w.Run(CMD_set_voice_ex_volume, {3, 30, 1}), 1);
  EXPECT_EQ(w.kuv.SoundOf(w.Slot(0))->volume, 3000);
  EXPECT_EQ(w.kuv.SoundOf(w.Slot(1))->volume, 3000);
  ASSERT_EQ(w.Run(CMD_voice_enable, {3, 0, 1}), 1);
  EXPECT_EQ(w.kuv.SoundOf(w.Slot(0))->volume, 0);
  // Disabling silenced the channel but left the stored volume alone, so the query still gives 30.
  ASSERT_EQ(w.Run(CMD_get_voice_ex_volume, {3}), 1);
  EXPECT_EQ(w.Result(), 30);
  ASSERT_EQ(w.Run(CMD_is_voice_enable, {3}), 1);
  EXPECT_EQ(w.Result(), 0);
  // The default entry is -1; a prefix operand of -1 keeps the stored one.
  ASSERT_EQ(w.Run(CMD_set_voice_info, {-1, w.F("VO_A"), 20, 1}), 1);
  ASSERT_EQ(w.Run(CMD_set_voice_info, {-1, -1, 25, 1}), 1);
  // Entry -1 lands in the row at kVoiceCharCount, the default row of the test above.
  EXPECT_STREQ(w.sound().charTable[kVoiceCharCount].prefix, "VO_A");
  EXPECT_EQ(w.sound().charTable[kVoiceCharCount].volume, 25);
  // Entries outside -1..63 index past the table: refused, result 0.
  for (uint32_t code :
       {CMD_set_voice_info, CMD_voice_enable, CMD_set_voice_ex_volume, CMD_get_voice_ex_volume, CMD_is_voice_enable}) {
    // 64 and -2 are the nearest values on either side of the accepted range. One operand list
    // serves all five commands, though some take fewer operands.
    std::vector<int32_t> args = {64, w.F("VO_A"), 1, 1};
    ASSERT_EQ(w.Run(code, args), 1);
    EXPECT_EQ(w.Result(), 0) << code;
    ASSERT_EQ(w.Run(code, {-2, w.F("VO_A"), 1, 1}), 1);
    EXPECT_EQ(w.Result(), 0) << code;
  }
}

// Gives the logged pan calls in order, so a comparison also catches a repeated or surplus call.
std::vector<std::string> Pans(VoiceWorld& w) { return w.kuv.SoundCalls("KuvSoundSetPanChannel"); }

TEST(VoiceAutoPan, AFixedEntryPansOnceAndAnObjectEntryFollowsItsSprite) {
  VoiceWorld w;
  // An amplitude of 30 is stored a hundredfold, and a fixed entry of value 0 pans to the negative
  // end: -3000.
  ASSERT_EQ(w.Run(CMD_voice_autopan_initialize, {30}), 1);
  ASSERT_EQ(w.Run(CMD_voice_autopan_enable, {1}), 1);
  ASSERT_EQ(w.Run(CMD_set_voice_autopan, {0, 0, w.F("VO_A"), 1}), 1);
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
  // Two frames but one expected call: the second frame must not send the same pan again.
  w.Frame(16);
  w.Frame(16);
  EXPECT_EQ(Pans(w), (std::vector<std::string>{"KuvSoundSetPanChannel " + w.Hex(w.Slot(0)) + " -3000"}));
  // A voice that matches no prefix is not managed; flag 0x080 turns it off.
  ASSERT_EQ(w.Run(CMD_voice_play, {1, w.F("VO_A0001"), 0x80, 0}), 1);
  EXPECT_EQ(w.sound().voiceSlots[1].autoPan.mode, 0);
  // Value -1 with fixed 0 clears the entry; entries outside 0..15 are refused.
  ASSERT_EQ(w.Run(CMD_set_voice_autopan, {0, -1, w.F("VO_A"), 0}), 1);
  EXPECT_EQ(w.sound().autoPanTable[0].prefix[0], '\0');
  ASSERT_EQ(w.Run(CMD_set_voice_autopan, {16, 0, w.F("VO_A"), 1}), 1);
  EXPECT_EQ(w.Result(), 0);
  // The amplitude is held to what the platform takes.
  ASSERT_EQ(w.Run(CMD_voice_autopan_initialize, {int32_t(0x7FFFFFFF)}), 1);
  EXPECT_EQ(w.sound().panAmplitude, 10000);
}

TEST(VoiceAutoPan, AnObjectEntryCallsThePlatformOnlyOnAChange) {
  VoiceWorld w;
  w.kuv.ServeSprites();
  AdvGraphicModuleInit(w.ctx, false);
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 3);
  ASSERT_NE(o, nullptr);
  o->hSprite = w.kuv.table.KuvSpriteCreate(w.kuv.renderList, 64, 64, 0);
  w.kuv.SpriteOf(o->hSprite)->info.cellWidth = 0;
  w.sound().panAmplitude = 3000;
  const SoundHandle h = w.kuv.table.KuvSoundLoad("VO_A0001.ogg", 1, nullptr);
  AutoPanState state{o->index, 0, 0, 2};
  // With amplitude 3000, x = 0 gives -3000, 640 gives 0 and 1280 gives 3000. The repeated 640 adds
  // no call, so four steps log three.
  for (float x : {0.0f, 640.0f, 640.0f, 1280.0f}) {
    w.kuv.table.KuvSpriteSetPos(o->hSprite, x, 0, 0);
    AdvVoiceAutoPan(w.ctx, h, &state);
  }
  const std::string pan = "KuvSoundSetPanChannel " + w.Hex(h);
  EXPECT_EQ(Pans(w), (std::vector<std::string>{pan + " -3000", pan + " 0", pan + " 3000"}));
  // An index a save file brought, outside the pool or of a free object,
  // leaves the pan.
  for (int32_t index : {-1, -7, kPoolSize, 200}) {
    // For an object entry, value is the index into the graphic pool, so it has to be checked
    // before it is used.
    state.value = index;
    AdvVoiceAutoPan(w.ctx, h, &state);
  }
  EXPECT_EQ(Pans(w).size(), 3u);
}

TEST(VoiceAutoPan, TheBlockIs640BytesAndItsPrefixesEndInside) {
  VoiceWorld w;
  AutoPanEntry& e = w.sound().autoPanTable[1];
  e.value = 7;
  e.fixed = 1;
  std::memcpy(e.prefix, "VO_A", 5);
  std::string out;
  host::ByteCursor c = host::ByteCursor::Appender(&out);
  AdvAutoPanSave(w.ctx, c);
  // Sixteen entries of 40 bytes make 640: four for value, four for fixed and 32 for the prefix.
  // Entry 1 therefore starts at byte 40 and its prefix at 48.
  ASSERT_EQ(out.size(), kAutoPanBlockBytes);
  ASSERT_EQ(kAutoPanBlockBytes, 640u);
  EXPECT_EQ(host::LoadLe32(out.data() + 40), 7u);
  EXPECT_EQ(host::LoadLe32(out.data() + 44), 1u);
  EXPECT_EQ(out.substr(48, 5), std::string("VO_A\0", 5));
  std::memset(out.data() + 2 * 40 + 8, 'x', 32);  // entry 2's prefix unterminated
  // The state is wiped so that what is checked after the load can only have come from the block.
  w.sound() = SoundState{};
  host::ByteCursor r = host::ByteCursor::Reader(out);
  AdvAutoPanLoad(w.ctx, r);
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(w.sound().autoPanTable[1].value, 7);
  EXPECT_STREQ(w.sound().autoPanTable[1].prefix, "VO_A");
  // All 32 prefix bytes were x; the load keeps 31 and ends the string in the last one.
  EXPECT_EQ(std::strlen(w.sound().autoPanTable[2].prefix), 31u);
}

}  // namespace
