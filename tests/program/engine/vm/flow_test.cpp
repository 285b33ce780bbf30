/*
 * Runs small scripts frame by frame and checks where the script counter, registers and lists stand
 * after each frame. A frame steps the script until something ends the step, such as a wait, a stop
 * flag, a restart or a return through a hook entry, so many expectations are about which frame a
 * command runs in. Clock time advances by 16 ms per frame, from which the frame counts follow. The
 * covered flow runs from gosub and ret through waits, messages and the per-frame script thread to
 * skips and the background run. Hooks record into static counters, which outlive a test.
 */
#include <atomic>
#include <cstring>
#include <thread>

#include <gmock/gmock.h>

#include "program/engine/vm/command_table.h"
#include "tests/program/engine/vm/vm_fixture.h"

namespace {

using ::testing::HasSubstr;

// What the hooks of the tests below record.
struct Window {
  // The hook lambdas capture nothing, so they need static storage to record into. A test must
  // clear what it counts before it runs.
  static inline uint32_t flags = 0, begun = 0, start = 0;
  static inline int32_t length = 0;
};
struct HookCalls {
  static inline int capture = 0, cover = 0;
};
struct Lock {
  // Atomic because the lock functions are called from a second thread in the background test.
  static inline std::atomic<int> enters{0}, leaves{0};
};

TEST(ReturnList, GosubAndRetComeBackInTheSameStep) {
  VmScript s(R"(
.entry @main
@sub:
    add W1, 1
    ret
@main:
    gosub @sub
    gosub @sub
    mov W2, W1
    wait_yield
    mov W3, 1
)");
  s.Frame();
  // Both gosubs and both rets ran in one frame: W1 reached 2 before wait_yield.
  EXPECT_EQ(s.W(2), 2);
  EXPECT_EQ(s.W(3), 0);  // wait_yield ended the frame's step
  EXPECT_EQ(AdvDataEntryCount(s.ctx, kListReturn), 0);
  EXPECT_TRUE(s.Traced(10, "gosub "));
  EXPECT_TRUE(s.Traced(10, "ret ["));
  s.Frame();
  EXPECT_EQ(s.W(3), 1);
}

TEST(ReturnList, RetOnAnEmptyListRestartsAtTheEntryInTheNextFrame) {
  // TempMemory survives the reset; the registers do not. The restart ends
  // the step: the script goes on from its entry in the next frame.
  VmScript s(R"(
.entry @start
    mov W1, 99
@start:
    add T[W200], 1
    mov W5, 7
    wait_yield
    ret
)");
  // Fills the buttons with non-zero bytes, so that the zeros checked below must come from the
  // restart.
  std::memset(&s.ctx->systemButtons, 0x11, sizeof s.ctx->systemButtons);
  s.Frame();
  // The script starts at its entry, not at the image start. W200 is 0, so T[W200] is T(0), the
  // counter of runs.
  EXPECT_EQ(s.T(0), 1);
  s.Frame();  // wait_yield is over; ret restarts and ends the step
  EXPECT_EQ(s.T(0), 1);
  EXPECT_EQ(s.ctx->cursor.pc, s.Label("start"));
  EXPECT_EQ(s.W(5), 0);
  EXPECT_EQ(s.ctx->systemButtons.entries[0].set, 0);
  EXPECT_EQ(s.ctx->systemButtons.entries[kSystemButtonCount - 1].label, 0u);
  const std::string restart = SJ("戻り先がないので始めから開始します");
  EXPECT_TRUE(s.Traced(0, restart));
  EXPECT_TRUE(s.Traced(10, restart));
  s.Frame();
  EXPECT_EQ(s.T(0), 2);
  // A restart from the image start instead of the entry would have set W1 to 99.
  EXPECT_EQ(s.W(1), 0);
  EXPECT_EQ(s.W(5), 7);
}

TEST(ReturnList, AScriptThatReachesTheRestartAgainRunsOncePerFrame) {
  // Nothing in the script waits: each frame runs it once, in a scene skip
  // (which ignores stop flags) too, since the reset ends the skip.
  for (const int32_t sceneSkip : {0, 1}) {
    VmScript s(R"(
.entry @start
@start:
    add T[W200], 1
    ret
)");
    // Set once before the first frame and not again, so frames 2 and 3 show that the restart
    // cleared it.
    s.ctx->state.sceneSkip = sceneSkip;
    for (int frame = 1; frame <= 3; ++frame) {
      s.Frame();
      EXPECT_EQ(s.T(0), frame) << "scene skip " << sceneSkip;
    }
  }
}

TEST(ReturnList, RetUnwindsFramePairsAndStopsForHookEntries) {
  VmScript s(R"(
.entry @main
@sub:
    ret
@main:
    push 33                ; frame top
    push 44                ; frame base
    gosub @sub
    mov W1, 1
)");
  // One saved pair lies on the argument stack. The ret takes the base off first and the top
  // second, the reverse of the pushes, and counts this field down to 0.
  s.ctx->state.unwindFramePairs = 1;
  s.Frame();
  EXPECT_EQ(s.ctx->vars.frameBase, 44);
  EXPECT_EQ(s.ctx->vars.frameTop, 33);
  EXPECT_EQ(s.ctx->state.unwindFramePairs, 0);
  EXPECT_EQ(s.W(1), 1);

  // A hook entry (type 2) makes ret stop the step.
  s.W(1) = 0;
  // Entered by hand as a hook would do it. The ret still jumps to the label, but its commands wait
  // for the next frame, so W1 stays 0.
  ASSERT_EQ(AdvDataEntryPush(s.ctx, kListReturn, s.Label("main"), kEntryHook), 1);
  s.ctx->cursor.pc = s.Label("sub");
  s.Frame();
  EXPECT_EQ(s.ctx->cursor.pc, s.Label("main"));
  EXPECT_EQ(s.W(1), 0);
}

TEST(ReturnList, FailedAllocationIsLoggedAndTheJumpStillHappens) {
  VmScript s(R"(
.entry @main
@sub:
    mov W1, 1
    wait_yield
@main:
    gosub @sub
)");
  // Makes each allocation fail from here on, so gosub cannot store its return entry. The
  // subroutine ends in wait_yield rather than ret, since there is nothing to return to.
  s.kuv.table.KuvMemoryAlloc = [](int, int) -> void* { return nullptr; };
  s.Frame();
  EXPECT_EQ(s.W(1), 1);
  ASSERT_EQ(s.kuv.errorLog.size(), 1u);
  EXPECT_THAT(s.kuv.errorLog[0], HasSubstr("memory allocate error DataEntry"));
}

TEST(ScriptPoints, AHeldPointStopsTheStepUntilItIsPopped) {
  VmScript s(R"(
    wait_click -1
    add W1, 1
)");
  s.Frames(3);
  EXPECT_EQ(s.ctx->cursor.count, 1u);
  EXPECT_EQ(s.W(1), 0);
  // The held point is the current position: three frames have not moved the script. Taking it off
  // the stack is what lets the next frame go on.
  EXPECT_EQ(AdvScriptPointPop(s.ctx), s.ctx->cursor.pc);
  s.Frame();
  EXPECT_EQ(s.W(1), 1);
}

TEST(ScriptPoints, The33rdPushIsRefusedAndAnEmptyPopIsTraced) {
  VmScript s("nop\n");
  ScriptCursor& c = s.ctx->cursor;
  for (uint32_t i = 0; i < 32; ++i) {
    // Different positions make the stored values recognisable: the last of the 32 is 131.
    c.pc = 100 + i;
    EXPECT_EQ(AdvScriptPointPush(s.ctx), 100 + i);
  }
  // A refused push returns -1 and leaves the count and the stored points unchanged.
  EXPECT_EQ(AdvScriptPointPush(s.ctx), uint32_t(-1));
  EXPECT_EQ(c.count, 32u);
  EXPECT_EQ(c.points[31], 131u);
  EXPECT_TRUE(s.Traced(0, "script point push stack over"));
  for (int i = 0; i < 32; ++i) AdvScriptPointPop(s.ctx);
  // An empty stack answers 0, so the trace is what tells this apart from a point at offset 0.
  EXPECT_EQ(AdvScriptPointPop(s.ctx), 0u);
  EXPECT_TRUE(s.Traced(0, "script point pop stack none"));
  // Fast-forward neither pushes nor pops.
  s.ctx->state.sceneSkip = 1;
  EXPECT_EQ(AdvScriptPointPush(s.ctx), 0u);
  EXPECT_EQ(c.count, 0u);
}

// Frames until the register changes; frames counted from the first.
int FramesUntil(VmScript& s, int reg, int limit = 100) {
  for (int n = 1; n <= limit; ++n) {
    s.Frame();
    // The register must start at 0 and the script must change it to something else; otherwise the
    // result is -1 after the limit.
    if (s.W(reg) != 0) return n;
  }
  return -1;
}

TEST(Waits, WaitRerunsItselfUntilItsTimeHasPassed) {
  struct Case {
    const char* call;
    int frames;  // the frame in which the command after the wait runs
  };
  // 16 ms frames: the wait starts in frame 1, is over in the first frame at
  // least its length later, and the script goes on in the frame after that.
  const Case cases[] = {
      {"wait 100, 0", 9},
      {"wait 0, 0", 3},  // a length of 0 waits 1 ms
      {"wait 16, 1", 3},
  };
  // For 100 ms, six frames give 96 and seven give 112, so the wait is over in frame 8 and the add
  // runs in frame 9. For 16 ms one frame is exactly enough: over in frame 2, add in frame 3.
  for (const Case& c : cases) {
    VmScript s(std::string(c.call) + "\nadd W1, 1\n");
    EXPECT_EQ(FramesUntil(s, 1), c.frames) << c.call;
    EXPECT_EQ(s.ctx->wait.length, 0) << c.call;
    EXPECT_TRUE(s.Traced(10, "wait: is over")) << c.call;
  }
}

TEST(Waits, EndlessWaitEndsOnSkip) {
  VmScript s("wait -1, 1\nadd W1, 1\n");
  s.Frames(50);
  EXPECT_EQ(s.W(1), 0);
  // Without this the wait of -1 has no end, as the 50 frames before it show.
  s.ctx->state.skipOn = 1;
  s.Frame();  // over: the stop flag holds until the next frame
  EXPECT_EQ(s.W(1), 0);
  s.Frame();
  EXPECT_EQ(s.W(1), 1);
  EXPECT_TRUE(s.Traced(10, "wait: isAdvSkipIs -1, 1"));
}

TEST(Waits, FastForwardEntersNoWait) {
  // During a scene skip waits and stop flags do not hold the script.
  VmScript f(R"(
    wait 1000, 0
    wait_yield
    wait_sync_begin
    wait_sync 3000
    wait_click_no_anim 500
    add W1, 1
)");
  f.ctx->state.sceneSkip = 1;
  f.Frame();
  EXPECT_EQ(f.W(1), 1);
  // Zero shows that the waits were not started at all, rather than started and cut short.
  EXPECT_EQ(f.ctx->wait.length, 0);
}

TEST(Waits, WaitSyncMeasuresFromItsBegin) {
  {
    VmScript s(R"(
      wait_sync_begin
      wait_yield
      wait_sync 3000
      add W1, 1
      wait_sync_get_time -> W2
)");
    s.Frame();
    // Moves the clock by hand between the frames. The time is measured from wait_sync_begin, so
    // these 5 s count towards the 3000 ms.
    s.kuv.now += 5000;  // commands took 5 s
    s.Frame();          // pops 3000 and retries
    EXPECT_EQ(s.W(1), 0);
    s.Frame();          // already past: goes on at once
    EXPECT_EQ(s.W(1), 1);
    // The 5000 ms added above plus two frames of 16 ms.
    EXPECT_EQ(s.W(2), 5032);
    EXPECT_EQ(s.ctx->wait.syncLength, 0);
  }
  VmScript t("wait_sync_begin\nwait_sync 100\nadd W1, 1\n");
  // Begin is in frame 1 and frame 8 is 112 ms later. The add runs in that same frame, one earlier
  // than after a plain wait of 100, because wait_sync sets no stop when it is over.
  EXPECT_EQ(FramesUntil(t, 1), 8);  // 7 x 16 ms >= 100
}

TEST(Waits, WaitClearEndsTheRunningWaitOnce) {
  VmScript s(R"(
    wait 100000, 0
    add W1, 1
    wait_is_clear -> W2
    wait 100000, 0
    add W3, 1
)");
  s.Frame();
  ASSERT_NE(s.ctx->wait.length, 0);
  // The script is held in its wait and cannot run wait_clear itself, so the handler is called from
  // outside.
  const CommandHandler clear = AdvCommandTable().Find(CMD_wait_clear);
  ASSERT_EQ(clear(s.ctx), 1);
  EXPECT_EQ(s.ctx->wait.clear, 1);
  // The first of these frames sees the flag and ends the wait, the second runs on and enters the
  // next wait.
  s.Frames(2);
  EXPECT_EQ(s.W(1), 1);
  EXPECT_EQ(s.W(2), 0);  // the clear flag was used up by the first wait
  s.Frames(5);
  EXPECT_EQ(s.W(3), 0);  // the second wait waits
}

TEST(Waits, ClickWaitsGoThroughTheMessageWindow) {
  // A timed click wait hands its time to the window and holds a script point.
  Window::flags = Window::begun = 0;
  // A length of 0 becomes 1 ms, as with the plain wait.
  VmScript s("wait_click 0\nadd W1, 1\n");
  EngineHooks& hooks = AdvEngineHooks();
  hooks.text.flags = [](GameContext*) { return Window::flags; };
  hooks.text.flagsSet = [](GameContext*, uint32_t f) { Window::flags = f; };
  hooks.text.waitBegin = [](GameContext*) { ++Window::begun; };
  hooks.text.waitSet = [](GameContext*, uint32_t start, int32_t length) {
    Window::start = start;
    Window::length = length;
  };
  s.Frame();
  EXPECT_EQ(Window::begun, 1u);
  EXPECT_EQ(Window::flags, 0x4u);
  EXPECT_EQ(Window::start, s.kuv.now);
  EXPECT_EQ(Window::length, 1);
  EXPECT_EQ(s.ctx->cursor.count, 1u);
  // The script's own wait stays unused; the held script point is what stops the script.
  EXPECT_EQ(s.ctx->wait.length, 0);
  // The 1 ms has long passed, but the window is a stub that does not pop the script point, so the
  // script stays held.
  s.Frames(3);
  EXPECT_EQ(s.W(1), 0);
}

TEST(ScriptMessages, APostedMessageRunsItsHandlerAtTheStartOfTheNextFrame) {
  VmScript s(R"(
.entry @main
    nop                    ; a handler at offset 0 would read as "no handler"
@handler:
    get_message -> W5
    get_message_param W5 -> W6
    get_message -> W7
    ret
@main:
    create_message @handler
@loop:
    add W1, 1
    wait_yield
    jmp @loop
)");
  s.Frame();
  EXPECT_EQ(s.W(1), 1);
  // Posting only records the message and its parameter; the handler needs a frame to run.
  AdvMessagePost(s.ctx, 2, 77);
  EXPECT_EQ(s.W(5), 0);
  s.Frame();  // the handler runs; its ret stops the step
  EXPECT_EQ(s.W(5), 2);
  EXPECT_EQ(s.W(6), 77);
  // With no message left get_message answers -1. It cannot be 0, since 0 is a valid message
  // number.
  EXPECT_EQ(s.W(7), -1);
  // The main line did not run in this frame, so its counter is unchanged until the next one.
  EXPECT_EQ(s.W(1), 1);
  EXPECT_EQ(s.ctx->messages.pending, 0);
  s.Frame();
  EXPECT_EQ(s.W(1), 2);
  EXPECT_TRUE(s.Traced(10, "get_message  0x0002"));
}

TEST(ScriptMessages, WithoutAHandlerPostsOnlyFlagSlots) {
  VmScript s(R"(
    wait_yield
    get_message -> W5
    get_message -> W6
)");
  s.Frame();
  // Message 0 is used on purpose: its answer 0 must differ from the -1 for no message.
  AdvMessagePost(s.ctx, 0, 1);
  s.Frame();
  EXPECT_EQ(s.W(5), 0);
  EXPECT_EQ(s.W(6), -1);
}

TEST(ScriptThread, RunsOncePerFrameBeforeTheMainLine) {
  VmScript s(R"(
.entry @main
@thread:
    add W7, 1
    get_script_thread_id -> W8
    ret
@main:
    create_thread @thread
@loop:
    add W1, 1
    get_script_thread_id -> W9
    wait_yield
    jmp @loop
)");
  s.Frames(5);
  // Frame 1 creates the thread, so it runs in frames 2 to 5, four times, while the main line runs
  // in all five.
  EXPECT_EQ(s.W(1), 5);
  EXPECT_EQ(s.W(7), 4);  // from the frame after create_thread
  EXPECT_EQ(s.W(8), kPhaseThread);
  EXPECT_EQ(s.W(9), kPhaseMain);
  EXPECT_EQ(s.ctx->thread.runningCount, 0);
  EXPECT_EQ(AdvDataEntryCount(s.ctx, kListReturn), 0);

  // A disabled thread is skipped while the main line keeps counting, from 5 to 8.
  s.ctx->thread.enabled = 0;
  s.Frames(3);
  EXPECT_EQ(s.W(7), 4);
  EXPECT_EQ(s.W(1), 8);
}

TEST(ScriptThread, EnableThreadAndWaitsInsideTheThread) {
  VmScript s(R"(
.entry @main
@thread:
    add W7, 1
    wait 100, 0            ; refused inside a thread run
    ret
@main:
    create_thread @thread
    enable_thread 0 -> W2
    enable_thread 1 -> W3
    get_thread -> W4
@loop:
    wait_yield
    jmp @loop
)");
  s.Frames(3);
  // enable_thread answers the setting from before the call: first 1, then 0 after the first call
  // switched it off.
  EXPECT_EQ(s.W(2), 1);
  EXPECT_EQ(s.W(3), 0);
  // get_thread gives the label's number, not its offset in the image.
  EXPECT_EQ(s.W(4), int32_t(s.image.labelNumbers.at("thread")));
  // The refused wait does not hold up the thread: it runs to its ret in both frames 2 and 3.
  EXPECT_EQ(s.W(7), 2);
  EXPECT_TRUE(s.Traced(0, "** error wait method from thread call 100, 0"));
  EXPECT_EQ(s.ctx->wait.length, 0);
}

TEST(ScriptThread, ADataEntryEndsTheThreadRunBeforeAnyReturnEntry) {
  VmScript s(".entry @main\n@a:\n  ret\n@main:\n  add W1, 1\n");
  // This entry is a decoy: position 5 must stay in the list untouched. The one in the other list
  // has to be taken first, even though a ret is executed.
  ASSERT_EQ(AdvDataEntryPush(s.ctx, kListReturn, 5, kEntryGosub), 1);
  ASSERT_EQ(AdvDataEntryPush(s.ctx, kListDataEntry, s.Label("main"), kEntryGosub), 1);
  // Set by hand to make the frame look like the middle of a thread run.
  s.ctx->thread.runningCount = 1;
  s.ctx->cursor.pc = s.Label("a");
  s.Frame();
  EXPECT_EQ(s.ctx->cursor.pc, s.Label("main"));
  EXPECT_EQ(s.ctx->thread.runningCount, 0);
  EXPECT_EQ(AdvDataEntryCount(s.ctx, kListReturn), 1);
  EXPECT_FALSE(s.Traced(10, "ret ["));
}

TEST(StepLoop, SceneSkipRunsThroughStopFlags) {
  VmScript s(R"(
@loop:
    add W1, 1
    wait_yield
    mov W2, W1
    lt W2, 50
    jz @done, W2
    jmp @loop
@done:
    nop
)");
  s.ctx->state.sceneSkip = 1;
  s.Frame();
  // The loop ends when W1 reaches 50, as 50 < 50 is 0 and jz then jumps. All 50 passes fit into
  // one frame because wait_yield does not stop the step.
  EXPECT_EQ(s.W(1), 50);
}

TEST(StepLoop, AFrameHookHoldsTheScript) {
  VmScript h("add W1, 1\nwait_yield\nadd W1, 1\n");
  AdvFrameHookSet([](GameContext*) {});
  h.Frames(2);
  EXPECT_EQ(h.W(1), 0);
  // The hook is not tied to this context, so it has to be taken away again. Then the two frames
  // run one add each.
  AdvFrameHookSet(nullptr);
  h.Frames(2);
  EXPECT_EQ(h.W(1), 2);
}

TEST(StepLoop, AnEntryAtTheImageEndRunsNothing) {
  VmScript s(".entry @end\n  mov W1, 1\n@end:\n");
  s.Frames(2);
  EXPECT_EQ(s.W(1), 0);
  // A position equal to the size is the valid end of the image and is not reported as an error.
  EXPECT_EQ(s.ctx->cursor.pc, s.ctx->cursor.size);
  EXPECT_TRUE(s.kuv.TraceTexts(0).empty());
}

TEST(StepLoop, HistorySkipEndsAtItsTarget) {
  HookCalls::capture = HookCalls::cover = 0;
  const char* source = R"(
.entry @start
@after:
    mov W3, 1
    wait_yield
@start:
    wait 1000, 0           ; no wait under a history skip
    add W1, 1
@target:
    add W2, 1
)";
  // Both endings of a skip are tried: going on at the target, or first running the label set for
  // after a load. The hook counters add up over the two runs.
  for (bool afterLoad : {false, true}) {
    VmScript s(source);
    EngineHooks& hooks = AdvEngineHooks();
    hooks.snapshot.capture = [](GameContext*) { ++HookCalls::capture; };
    hooks.history.skipCover = [](GameContext*) { ++HookCalls::cover; };
    s.ctx->state.historySkip = 1;
    s.ctx->state.historySkipTarget = s.Label("target");
    if (afterLoad) s.ctx->save.afterLoadLabel = int32_t(s.image.labelOffsets.at("after"));
    s.Frame();
    // The add was reached in a single frame, although a wait of 1000 ms stands before it.
    EXPECT_EQ(s.W(1), 1);
    EXPECT_EQ(s.ctx->state.historySkip, 0);
    EXPECT_EQ(s.ctx->save.scriptPoint, s.Label("target"));
    EXPECT_TRUE(s.Traced(10, "history_skip end"));
    EXPECT_EQ(AdvButtonHeaderGet(s.ctx).lockLength, 100) << "button input is locked for 100 ms";
    EXPECT_EQ(AdvButtonHeaderGet(s.ctx).lockStart, s.kuv.now);
    if (!afterLoad) {
      EXPECT_EQ(s.W(2), 0);  // stopped before the target
      s.Frame();
      EXPECT_EQ(s.W(2), 1);
    } else {
      EXPECT_EQ(s.ctx->cursor.pc, s.Label("after"));
      // The target is kept as a return entry, so the script can come back to it after the code at
      // @after.
      EXPECT_EQ(AdvDataEntryCount(s.ctx, kListReturn), 1);
      s.Frame();
      EXPECT_EQ(s.W(3), 1);
    }
  }
  EXPECT_EQ(HookCalls::capture, 2);
  EXPECT_EQ(HookCalls::cover, 2);
}

