// The engine-state, skip and timing commands, run by builder-made scripts
// through the main task's frames.
#include "host/clock.h"
#include "program/engine/state/engine_state.h"
#include "tests/program/engine/run/main_task_fixture.h"
#include "program/engine/vm/return_list.h"
#include "host/sjis.h"

namespace {

// The script covers two frames: the first wait_yield separates the reading before the key push
// from the one after it, and end_skip drops the latch within the same step, although the key still
// counts as pushed.
TEST(BeginSkip, TheLatchHoldsTheAdvanceOfTheSectionOnly) {
  MainTask t(R"(
    begin_skip
    get_begin_skip_keystate -> W1
    wait_yield
    get_begin_skip_keystate -> W2
    end_skip
    get_begin_skip_keystate -> W3
    wait_yield
  )");
  // Two of the results must be 0, so the registers start at -1.
  t.W(1) = t.W(2) = t.W(3) = -1;
  t.Frame();
  EXPECT_EQ(t.W(1), 0) << "right after begin_skip";
  t.kuv.keyPush = 1u << 1;
  t.Frame();
  EXPECT_EQ(t.W(2), 8) << "after an advance input";
  EXPECT_EQ(t.W(3), 0) << "after end_skip";
  EXPECT_EQ(t.ctx->state.beginSkip, 0);
}

// Index 4095 is the last valid one. A refused access answers 0, for reading as well as for
// writing, and the trace names the command and the index.
TEST(FavoriteMemory, IndicesOutsideTheMemoryAreRefusedWithATrace) {
  MainTask t(R"(
    favsetmem 4095, 77
    favsetmem 4096, 5 -> W1
    favsetmem -1, 5 -> W5
    favgetmem 4095 -> W2
    favgetmem 4096 -> W3
    favgetmem -1 -> W4
    fav_set_capacity 12
    wait_yield
  )");
  for (int r = 1; r <= 5; ++r) t.W(r) = -1;
  t.Frame();
  EXPECT_EQ(AdvFavoriteMemory()[4095], 77);
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(t.W(5), 0);
  EXPECT_EQ(t.W(2), 77);
  EXPECT_EQ(t.W(3), 0);
  EXPECT_EQ(t.W(4), 0);
  EXPECT_EQ(AdvFavoriteCapacity(), 12);
  auto traces = t.kuv.TraceTexts(0);
  EXPECT_NE(std::find(traces.begin(), traces.end(), SJ("favsetmem : 範囲オーバーです[4096]")), traces.end());
  EXPECT_NE(std::find(traces.begin(), traces.end(), SJ("favgetmem : 範囲オーバーです[4096]")), traces.end());
  // Memory and capacity belong to the process, not to the task, so the values are taken back for
  // later tests.
  AdvFavoriteMemory()[4095] = 0;
  AdvFavoriteCapacity() = 0;
}

TEST(EngineState, ReadsAndSetsFlagsAndClocks) {
  MainTask t(R"(
    get_time10 -> W1
    get_startup_value -> W2
    set_flag_b 5
    get_flag_b -> W3
    get_run_flag -> W4
    get_skip_state -> W5
    set_skip_state 9
    is_mosaic_thumbnail -> W6
    get_change_window_mode_time -> W7
    is_debug -> W8
    get_alloc_count -> W9
    set_flag_b 0
    get_flag_b -> W10
    wait_yield
  )");
  // Frame adds 16 ms before the script runs, so the script sees 12345, which get_time10 cuts down
  // to 1234.
  t.kuv.now = 12345 - MainTask::kFrameMs;
  AdvStartupSettings().started = 1;
  t.gs->startValue = 3;
  t.ctx->save.mosaic = 1;
  t.kuv.table.KuvGetChangeWindowModeTime = [] { return uint32_t(321); };
  for (int r = 1; r <= 10; ++r) t.W(r) = -1;
  t.Frame();
  EXPECT_EQ(t.W(1), 1234);
  EXPECT_EQ(t.W(2), 3);
  // The flag was set to 5 but reads back as 1.
  EXPECT_EQ(t.W(3), 1);
  EXPECT_EQ(t.W(4), 0);
  EXPECT_EQ(t.W(5), 0);
  // The script read the state before setting it, hence 0 in W5 and 9 here.
  EXPECT_EQ(t.ctx->state.skipState, 9);
  EXPECT_EQ(t.W(6), 1);
  EXPECT_EQ(t.W(7), 321);
  EXPECT_EQ(t.W(8), 0);
  EXPECT_EQ(t.W(9), t.kuv.liveBlocks);
  EXPECT_EQ(t.W(10), 0);
  auto traces = t.kuv.TraceTexts(10);
  EXPECT_NE(std::find(traces.begin(), traces.end(), "get_change_window_mode_time 321"), traces.end());
}

// The start value is 3 as in the test above, but without the started flag the command answers 0.
TEST(EngineState, TheStartupValueNeedsTheStartedFlag) {
  MainTask t("get_startup_value -> W2\nwait_yield");
  t.gs->startValue = 3;
  t.W(2) = -1;
  t.Frame();
  EXPECT_EQ(t.W(2), 0);
}

// The three readings come from a single frame, so sleep holds the script in place and does not
// yield. Under the test clock it moves the time from 5000 to 5100, and the sleeps of -1 and 0 add
// nothing; taken as unsigned, -1 would be a wait of weeks.
TEST(Sleep, BlocksForItsTimeAndANegativeTimeNotForEver) {
  MainTask t(R"(
    get_tick -> W1
    sleep 100
    get_tick -> W2
    sleep -1
    sleep 0
    get_tick -> W3
    wait_yield
  )");
  host::SetTestClock(5000);
  t.Frame();
  host::ClearTestClock();
  EXPECT_EQ(t.W(1), 5000);
  EXPECT_EQ(t.W(2), 5100);
  EXPECT_EQ(t.W(3), 5100);
}

TEST(Wait, EndsOnTheFrameClockAndTheScriptGoesOnInTheNextFrame) {
  MainTask t(R"(
    wait 100, 0
    add W1, 1
    wait 1000, 1
    add W2, 1
    wait_yield
  )");
  t.Frame();  // starts at 16
  int frames = 1;
  // The frame limit keeps the test from hanging if the wait never ends.
  while (t.W(1) == 0 && frames < 20) {
    t.Frame();
    ++frames;
  }
  // Over at 128 (the first frame 100 ms after the start), on at 144.
  EXPECT_EQ(t.kuv.now, 144u);
  // The second wait began at 144 and would last beyond 1144. With the key down, the first frame
  // ends it and the second lets the script go on, long before that time.
  t.kuv.keyPush = 1u << 2;
  t.Frame();
  t.Frame();
  EXPECT_EQ(t.W(2), 1) << "an advance input ends a wait that allows skipping";
}

TEST(SkipPoint, SetTakesASnapshotUnlessLockedAndAlwaysWritesTheJumpFile) {
  // Static locals can be used by the hooks, which may not capture anything.
  static int captures, jumpFiles;
  for (int locked = 0; locked < 2; ++locked) {
    SCOPED_TRACE(locked ? "save-point lock" : "no lock");
    MainTask t(R"(
      skip_point_set
      wait_yield
      skip_point_clear
      wait_yield
    )");
    captures = jumpFiles = 0;
    // The hooks are replaced after the task is built, because its constructor installs its own
    // set.
    AdvEngineHooks().snapshot.capture = [](GameContext*) { ++captures; };
    AdvEngineHooks().snapshot.historyWrite = [](GameContext*) { ++jumpFiles; };
    t.ctx->save.savePointLock = locked;
    // The values 5 show that the command clears the two words behind the point as well.
    t.ctx->state.skipPoint[1] = t.ctx->state.skipPoint[2] = 5;
    t.Frame();
    EXPECT_EQ(uint32_t(t.ctx->state.skipPoint[0]), kCodeBase + 12u) << "the point after the command";
    EXPECT_EQ(t.ctx->state.skipPoint[1], 0);
    EXPECT_EQ(t.ctx->state.skipPoint[2], 0);
    EXPECT_EQ(captures, locked ? 0 : 1);
    // Without a snapshot the saved script point is not part of the check.
    if (!locked) {
      EXPECT_EQ(t.ctx->save.scriptPoint, kCodeBase + 12u);
    }
    EXPECT_EQ(jumpFiles, 1);
    t.Frame();
    EXPECT_EQ(t.ctx->state.skipPoint[0], 0);
  }
}

// Both commands store a label as its offset in the image, which is compared with the offsets the
// builder reports.
TEST(ScriptEntries, LastProcessLabelAndPushDataEntry) {
  MainTask t(R"(
    set_last_process @bye
    push_data_entry @thread
    wait_yield
    set_last_process 0
    wait_yield
  @thread:
    ret
  @bye:
    ret
  )");
  t.Frame();
  uint32_t bye = t.image.labelOffsets.at("bye");
  EXPECT_EQ(t.ctx->cursor.lastProcessLabel, bye);
  char text[32];
  std::snprintf(text, sizeof text, "set_last_process 0x%08X", bye);
  auto traces = t.kuv.TraceTexts(10);
  EXPECT_NE(std::find(traces.begin(), traces.end(), text), traces.end());
  // Only push_data_entry adds to this list; the last-process label is kept in the cursor.
  EXPECT_EQ(AdvDataEntryCount(t.ctx, kListDataEntry), 1);
  EXPECT_EQ(t.ctx->thread.label, t.image.labelOffsets.at("thread"));
  t.Frame();
  EXPECT_EQ(t.ctx->cursor.lastProcessLabel, 0u) << "label 0 clears it";
}

}  // namespace
