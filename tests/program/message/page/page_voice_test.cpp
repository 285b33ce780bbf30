// A page's voice: the link of a synchronous page, the voice cut at the page
// end (not for no-wait pages), text_voice_play, and the voice of a
// backlog-only line.
#include <gtest/gtest.h>

#include "program/engine/vm/command_table.h"
#include "program/message/voice/voice_slots.h"
#include "tests/program/message/page/page_fixture.h"

namespace {

// Runs voiced pages on the platform double and checks when channel 0 sounds. The constructor puts
// a script directive naming the voice in front of the test's lines and sets up sound before the
// first frame runs any command. Each test then steps frames and reads the sound's state through
// Playing(), together with what the window, the backlog or the trace recorded. The sound lasts
// 100000 ms, far beyond the few frames a test runs, so silence means that it was stopped or never
// started.
struct VoicePage : PageScript {
  explicit VoicePage(const std::vector<std::string>& lines) : PageScript(Files(lines)) {
    kuv.AddSound("VO_A0001.ogg", 100000);
    SoundState& s = ctx->sound;
    s.masterVolume = s.voiceVolume = 10000;
    s.masterOn = s.voiceOn = 1;
    VoiceCharEntry& d = s.charTable[kVoiceCharCount];  // the default entry plays every voice
    d = VoiceCharEntry{1, 1, 100, {}};
  }
  static std::vector<std::string> Files(std::vector<std::string> lines) {
    lines.insert(lines.begin(), ".file VO_A0001");
    return lines;
  }
  bool Playing() {
    const SoundHandle h = ctx->sound.voiceSlots[0].handle;
    return h && kuv.SoundOf(h) && kuv.SoundOf(h)->playing;
  }
};

TEST(PageVoice, VoiceCutStopsTheVoiceAtAnOrdinaryPageEndOnly) {
  for (bool cut : {false, true}) {
    VoicePage t({cut ? "enable_voice_cut 1" : "enable_voice_cut 0", "text file(VO_A0001), none, \"One\", 16",
                 "text_w file(VO_A0001), none, \"Two\", 16", "wait_click -1"});
    t.Frames(3);
    ASSERT_TRUE(t.Playing());
    EXPECT_STREQ(t.Window().voiceName, "VO_A0001");
    EXPECT_EQ(t.Window().pageFlags & 2u, 2u);
    EXPECT_STREQ(t.ctx->history.entries[0].voice, "VO_A0001");
    // Enter ends page one. With cut 1 the channel falls silent; with cut 0 the same voice plays on
    // into the next page.
    t.Press(kKeyEnter);
    EXPECT_EQ(t.Playing(), !cut) << cut;
    // The no-wait page ends without cutting its voice.
    t.Frame();
    ASSERT_TRUE(t.Playing());
    t.Frames(4);
    EXPECT_EQ(t.Mode(), 0x2u);  // wait_click made the page wait
    EXPECT_TRUE(t.Playing());
  }
}

TEST(PageVoice, TextVoicePlayReplaysTheWindowsVoice) {
  VoicePage t({"text file(VO_A0001), none, \"One\", 16"});
  t.Frames(3);
  // Stopping the first playback makes sure that the sound seen later comes from the command.
  AdvVoiceStop(t.ctx, -1);
  ASSERT_FALSE(t.Playing());
  // The command is called directly, so its argument is pushed by hand; the 1 comes back as the
  // sound's loop value.
  AdvArgPush(t.ctx, 1);
  ASSERT_EQ(AdvCommandTable().Find(CMD_text_voice_play)(t.ctx), 1);
  EXPECT_TRUE(t.Playing());
  EXPECT_EQ(t.kuv.SoundOf(t.ctx->sound.voiceSlots[0].handle)->loop, 1);
  EXPECT_TRUE(t.Traced(10, "text_voice_play 1 : VO_A0001"));
}

TEST(PageVoice, SetHistoryWritesOneLineWithItsVoiceAndExMarksAJumpTarget) {
  VoicePage t({"set_history file(VO_A0001), \"Ann\", \"Line\"", "set_history_ex none, none, \"Two\""});
  t.ctx->state.historyJumpSwitch = 0;
  t.ctx->vars.systemMemory[509] = 7;
  t.Frame();
  // The newest line comes first: "Two", written second, is entry 0 and "Ann" has moved to entry 1.
  const HistoryEntry* e = t.ctx->history.entries;
  EXPECT_EQ(t.ctx->history.count, 2);
  EXPECT_STREQ(e[1].name, "Ann");
  EXPECT_STREQ(e[1].text, "Line");
  EXPECT_STREQ(e[1].voice, "VO_A0001");
  EXPECT_EQ(e[1].historyId, -1);
  EXPECT_EQ(e[0].name[0], 0);
  // The cast matters where char is signed: 0x81 would otherwise compare as -127.
  EXPECT_EQ(uint8_t(e[0].name[1]), 0x81);
  EXPECT_EQ(e[0].historyId, 7);
  EXPECT_EQ(e[0].scriptPoint, t.ctx->save.scriptPoint);
  EXPECT_STREQ(t.ctx->save.saveText, "Two");
  EXPECT_FALSE(t.Playing());  // a backlog line plays nothing
  EXPECT_EQ(t.Mode(), 0u);
}

}  // namespace
