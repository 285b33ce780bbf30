// A page's voice: the synchronous link and the pre-load on another thread.
#include <atomic>
#include <thread>

#include "program/engine/run/main_task.h"
#include "program/engine/run/worker.h"
#include "program/message/history/history_store.h"
#include "program/message/voice/voice_link.h"
#include "program/message/voice/voice_slots.h"
#include "program/message/window/text_window_access.h"
#include "tests/program/message/voice/voice_fixture.h"

namespace {

// Ties a page of text to its voice, first in one synchronous call and then through a job that
// loads the sound on another thread. AdvTextVoiceLink decides whether the page counts as voiced,
// records the name for the text and the backlog, and plays on slot 0 if the character is enabled.
// AdvVoicePreload instead posts a job and marks the load as pending; once the worker reports done,
// the test clears that mark and starts the slot with AdvVoicePlayLoaded. The voice globals and the
// pending mark are not part of a world, so they are set or cleared around the tests. LinkWorld
// supplies a backlog entry, an enabled VO_A and a disabled VO_B.
struct LinkWorld : VoiceWorld {
  LinkWorld() {
    AdvVoiceGlobals() = VoiceGlobals{0, 13, 0};
    AdvHistoryAppend(ctx, nullptr, kHistoryPush);
    Character(0, 1, 60, "VO_A");
    Character(1, 0, 60, "VO_B");
  }
  void Character(int i, int enabled, int volume, const char* prefix) {
    VoiceCharEntry& e = sound().charTable[i];
    e = VoiceCharEntry{1, enabled, volume, {}};
    std::snprintf(e.prefix, sizeof e.prefix, "%s", prefix);
  }
  bool Voiced() const { return (ctx->textWindow.pageFlags & 2) != 0; }
  // Reads entry 0, which is there because the constructor appended one to the history.
  std::string Backlog() const { return ctx->history.entries[0].voice; }
};

TEST(VoiceLink, AnEnabledCharacterPlaysOnSlot0AndRunsItsStartHook) {
  LinkWorld w;
  ASSERT_EQ(w.Run(CMD_voice_call, {0, w.F("VO_A"), int32_t(w.image.labelNumbers.at("start")), 0}), 1);
  // A voice in a slot other than 0 shows that the link clears more than the slot it plays on.
  ASSERT_EQ(w.Run(CMD_voice_play, {3, w.F("VO_B0001"), 0, 0}), 1);
  AdvTextVoiceLink(w.ctx, w.File("VO_A0001"));
  EXPECT_EQ(w.Slot(3), 0u);  // the voices before it are released
  ASSERT_NE(w.Slot(0), 0u);
  EXPECT_TRUE(w.kuv.SoundOf(w.Slot(0))->playing);
  EXPECT_EQ(AdvTextVoiceOf(w.ctx), "VO_A0001");
  EXPECT_EQ(w.Backlog(), "VO_A0001");
  EXPECT_TRUE(w.Voiced());
  EXPECT_TRUE(w.Traced(10, "text : voice VO_A0001"));
  // W5 is written by the script at the start label, so 1 means the hook really ran.
  EXPECT_EQ(w.ctx->vars.workRegisters[5], 1);
}

TEST(VoiceLink, ADisabledCharacterPlaysNothingYetThePageCountsAsVoiced) {
  LinkWorld w;
  ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
  const SoundHandle before = w.Slot(0);
  // Drops the load made by the voice_play above, so an empty list later speaks for the link alone.
  w.kuv.soundLog.clear();
  AdvTextVoiceLink(w.ctx, w.File("VO_B0001"));
  // Unlike an enabled character, a disabled one leaves the earlier voice loaded and playing.
  EXPECT_EQ(w.Slot(0), before);
  EXPECT_TRUE(w.kuv.SoundOf(before)->playing);
  EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundLoad").empty());
  EXPECT_TRUE(w.Voiced());
  EXPECT_EQ(AdvTextVoiceOf(w.ctx), "VO_B0001");
  EXPECT_EQ(w.Backlog(), "VO_B0001");
}

TEST(VoiceLink, APackVoiceWithoutThePackAndNoVoiceAreUnvoiced) {
  LinkWorld w;
  // VO_Z is enabled, so the refusal below comes from the absent pack and not from the character
  // table.
  w.Character(2, 1, 60, "VO_Z");
  for (uint32_t operand : {w.File("VO_ZORVANTEKI0001"), kNoVoiceOperand}) {
    ASSERT_EQ(w.Run(CMD_voice_play, {0, w.F("VO_A0001"), 0, 0}), 1);
    // The flags are cleared in each round so that a voiced mark from before cannot hide a wrong
    // result.
    w.ctx->textWindow.pageFlags = 0;
    AdvTextVoiceLink(w.ctx, operand);
    EXPECT_FALSE(w.Voiced());
    EXPECT_EQ(AdvTextVoiceOf(w.ctx), "");
    EXPECT_NE(w.Slot(0), 0u);  // voice cut is off: the voice plays on
  }
  // With voice cut on, an unvoiced page releases the voice that played on in the loop above.
  w.sound().voiceCut = 1;
  AdvTextVoiceLink(w.ctx, w.File("VO_ZORVANTEKI0001"));
  EXPECT_EQ(w.Slot(0), 0u);
  // With the pack the same voice is a voice like any other.
  AdvVoiceGlobals().packed = 1;
  // The fixture lists this name in File.dat but gives it no sound, so the sound is added before
  // the link tries to load it.
  w.kuv.AddSound("VO_ZORVANTEKI0001.ogg");
  AdvTextVoiceLink(w.ctx, w.File("VO_ZORVANTEKI0001"));
  EXPECT_TRUE(w.Voiced());
  EXPECT_NE(w.Slot(0), 0u);
}

// The work thread stands in as a thread of the test's own; the game side
// polls the worker's done flag as the frame hook does.
struct PreloadWorld : LinkWorld {
  // The platform table holds a plain function pointer and its lambda cannot capture, so the posted
  // job is kept in statics. The constructor resets the count for each test.
  static inline std::atomic<int> posted{0};
  static inline ProcessFunc job = nullptr;
  static inline void* jobArg = nullptr;
  PreloadWorld() {
    posted = 0;
    kuv.table.KuvAttachWorkProcess = [](ProcessFunc fn, void* arg) {
      ++posted;
      job = fn;
      jobArg = arg;
      return 1;
    };
  }
  // The pending mark outlives the world; left set, it would make the frame step stand aside in
  // later tests.
  ~PreloadWorld() { AdvVoiceLoadPendingSet(false); }
};

TEST(VoicePreload, AJobFillsTheSlotsOnAnotherThreadAndTheFrameStepWaits) {
  PreloadWorld w;
  w.sound().charVolumeOn = 1;
  ASSERT_EQ(w.Run(CMD_voice_play, {4, w.F("VO_B0001"), 0, 0}), 1);
  EXPECT_EQ(AdvVoicePreload(w.ctx, w.File("VO_A0001")), 0);
  EXPECT_EQ(PreloadWorld::posted.load(), 1);
  // The old voice is gone before the job has run: the release happens in the call, and only the
  // load is left to the thread.
  EXPECT_EQ(w.Slot(4), 0u);
  EXPECT_TRUE(AdvVoiceLoadPendingIs());
  std::thread work(PreloadWorld::job, PreloadWorld::jobArg);
  const VoiceLoadWorker& worker = AdvVoiceLoadWorker();
  while (!worker.GetDone()) std::this_thread::yield();
  work.join();
  // A result of 2 means a sound was loaded; the failed load in the next test gives 0.
  EXPECT_EQ(worker.GetResult(), 2);
  const SoundHandle h = w.Slot(0);
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(w.kuv.SoundOf(h)->playing);
  EXPECT_STREQ(w.sound().voiceSlots[0].name, "");  // the job copies no name
  // The job also applies the character volume: 60 * 100 = 6000.
  EXPECT_EQ(w.kuv.SoundOf(h)->volume, 6000);
  // The frame step stands aside while the page waits: the slot is not
  // released though its sound does not play.
  w.Frame(16);
  EXPECT_EQ(w.Slot(0), h);
  AdvVoiceLoadPendingSet(false);
  AdvVoicePlayLoaded(w.ctx, 0, 0);
  EXPECT_TRUE(w.kuv.SoundOf(h)->playing);
}

TEST(VoicePreload, WhileSkippingNoJobIsPostedAndTheNameIsKept) {
  PreloadWorld w;
  w.ctx->state.skipOn = 1;
  // The return value 1 tells that no job was posted; the calls that post one return 0.
  EXPECT_EQ(AdvVoicePreload(w.ctx, w.File("VO_A0001")), 1);
  EXPECT_EQ(PreloadWorld::posted.load(), 0);
  EXPECT_STREQ(AdvVoiceLastName(), "VO_A0001");
  EXPECT_FALSE(AdvVoiceLoadPendingIs());
  EXPECT_TRUE(w.kuv.SoundCalls("KuvSoundLoad").empty());
  // A failed load: result 0, nothing prepared.
  w.ctx->state.skipOn = 0;
  EXPECT_EQ(AdvVoicePreload(w.ctx, w.File("MISSING")), 0);
  std::thread(PreloadWorld::job, PreloadWorld::jobArg).join();
  EXPECT_EQ(AdvVoiceLoadWorker().GetResult(), 0);
  EXPECT_EQ(w.Slot(0), 0u);
}

TEST(VoicePreload, WithoutAWorkThreadTheJobRunsAtOnce) {
  LinkWorld w;
  // Returning 0 refuses the job, so AdvVoicePreload runs it itself and the worker is done when it
  // returns.
  w.kuv.table.KuvAttachWorkProcess = [](ProcessFunc, void*) { return 0; };
  EXPECT_EQ(AdvVoicePreload(w.ctx, w.File("VO_A0001")), 0);
  EXPECT_TRUE(AdvVoiceLoadWorker().GetDone());
  EXPECT_EQ(AdvVoiceLoadWorker().GetResult(), 2);
  EXPECT_NE(w.Slot(0), 0u);
  AdvVoiceLoadPendingSet(false);
}

TEST(VoicePreload, TheReleaseWaitsForARunningJob) {
  PreloadWorld w;
  ASSERT_EQ(AdvVoicePreload(w.ctx, w.File("VO_A0001")), 0);
  std::thread work([] {
    // The delay lets the release begin while the job is still outstanding.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PreloadWorld::job(PreloadWorld::jobArg);
  });
  AdvVoiceRelease(w.ctx);  // waits for the job, then releases what it loaded
  // Checked before the join, so it is the release that waited for the job and not the test.
  EXPECT_TRUE(AdvVoiceLoadWorker().GetDone());
  work.join();
  EXPECT_EQ(w.Slot(0), 0u);
  EXPECT_FALSE(AdvVoiceLoadPendingIs());
}

}  // namespace
