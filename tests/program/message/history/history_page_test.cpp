// The backlog page: the measure, where lines, names, icons, separators and
// line buttons go, the face images of voices, scrolling past either end,
// the hover and replay step, and that nothing the page made outlives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sjis.h"
#include "program/engine/vm/vm.h"
#include "program/message/voice/voice_slots.h"
#include "tests/program/message/history/history_fixture.h"

namespace {

constexpr int32_t kVar = 0x10000000;

TEST(HistoryFaceImage, VoicesBeginningWithVoGiveTheirFace) {
  const struct {
    const char* voice;
    const char* face;  // null: no face
  } cases[] = {
      {"VO12A0001", "IC12"}, {"vo07", "IC07"}, {"Vo1", "IC1"},  {"VOB0001", "IC99"},
      {"vOx", "IC99"},       {"SE12", nullptr}, {"V", nullptr}, {"", nullptr},
  };
  for (const auto& c : cases) {
    char out[8] = {};
    EXPECT_EQ(AdvHistoryFaceImage(c.voice, out), c.face != nullptr) << c.voice;
    if (c.face) {
      EXPECT_STREQ(out, c.face) << c.voice;
    }
  }
}

TEST(HistoryPage, ThreeLinesThatFitGiveNoScrollAndTheirHeightsWithTwoSpacings) {
  HistoryWorld w;
  w.Layout(6);
  ASSERT_EQ(w.Run(CMD_history_set_rect, {5, 20, 800, 700}), 1);
  w.Line("Aoi", "first line");
  w.Line(nullptr, "a nameless line");
  w.Line("Ren", "newest line");
  ASSERT_EQ(w.Run(CMD_history_begin, {}), 1);
  HistoryPage& p = w.page();
  EXPECT_EQ(w.ctx->history.open, 1);
  EXPECT_EQ(p.scrollRange, 0);
  ASSERT_EQ(p.lineCount, 3);

  // Line 0 is the newest entry; its heights are those of its own sprites.
  int32_t sum = 0;
  for (int i = 0; i < 3; ++i) {
    sum += w.Bottom(p.textSprites[i]);
    if (i != 1) sum += w.Bottom(p.nameSprites[i]);
  }
  EXPECT_GT(sum, 0);
  EXPECT_EQ(p.contentHeight, sum + 2 * 6);
  w.Run(CMD_history_get_height, {});
  EXPECT_EQ(w.Result(), sum + 12);
  w.Run(CMD_history_get_page_value, {});
  EXPECT_EQ(w.Result(), 0);
  w.Run(CMD_history_get_line_count, {});
  EXPECT_EQ(w.Result(), 3);

  // Newest at the bottom, shifted by the rectangle's left; the named line's
  // name and text sit on their offsets above the base.
  const int32_t text0 = w.Bottom(p.textSprites[0]), name0 = w.Bottom(p.nameSprites[0]);
  const int32_t base0 = 700 - text0 - name0;
  EXPECT_EQ(w.LastOp(p.nameSprites[0], "SetPos"), "SetPos 5 " + std::to_string(base0) + " 0");
  EXPECT_EQ(w.LastOp(p.textSprites[0], "SetPos"), "SetPos 15 " + std::to_string(base0 + 30) + " 0");
  // The nameless line: text at textPos.x and the base itself, name hidden,
  // no icon and no face even with both switched on.
  const int32_t base1 = base0 - 6 - w.Bottom(p.textSprites[1]);
  EXPECT_EQ(w.LastOp(p.textSprites[1], "SetPos"), "SetPos 15 " + std::to_string(base1) + " 0");
  EXPECT_FALSE(w.Shown(p.nameSprites[1]));
  EXPECT_TRUE(w.Shown(p.nameSprites[0]));
  EXPECT_TRUE(w.Shown(p.textSprites[1]));
  EXPECT_EQ(p.voiceIconSprites[1], 0u);
  // The highlight: measured on, then an empty grey box in render mode 2.
  EXPECT_EQ(w.LastOp(p.highlight, "SetRect"), "SetRect 0 0 0 0");
  EXPECT_EQ(w.LastOp(p.highlight, "SetRenderMode"), "SetRenderMode 2");
}

TEST(HistoryPage, LinesPastTheTopScrollAndAreNotKept) {
  HistoryWorld w;
  w.Layout(6);
  for (int i = 0; i < 20; ++i) w.Line("Aoi", "a line");
  ASSERT_EQ(w.Run(CMD_history_set_rect, {0, 100, 800, 400}), 1);
  const size_t before = w.kuv.sprites.size();
  w.Run(CMD_history_begin, {});
  HistoryPage& p = w.page();
  const int32_t line = w.Bottom(p.textSprites[0]) + w.Bottom(p.nameSprites[0]);
  ASSERT_GT(line, 0);
  // The measure stops at the oldest entry that reaches the bottom; the
  // draw keeps the lines whose top stays at or below the top.
  int reached = 1;
  while (reached * line + (reached - 1) * 6 < 300) ++reached;
  const int fit = (300 + 6) / (line + 6);
  ASSERT_LT(fit, 20);
  EXPECT_EQ(p.scrollRange, 20 - reached + 1);
  EXPECT_EQ(p.contentHeight, 300);
  EXPECT_EQ(p.lineCount, fit);
  // Two sprites per shown line and the highlight: the line that did not fit
  // gave its sprites back.
  EXPECT_EQ(w.kuv.sprites.size(), before + 2 * size_t(fit) + 1);
  EXPECT_EQ(p.textSprites[fit], 0u);
  EXPECT_EQ(p.lineVoice[fit], 0);
  EXPECT_EQ(p.lineVoice[0], 1);

  // Scrolling redraws from the new bottom entry.
  w.Run(CMD_history_set_pos, {5});
  w.Run(CMD_history_get_pos, {});
  EXPECT_EQ(w.Result(), 5);
  EXPECT_EQ(p.lineVoice[0], 6);
  EXPECT_EQ(w.kuv.sprites.size(), before + 2 * size_t(fit) + 1);
  // The same position again draws nothing.
  const KuvHandle drawn = p.textSprites[0];
  w.Run(CMD_history_set_pos, {5});
  EXPECT_EQ(p.textSprites[0], drawn);
  // Past the end, or before the start, the page is emptied and shows nothing.
  for (int32_t position : {21, -1}) {
    w.Run(CMD_history_set_pos, {position});
    EXPECT_EQ(p.lineCount, 0) << position;
    EXPECT_EQ(w.kuv.sprites.size(), before + 1) << position;
    EXPECT_EQ(p.position, 5) << position;
  }
  EXPECT_EQ(AdvHistoryPageDraw(w.ctx, 20), 1);
  EXPECT_EQ(p.lineCount, 0);
  w.Run(CMD_history_end, {});
  EXPECT_EQ(w.ctx->history.open, 0);
  EXPECT_EQ(w.kuv.sprites.size(), before);
}

TEST(HistoryPage, InitZeroesTheLinesButKeepsTheirCount) {
  HistoryWorld w;
  for (int i = 0; i < 4; ++i) w.Line("Aoi", "text", "VO12A");
  w.Layout();
  EXPECT_EQ(w.ctx->history.count, 4);
  EXPECT_EQ(w.ctx->history.entries[0].text[0], '\0');
  EXPECT_EQ(w.page().pageRect.right, 1280);
  EXPECT_EQ(w.page().normalColor, 0xFF112233u);
  EXPECT_TRUE(w.Traced(10, "history_init 0, 0, 10, 30, -20, 4, 6, 0x112233, 0x445566"));
  w.Run(CMD_history_begin, {});
  EXPECT_EQ(w.page().lineCount, 4);
  w.Run(CMD_history_get_count, {});
  EXPECT_EQ(w.Result(), 4);
}

// Face buttons in group 2, jump buttons in group 0 (the group number that
// counted as none when buttons were released).
struct ButtonPage : HistoryWorld {
  ButtonPage() {
    Init(0);
    Init(2);
    Layout(6);
    Run(CMD_history_set, {int32_t(File("ICON"))});
    Run(CMD_history_sound_init, {1, 300, 7});
    Run(CMD_history_set_sound, {2, 0, Label("face")});
    Run(CMD_history_set_jump, {1, 500, 9});
    Run(CMD_history_set_jump_button, {0, int32_t(File("JUMP")), Label("jump"), Label("jhover"), Label("arrive")});
    Run(CMD_history_set_rect, {5, 0, 800, 700});
  }
};

TEST(HistoryPage, VoicedNamedLinesGetIconAndFaceAndJumpableLinesAJumpButton) {
  ButtonPage w;
  w.Line("Aoi", "no jump", "VOB1", -1);
  w.Line("Ren", "no face", "OTHER", 3);
  w.Line("Aoi", "newest", "VO12A", 4);
  w.Run(CMD_history_begin, {});
  HistoryPage& p = w.page();
  ASSERT_EQ(p.lineCount, 3);
  const int32_t base0 = 700 - w.Bottom(p.textSprites[0]) - w.Bottom(p.nameSprites[0]);
  // Line 0: icon at its offset, face IC12 at facePos above the name, jump.
  EXPECT_EQ(w.LastOp(p.voiceIconSprites[0], "SetPos"), "SetPos -15 " + std::to_string(base0 + 4) + " 0");
  ASSERT_NE(p.faceButtons[0], 0u);
  EXPECT_EQ(w.kuv.SpriteOf(p.faceButtons[0])->name, "IC12.png");
  EXPECT_EQ(p.faceButtons[0], w.Sprite(2, 0));
  EXPECT_EQ(w.LastOp(p.faceButtons[0], "SetPos"),
            "SetPos 305 " + std::to_string(7 + base0 + w.Bottom(p.nameSprites[0])) + " 0");
  EXPECT_TRUE(w.Shown(p.faceButtons[0]));
  EXPECT_EQ(w.Group(2).records[0].clickLabel, w.At("face") - kCodeBase);
  ASSERT_NE(p.jumpButtons[0], 0u);
  EXPECT_EQ(p.jumpButtons[0], w.Sprite(0, 0));
  EXPECT_EQ(w.LastOp(p.jumpButtons[0], "SetPos"), "SetPos 505 " + std::to_string(9 + base0) + " 0");
  EXPECT_EQ(w.Group(0).records[0].hoverLabel, w.At("jhover") - kCodeBase);
  // Line 1: a voice not beginning with VO has an icon but no face.
  EXPECT_NE(p.voiceIconSprites[1], 0u);
  EXPECT_EQ(p.faceButtons[1], 0u);
  EXPECT_NE(p.jumpButtons[1], 0u);
  // Line 2: VO and a letter gives IC99; historyId -1 gives no jump button.
  ASSERT_NE(p.faceButtons[2], 0u);
  EXPECT_EQ(w.kuv.SpriteOf(p.faceButtons[2])->name, "IC99.png");
  EXPECT_EQ(p.jumpButtons[2], 0u);
  // The arrival label is what the end of a history skip jumps to.
  EXPECT_EQ(AdvEngineHooks().history.jumpLabel(w.ctx), w.At("arrive") - kCodeBase);

  // No button of either group outlives the page, group 0 included.
  w.Run(CMD_history_end, {});
  for (int g : {0, 2}) {
    EXPECT_TRUE(w.SetOf(g).entries.empty()) << g;
    for (const ButtonRecord& r : w.Group(g).records) EXPECT_EQ(r.object, 0u) << g;
  }
  EXPECT_EQ(p.highlight, 0u);
  EXPECT_EQ(p.lineCount, 3);  // kept
}

TEST(HistoryPage, FaceMarksAndSwitchesDecideTheButtons) {
  ButtonPage w;
  w.Line("Aoi", "marked off", "VO12A", 1, 0);
  w.Run(CMD_history_sound_enable, {1});
  w.Line("Aoi", "marked on", "VO12A", 2, uint32_t(w.ctx->state.faceMark));
  w.Run(CMD_history_set_jump, {0, 0, 0});
  w.Run(CMD_history_begin, {});
  HistoryPage& p = w.page();
  EXPECT_NE(p.faceButtons[0], 0u);
  EXPECT_EQ(p.faceButtons[1], 0u);
  EXPECT_EQ(p.jumpButtons[0], 0u);
  EXPECT_EQ(p.jumpButtons[1], 0u);
  // Redrawing replaces the line buttons instead of piling them up.
  w.Run(CMD_history_set_pos, {1});
  w.Run(CMD_history_set_pos, {0});
  EXPECT_EQ(w.SetOf(2).entries.size(), 1u);
}

TEST(HistoryPage, SeparatorsSitInTheSpacingAndGoAboveTheTop) {
  HistoryWorld w;
  w.Layout(20);
  w.Run(CMD_history_set_separator, {1, int32_t(w.File("SEP")), 3, 1});
  w.Line("Aoi", "one");
  w.Line("Aoi", "two");
  w.Run(CMD_history_set_rect, {0, 0, 800, 700});
  w.Run(CMD_history_begin, {});
  HistoryPage& p = w.page();
  ASSERT_EQ(p.lineCount, 2);
  const int32_t base0 = 700 - w.Bottom(p.textSprites[0]) - w.Bottom(p.nameSprites[0]);
  ASSERT_NE(p.separatorSprites[0], 0u);
  EXPECT_EQ(w.LastOp(p.separatorSprites[0], "SetPos"), "SetPos 3 " + std::to_string(1 + base0 - (20 - 4) / 2) + " 0");
  EXPECT_TRUE(w.Shown(p.separatorSprites[0]));
  // With the top just above the first line, its separator is released.
  w.Run(CMD_history_end, {});
  w.Run(CMD_history_set_rect, {0, base0 - 1, 800, 700});
  w.Run(CMD_history_begin, {});
  EXPECT_EQ(p.lineCount, 1);
  EXPECT_EQ(p.separatorSprites[0], 0u);
}

TEST(HistoryPage, AClickOnAVoicedLineReplaysItInSlotZero) {
  HistoryWorld w;
  w.Layout();
  w.Line("Aoi", "quiet");
  w.Line("Aoi", "voiced", "VO12A");
  w.Run(CMD_history_begin, {});
  HistoryPage& p = w.page();
  // Another voice plays in slot 3.
  ASSERT_EQ(AdvVoicePlay(w.ctx, 3, "OTHER", 0, 0, false), 2);
  const SoundHandle other = w.ctx->sound.voiceSlots[3].handle;

  // Hover over the quiet line: nothing but normal colours.
  HistoryWorld::under = p.textSprites[1];
  w.kuv.keyPush = 1u << 23;
  w.Run(CMD_history_voice_update, {});
  EXPECT_EQ(w.LastOp(p.textSprites[1], "SetColor"), "SetColor FF112233");
  EXPECT_FALSE(w.Shown(p.highlight));
  EXPECT_EQ(w.ctx->sound.voiceSlots[0].handle, 0u);

  // Hover over the voiced line without a click: hover colours and the
  // highlight on its text.
  HistoryWorld::under = p.textSprites[0];
  w.kuv.keyPush = 0;
  w.Run(CMD_history_voice_update, {});
  EXPECT_EQ(w.LastOp(p.textSprites[0], "SetColor"), "SetColor FF445566");
  EXPECT_EQ(w.LastOp(p.nameSprites[0], "SetColor"), "SetColor FF445566");
  EXPECT_TRUE(w.Shown(p.highlight));
  EXPECT_EQ(w.LastOp(p.highlight, "SetPos"), w.LastOp(p.textSprites[0], "SetPos"));
  EXPECT_EQ(w.ctx->sound.voiceSlots[3].handle, other);

  // The click stops the other voice and plays the line's in slot 0, without
  // the auto-pan its name would get.
  w.ctx->sound.autoPanOn = 1;
  w.ctx->sound.autoPanTable[0] = AutoPanEntry{1, 1, "VO12"};
  w.kuv.keyPush = 1u << 23;
  w.Run(CMD_history_voice_update, {});
  EXPECT_EQ(w.ctx->sound.voiceSlots[3].handle, 0u);
  const SoundHandle replay = w.ctx->sound.voiceSlots[0].handle;
  ASSERT_NE(replay, 0u);
  EXPECT_EQ(w.kuv.SoundOf(replay)->name, "VO12A.ogg");
  EXPECT_TRUE(w.kuv.SoundOf(replay)->playing);
  EXPECT_NE(w.ctx->sound.voiceSlots[0].autoPan.mode, 2);

  // In key-release mode the release decides.
  w.ctx->buttons.keyReleaseMode = 1;
  AdvVoiceSlotsRelease(w.ctx);
  w.Run(CMD_history_voice_update, {});
  EXPECT_EQ(w.ctx->sound.voiceSlots[0].handle, 0u);
  w.kuv.keyPush = 0;
  w.kuv.keyPull = 1u << 23;
  w.Run(CMD_history_voice_update, {});
  EXPECT_NE(w.ctx->sound.voiceSlots[0].handle, 0u);
}

TEST(HistoryPage, TheResetClosesAnOpenPageAndZeroesTheBlock) {
  ButtonPage w;
  w.Line("Aoi", "voiced", "VO12A", 2);
  w.Run(CMD_history_set_face_sound, {int32_t(w.File("FACE_SE"))});
  const size_t before = w.kuv.sprites.size();
  w.Run(CMD_history_begin, {});
  ASSERT_GT(w.kuv.sprites.size(), before);
  AdvScriptReset(w.ctx);
  AdvTaggedListFreeAll(w.ctx);
  EXPECT_EQ(w.ctx->history.open, 0);
  EXPECT_EQ(w.ctx->history.count, 0);
  EXPECT_EQ(w.page().jumpArrivalLabel, 0u);
  EXPECT_EQ(w.page().faceSound, 0u);
  for (const auto& [kind, bank] : w.kuv.soundBanks)
    for (const FakeKuv::SoundChannel& c : bank) EXPECT_FALSE(c.loaded) << kind << " " << c.name;
}

// ---------------------------------------------------------------------------
// The commands that read lines and keep sounds.

TEST(HistoryCommands, GetTextCopiesALineAndRefusesEntriesAndOperandsOutside) {
  HistoryWorld w;
  w.Line("Aoi", "the old line", "VO12A", 7);
  w.Line(nullptr, "the new line");
  ASSERT_EQ(w.Run(CMD_history_get_text, {1, kVar | 0, kVar | 1, kVar | 2}), 1);
  EXPECT_EQ(w.Result(), 0x100);
  EXPECT_STREQ(w.ctx->vars.stringVariables[0], "Aoi");
  EXPECT_STREQ(w.ctx->vars.stringVariables[1], "VO12A");
  EXPECT_STREQ(w.ctx->vars.stringVariables[2], "the old line");
  EXPECT_TRUE(w.Traced(10, "history_get_text Aoi VO12A the old line"));
  w.Run(CMD_history_get_entry_value, {1});
  EXPECT_EQ(w.Result(), 7);
  w.Run(CMD_history_get_entry_value, {0});
  EXPECT_EQ(w.Result(), -1);

  for (int32_t entry : {128, -1, 0x7FFFFFFF}) {
    std::strcpy(w.ctx->vars.stringVariables[0], "kept");
    EXPECT_EQ(w.Run(CMD_history_get_text, {entry, kVar | 0, kVar | 1, kVar | 2}), 1) << entry;
    EXPECT_EQ(w.Result(), 0);
    EXPECT_STREQ(w.ctx->vars.stringVariables[0], "kept");
    w.Run(CMD_history_get_entry_value, {entry});
    EXPECT_EQ(w.Result(), -1) << entry;
  }
  // A slot past the 16 string variables, or no string variable at all.
  for (int32_t operand : {kVar | 16, 5}) {
    EXPECT_EQ(w.Run(CMD_history_get_text, {0, kVar | 0, operand, kVar | 2}), 0) << operand;
    EXPECT_EQ(w.Result(), 0);
  }
  EXPECT_TRUE(w.Traced(0, SJ("history_get_text : string型以外の型を指定しました。")));
}

TEST(HistoryCommands, SoundsThatAreReplacedAreReleased) {
  HistoryWorld w;
  ASSERT_EQ(w.Run(CMD_btn_init, {3, int32_t(w.File("FACE_SE")), int32_t(w.File("EXTRA_SE"))}), 1);
  auto loaded = [&] {
    int n = 0;
    for (const FakeKuv::SoundChannel& c : w.kuv.soundBanks[5]) n += c.loaded ? 1 : 0;
    return n;
  };
  const int groupSounds = loaded();
  // Switched off: the group and a cleared label, nothing loaded.
  w.Run(CMD_history_set_sound, {3, int32_t(w.File("EXTRA_SE")), 5});
  EXPECT_EQ(loaded(), groupSounds);
  EXPECT_EQ(w.page().faceGroup, 3);
  EXPECT_EQ(w.page().faceLabel, 0);
  w.Run(CMD_history_sound_init, {1, 0, 0});
  for (int call = 0; call < 4; ++call) w.Run(CMD_history_set_sound, {3, int32_t(w.File("EXTRA_SE")), 5});
  EXPECT_EQ(loaded(), groupSounds + 3);
  EXPECT_EQ(w.page().faceLabel, 5);
  for (int call = 0; call < 3; ++call) w.Run(CMD_history_set_face_sound, {int32_t(w.File("FACE_SE"))});
  EXPECT_EQ(loaded(), groupSounds + 4);
  w.Run(CMD_history_set_face_sound_release, {});
  w.Run(CMD_history_sound_release, {});
  EXPECT_EQ(loaded(), groupSounds);
  EXPECT_EQ(w.page().sounds[2], 0u);
}

TEST(HistoryCommands, ClearEmptiesTheStoreAndTheSkipTargets) {
  HistoryWorld w;
  w.Line("Aoi", "one");
  w.ctx->history.disabled = 1;
  w.ctx->state.skipPoint[1] = 5;
  w.ctx->state.skipPoint[2] = 6;
  w.Run(CMD_history_clear, {});
  EXPECT_EQ(w.ctx->history.count, 0);
  EXPECT_EQ(w.ctx->history.disabled, 0);
  EXPECT_EQ(w.ctx->history.entries[0].text[0], '\0');
  EXPECT_EQ(w.ctx->state.skipPoint[1], 0);
  EXPECT_EQ(w.ctx->state.skipPoint[2], 0);
}

TEST(HistoryCommands, EveryCommandOfTheGroupIsBuilt) {
  HistoryWorld w;
  for (uint32_t code = CMD_history_init; code <= CMD_history_set_separator; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), AdvCommandNotBuilt) << std::hex << code;
}

}  // namespace