TEST(StepLoop, BackgroundRunOwnsTheScriptUntilBusyIsCleared) {
  VmScript s("add W1, 1\nadd W1, 1\nadd W1, 1\n");
  Lock::enters = Lock::leaves = 0;
  s.kuv.table.KuvRenderLockEnter = [] {
    ++Lock::enters;
    return 1;
  };
  s.kuv.table.KuvRenderLockLeave = [] {
    ++Lock::leaves;
    return 1;
  };
  // Marks the script as owned by the background run; the thread is started after one frame has
  // shown that the game thread keeps off.
  s.ctx->cursor.busy = 1;
  s.Frame();  // the game thread does not step while busy
  EXPECT_EQ(s.W(1), 0);
  std::thread work(AdvScriptRunWork, static_cast<void*>(s.ctx));
  // The join comes before the checks, so the context is not read while the other thread still
  // changes it.
  work.join();
  // Here nothing clears busy but running off the image, which ends the run.
  EXPECT_EQ(s.W(1), 3);
  EXPECT_EQ(s.ctx->cursor.busy, 0u);
  EXPECT_EQ(s.ctx->cursor.running, 0u);
  EXPECT_EQ(AdvSchedulerPhase(), kPhaseBackground);
  // One lock more than there are commands: three for the adds and one for the round that finds the
  // end of the image. Enters and leaves must match.
  EXPECT_EQ(Lock::enters.load(), 4);
  EXPECT_EQ(Lock::leaves.load(), 4);
}

