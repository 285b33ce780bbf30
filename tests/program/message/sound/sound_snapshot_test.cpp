// The sound blocks in their places of the real snapshot: a capture, the dry
// parse of its bytes, and a load that brings the music and the loops back.
#include "program/engine/save/snapshot.h"
#include "tests/program/message/sound/sound_fixture.h"

namespace {

TEST(SoundSnapshot, ACaptureChecksAndALoadRestartsTheMusicAndTheLoops) {
  SoundWorld w;
  SaveState& s = w.ctx->save;
  s.buffer1 = static_cast<uint8_t*>(w.kuv.table.KuvMemoryAlloc(kSaveBufferBytes, 1));
  ASSERT_EQ(w.Run(CMD_bgm_play, {-1, int32_t(w.File("BGM_A")), 1, 0, 0, 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_se_play_ex, {-1, int32_t(w.File("SE_LOOP")), 1, 0, 0}), 1);
  ASSERT_EQ(w.Run(CMD_se_play_ex, {-1, int32_t(w.File("SE_A")), 0, 0, 0}), 1);
  s.position = 0;
  AdvSnapshotCapture(w.ctx);
  const uint32_t length = s.position;
  EXPECT_TRUE(AdvSnapshotCheck(w.ctx, s.buffer1, length));
  EXPECT_FALSE(AdvSnapshotCheck(w.ctx, s.buffer1, length - 1));
  w.kuv.soundLog.clear();
  AdvLoadResume(w.ctx);
  EXPECT_FALSE(w.Traced(0, "load error"));
  EXPECT_EQ(w.kuv.SoundCalls("KuvSoundPlayFade"),
            (std::vector<std::string>{"KuvSoundPlayFade 20000000 1 3000", "KuvSoundPlayFade 50000000 1 2000"}));
  EXPECT_EQ(w.sound().seChannels[1].handle, 0u);  // the one-shot is not brought back
  w.kuv.table.KuvMemoryFree(s.buffer1);
  s.buffer1 = nullptr;
}

}  // namespace
