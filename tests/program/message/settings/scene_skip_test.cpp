// The end of a scene skip: the snapshot at the cancel point rebuilds the
// state there, and the music the fast-forward held silent starts with its
// 3000 ms fade.
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/vm.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_life.h"
#include "tests/program/message/sound/sound_fixture.h"
#include "tests/program/message/text/fake_font.h"

namespace {

// Runs the script from @skip with a save buffer and no after-load label, up
// to and through its cancel_scene_skip.
struct SkipRun {
  SoundWorld& w;
  explicit SkipRun(SoundWorld& world) : w(world) {
    SaveState& s = w.ctx->save;
    s.buffer1 = static_cast<uint8_t*>(w.kuv.table.KuvMemoryAlloc(kSaveBufferBytes, 1));
    s.afterLoadLabel = -1;
    w.ctx->cursor.pc = kCodeBase + w.image.labelOffsets.at("skip");
    w.kuv.soundLog.clear();
    AdvScriptRun(w.ctx);
  }
  ~SkipRun() {
    w.kuv.table.KuvMemoryFree(w.ctx->save.buffer1);
    w.ctx->save.buffer1 = nullptr;
  }
  // The state at the cancel point, and the music the fast-forward held
  // silent (its stand-in played) started once by the rebuild with its fade.
  void ExpectRebuiltWithMusic() const {
    EXPECT_TRUE(w.Traced(10, "cancel scene skip"));
    EXPECT_FALSE(w.Traced(0, "load error"));
    EXPECT_EQ(w.ctx->state.sceneSkip, 0);
    EXPECT_EQ(w.ctx->vars.tempMemory[0], 11);
    EXPECT_EQ(w.ctx->vars.tempMemory[1], 22);
    const std::vector<std::string> plays = w.kuv.SoundCalls("KuvSoundPlayFade");
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back(), "KuvSoundPlayFade 20000000 1 3000");
    EXPECT_EQ(std::count(plays.begin(), plays.end(), plays.back()), 1);
  }
};

TEST(SceneSkip, CancelRebuildsTheStateAtThatPointAndStartsTheMusic) {
  SoundWorld w(SoundWorld::kFiles,
               "@skip:\n"
               "mov W2, 0\nmov W3, 1\nmov W4, 2\nscene_skip 5\n"
               "wait 1000, 0\n"  // a wait that would hold the script: passed over
               "mov T[W2], 11\n"
               "bgm_play -1, file(BGM_A), 1, 0, 0, 0, 0\n"
               "wait 1000, 0\n"
               "mov T[W3], 22\n"
               "cancel_scene_skip\n"
               "mov W4, 2\n"
               "mov T[W4], 33\n"
               "end\n");
  SkipRun run(w);
  run.ExpectRebuiltWithMusic();
  // The rebuilt script goes on after the cancel.
  AdvScriptRun(w.ctx);
  EXPECT_EQ(w.ctx->vars.tempMemory[2], 33);
  // Without a scene skip the cancel does nothing.
  w.kuv.traces.clear();
  ASSERT_EQ(w.Run(CMD_cancel_scene_skip, {}), 1);
  EXPECT_FALSE(w.Traced(10, "cancel scene skip"));
}

TEST(SceneSkip, OverTwoPagesTheCancelRebuildsTheWindowWithTheLastPage) {
  SoundWorld w(SoundWorld::kFiles,
               "@skip:\n"
               "mov W2, 0\nmov W3, 1\n"
               "text_init 24, 10, 20, 301, 100, 0, 0, 0\n"
               "scene_skip 5\n"
               "text none, none, \"One\", 50\n"  // pages that would wait: passed over
               "mov T[W2], 11\n"
               "bgm_play -1, file(BGM_A), 1, 0, 0, 0, 0\n"
               "text none, \"Ann\", \"Two\", 50\n"
               "mov T[W3], 22\n"
               "cancel_scene_skip\n"
               "mov W4, 2\n"
               "mov T[W4], 33\n"
               "end\n");
  w.kuv.ServeSprites();
  FakeFont font{w.kuv};
  AdvTextSettingsReset(true);
  SkipRun run(w);
  run.ExpectRebuiltWithMusic();
  // Both pages were shown on the way and reached the backlog; the rebuilt
  // window holds the second, hidden until a page command shows it again.
  EXPECT_EQ(w.ctx->history.count, 2);
  const TextWindow& tw = w.ctx->textWindow;
  EXPECT_EQ(tw.initialised, 1);
  EXPECT_STREQ(tw.pageText, "Two");
  EXPECT_STREQ(tw.nameText, "Ann");
  EXPECT_EQ(tw.visible, 0);
  AdvScriptRun(w.ctx);
  EXPECT_EQ(w.ctx->vars.tempMemory[2], 33);
  AdvTextRelease(w.ctx);
  AdvTextSettingsReset(true);
}

}  // namespace