TEST(StepLoop, ResetFreesTheReturnList) {
  VmScript s("nop\n");
  for (uint32_t i = 0; i < 5; ++i) AdvDataEntryPush(s.ctx, kListReturn, i, kEntryGosub);
  // An entry in a second list, so that the block count below covers more than the return list.
  AdvDataEntryPush(s.ctx, kListDisplayQueue, 0, 0);
  AdvScriptReset(s.ctx);
  EXPECT_EQ(AdvDataEntryCount(s.ctx, kListReturn), 0);
  EXPECT_EQ(s.kuv.liveBlocks, 1);  // the list head only
}

TEST(SkipWord, SkipMarkersAndTheSkipSwitch) {
  VmScript s("nop\n");
  ScriptState& st = s.ctx->state;
  EXPECT_EQ(AdvSkipIs(), 0u);
  st.skipOn = 1;
  EXPECT_EQ(AdvSkipIs(), 1u);
  st.beginSkip = 1;
  st.beginSkipLatch = 8;
  // The latch value 8 is combined with the bit of the plain skip: 8 | 1 is 9.
  EXPECT_EQ(AdvSkipIs(s.ctx), 9u);
  st.historySkip = 1;
  // A history skip sets all bits except 0x10 and wins over the flags set before, which are still
  // on.
  EXPECT_EQ(AdvSkipIs(s.ctx), 0xFFFFFFEFu);
  st.sceneSkip = 1;
  // A scene skip leaves out 0x20 instead and wins over the history skip, which is still on as
  // well.
  EXPECT_EQ(AdvSkipIs(s.ctx), 0xFFFFFFDFu);
  EXPECT_TRUE(AdvFastForwardIs(s.ctx));
}

}  // namespace
