// The end of a scene skip: the snapshot at the cancel point rebuilds the
// state there, and the music the fast-forward held silent starts with its
// 3000 ms fade.
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/vm.h"
#include "tests/program/message/sound/sound_fixture.h"

namespace {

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
  SaveState& s = w.ctx->save;
  s.buffer1 = static_cast<uint8_t*>(w.kuv.table.KuvMemoryAlloc(kSaveBufferBytes, 1));
  s.afterLoadLabel = -1;
  w.ctx->cursor.pc = kCodeBase + w.image.labelOffsets.at("skip");
  w.kuv.soundLog.clear();
  AdvScriptRun(w.ctx);
  EXPECT_TRUE(w.Traced(10, "cancel scene skip"));
  EXPECT_FALSE(w.Traced(0, "load error"));
  EXPECT_EQ(w.ctx->state.sceneSkip, 0);
  EXPECT_EQ(w.ctx->vars.tempMemory[0], 11);
  EXPECT_EQ(w.ctx->vars.tempMemory[1], 22);
  // The fast-forward played the music's silent stand-in; the rebuild starts
  // the music itself with its fade.
  const std::vector<std::string> plays = w.kuv.SoundCalls("KuvSoundPlayFade");
  ASSERT_FALSE(plays.empty());
  EXPECT_EQ(plays.back(), "KuvSoundPlayFade 20000000 1 3000");
  EXPECT_EQ(std::count(plays.begin(), plays.end(), plays.back()), 1);
  // The rebuilt script goes on after the cancel.
  AdvScriptRun(w.ctx);
  EXPECT_EQ(w.ctx->vars.tempMemory[2], 33);
  // Without a scene skip the cancel does nothing.
  w.kuv.traces.clear();
  ASSERT_EQ(w.Run(CMD_cancel_scene_skip, {}), 1);
  EXPECT_FALSE(w.Traced(10, "cancel scene skip"));
  w.kuv.table.KuvMemoryFree(s.buffer1);
  s.buffer1 = nullptr;
}

}  // namespace
