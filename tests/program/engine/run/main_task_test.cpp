// The main task's frame: the fixed order of module updates, what ends a
// frame's update early, the scheduler's decisions, the background run and
// the life cycle from the start callback to the release.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "host/file.h"
#include "tests/program/engine/run/main_task_fixture.h"
#include "host/path.h"
#include "program/engine/system/system_files.h"

namespace {

// "effects" and "textwait" come from the scheduler, which runs between the clearing of the
// channels and the sound. The hooks are compared by this exact order.
const std::vector<std::string> kFullFrame = {"clear",  "effects", "textwait", "sound", "action",
                                             "anim",   "graphic", "follow",   "apply"};
// What remains of a frame when the scheduler is replaced by a hook or held back by a background
// run.
const std::vector<std::string> kModulesOnly = {"clear", "sound", "action", "anim", "graphic", "follow", "apply"};

// W1 counts the script's steps, and W4 keeps the id under which the latest step ran, which tells
// who stepped it.
constexpr const char* kCounter = R"(
@loop:
  add W1, 1
  get_script_thread_id -> W4
  wait_yield
  jmp @loop
)";

// The frame-rate entry is a plain function pointer, so the value it receives is kept in a global.
int g_fps = 0;

TEST(MainUpdate, RunsTheModulesInOrderAndStepsTheScriptOncePerFrame) {
  MainTask t(kCounter);
  g_fps = 0;
  t.kuv.table.KuvFrameRateSet = [](int fps) { g_fps = fps; };
  t.kuv.keyPush = 1u << 26;  // Y: no advance key
  t.Frame();
  EXPECT_EQ(g_log.order, kFullFrame);
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(g_fps, kGameFps);
  EXPECT_EQ(t.ctx->state.keyPushLog, 1u << 26) << "pushed keys are collected";
  t.ctx->state.skipOn = 1;
  t.Frame();
  EXPECT_EQ(t.W(1), 2);
  EXPECT_EQ(g_fps, -1) << "no frame wait while skipping";
}

// The first frame registers the handler and runs the loop once. In the second, the key makes the
// engine post message 0, and its handler takes the place of all other work. The third shows that
// the loop goes on as if nothing had happened.
TEST(MainUpdate, WindowModeKeyPostsMessageZeroWhoseHandlerTakesTheWholeFrame) {
  MainTask t(R"(
    create_message @handler
  @loop:
    add W1, 1
    wait_yield
    jmp @loop
  @handler:
    add W2, 1
    get_message -> W3
    get_message_param 0 -> W6
    ret
  )");
  g_fps = 0;
  t.kuv.table.KuvFrameRateSet = [](int fps) { g_fps = fps; };
  t.Frame();
  ASSERT_EQ(t.W(1), 1);
  // Cleared again so that 0 after the next frame proves that the frame rate was not set in it.
  g_fps = 0;
  t.W(3) = -7;
  t.kuv.keyEvent = 1u << 3;
  t.Frame();
  // Lifted at once, or the next frame would see the key again.
  t.kuv.keyEvent = 0;
  EXPECT_EQ(t.W(2), 1) << "the handler ran in this frame";
  EXPECT_EQ(t.W(3), 0) << "message 0";
  EXPECT_EQ(t.W(6), 1) << "windowed now: the parameter asks for full screen";
  EXPECT_EQ(t.W(1), 1) << "no script step";
  EXPECT_TRUE(g_log.order.empty()) << "no scheduler, sound, actions, animations or layers";
  EXPECT_EQ(g_fps, 0);
  t.Frame();
  EXPECT_EQ(t.W(1), 2) << "the main line goes on in the next frame";
  EXPECT_EQ(g_log.order, kFullFrame);
}

TEST(MainUpdate, WhileAWindowVideoPlaysNothingIsUpdated) {
  MainTask t(kCounter);
  t.kuv.table.IsMovie = [] { return 1; };
  t.Frames(2);
  EXPECT_EQ(t.W(1), 0);
  // The log starts afresh with each frame and so speaks for the second one only; W1 covers both.
  EXPECT_TRUE(g_log.order.empty());
}

TEST(Scheduler, AFrameHookReplacesTheSchedulerAndTheModulesStillRun) {
  MainTask t(kCounter);
  AdvFrameHookSet([](GameContext*) { g_log.order.push_back("hook"); });
  t.Frames(2);
  std::vector<std::string> expected = kModulesOnly;
  // The hook stands right after "clear", in the place where the scheduler's entries would be.
  expected.insert(expected.begin() + 1, "hook");
  EXPECT_EQ(g_log.order, expected);
  EXPECT_EQ(t.W(1), 0);
  AdvFrameHookSet(nullptr);
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
}

// Who steps the script under each state of the modules the scheduler asks.
TEST(Scheduler, DecidesWhetherAndHowTheScriptSteps) {
  // The four numbers are the answers of the modules, followed by what is expected. A transition
  // stops everything, even a button. A sync action list holds back the normal step, but a button
  // still gets through, and a step caused by a button skips the text wait. A flash that ends uses
  // up the frame. Where the script does not step, the phase is a filler and is not compared.
  struct Case {
    const char* what;
    int transition, sync, button, flashEnds;
    bool steps, textWait;
    int32_t phase;
  } cases[] = {
      {"nothing runs", 0, 0, 0, 0, true, true, kPhaseMain},
      {"a screen transition", 1, 0, 0, 0, false, false, 0},
      {"a sync action list", 0, 1, 0, 0, false, true, 0},
      {"a sync action list and a button", 0, 1, 1, 0, true, false, kPhaseButton},
      {"a sync action list under a transition", 1, 1, 1, 0, false, false, 0},
      {"a button", 0, 0, 1, 0, true, false, kPhaseButton},
      {"a timed flash ends", 0, 0, 0, 1, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new task. Its constructor resets g_log, so the answers must be set after
    // it.
    MainTask t(kCounter);
    t.W(4) = -1;
    g_log.effectRunning = c.transition;
    g_log.syncAction = c.sync;
    g_log.buttonReacts = c.button;
    g_log.screenEffectEnds = c.flashEnds;
    t.Frame();
    EXPECT_EQ(t.W(1), c.steps ? 1 : 0);
    if (c.steps) {
      EXPECT_EQ(t.W(4), c.phase);
    }
    bool waited = std::find(g_log.order.begin(), g_log.order.end(), "textwait") != g_log.order.end();
    EXPECT_EQ(waited, c.textWait);
    EXPECT_NE(std::find(g_log.order.begin(), g_log.order.end(), "effects"), g_log.order.end())
        << "running effects are processed in every case";
  }
}

// The lock starts at the current time with a length of 100. It still stands after 80 and 96 ms and
// is lifted at 112, the first frame in which the length has passed.
TEST(Scheduler, TheButtonRunSkipFlagKeepsButtonsOutAndTheInputLockExpires) {
  MainTask t(kCounter);
  ButtonSystemHeader h = AdvButtonHeaderGet(t.ctx);
  h.runSkip = 1;
  h.lockStart = t.kuv.now;
  h.lockLength = 100;
  // The header is worked on as a copy, so the changes count only once it is put back.
  AdvButtonHeaderPut(t.ctx, h);
  g_log.buttonReacts = 1;
  t.Frame();
  // The recorder sets this to 0 as soon as it reacts, so a remaining 1 shows that it was not
  // asked.
  EXPECT_EQ(g_log.buttonReacts, 1) << "no button tested";
  EXPECT_EQ(t.W(4), kPhaseMain);
  t.Frames(4);  // 80 ms
  EXPECT_EQ(AdvButtonHeaderGet(t.ctx).lockLength, 100);
  t.Frame();  // 96 ms
  EXPECT_EQ(AdvButtonHeaderGet(t.ctx).lockLength, 100);
  t.Frame();  // 112 ms
  EXPECT_EQ(AdvButtonHeaderGet(t.ctx).lockLength, 0);
}

// The posted function is kept here rather than started, so the test decides when the background
// run takes place and can look at the frames before it.
ProcessFunc g_posted = nullptr;
void* g_postedArg = nullptr;

// The run passes through three states: posted, with busy set and the game thread kept off the
// script; running on the work thread up to work_process_clear; and handed back, with the next
// frame continuing behind that command.
TEST(BackgroundRun, HoldsTheScriptUntilTheWorkThreadClearsIt) {
  MainTask t(R"(
    work_process_start
    add W1, 1
    get_script_thread_id -> W7
    add W1, 1
    work_process_clear
    add W5, 1
  @idle:
    wait_yield
    jmp @idle
  )");
  g_posted = nullptr;
  t.kuv.table.KuvAttachWorkProcess = [](ProcessFunc fn, void* arg) {
    g_posted = fn;
    g_postedArg = arg;
    return 1;
  };
  t.Frame();
  // The thread below calls this pointer, so the test must stop here if nothing was posted.
  ASSERT_EQ(g_posted, &AdvScriptRunWork);
  EXPECT_EQ(g_postedArg, t.ctx);
  EXPECT_EQ(t.W(1), 0) << "the start ends the step";
  EXPECT_EQ(t.ctx->cursor.busy, 1u);
  t.Frame();
  EXPECT_EQ(t.W(1), 0) << "the game thread does not step while the run is pending";
  EXPECT_EQ(g_log.order, std::vector<std::string>({"clear", "sound", "action", "anim", "graphic", "follow",
                                                   "apply"}));

  std::thread work(g_posted, g_postedArg);
  // Joining first means that the registers and the log are read only after the other thread has
  // finished with them.
  work.join();
  EXPECT_EQ(t.W(1), 2);
  EXPECT_EQ(t.W(7), kPhaseBackground);
  EXPECT_EQ(t.W(5), 0) << "the run ends at work_process_clear";
  // The four are both additions, get_script_thread_id and work_process_clear itself.
  EXPECT_EQ(g_log.lockEnters, 4) << "one lock per instruction";
  EXPECT_EQ(g_log.lockDepth, 0);
  EXPECT_EQ(t.ctx->cursor.busy, 0u);

  t.Frame();
  EXPECT_EQ(t.W(5), 1) << "the game thread continues from there";
}

// In both rounds the start command has no effect: nothing is posted, the step does not end and
// busy stays 0.
TEST(BackgroundRun, IsNotStartedWhileSkippingOrWithEffectsOff) {
  for (int effectsOff = 0; effectsOff < 2; ++effectsOff) {
    MainTask t(R"(
      work_process_start
      add W1, 1
      wait_yield
    )");
    t.kuv.table.KuvAttachWorkProcess = [](ProcessFunc, void*) {
      ADD_FAILURE() << "posted";
      return 1;
    };
    // Set after construction, since the fixture switches effects on.
    if (effectsOff) {
      AdvEngineHooks().platform.effectEnableIs = [] { return 0; };
    } else {
      t.ctx->state.skipOn = 1;
    }
    t.Frame();
    EXPECT_EQ(t.W(1), 1) << "the script goes on in the same frame";
    EXPECT_EQ(t.ctx->cursor.busy, 0u);
  }
}

// The start command still ends the step, so the first frame counts nothing. As busy is dropped in
// that same frame, the second one steps normally and W1 becomes 1.
TEST(BackgroundRun, APostThatFailsGivesTheScriptBack) {
  MainTask t(R"(
    work_process_start
  @idle:
    add W1, 1
    wait_yield
    jmp @idle
  )");
  t.Frame();  // the double posts nothing
  EXPECT_EQ(t.ctx->cursor.busy, 0u);
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
}

// --- From the start callback to the release -------------------------------

struct LifeCycle {
  static inline GameState* data = nullptr;
  static inline int ended = 0;
  static inline int renderReleases = 0;
  static inline bool releasing = false;
};

// Goes through the engine's own entry points in their order: start callback, task init, updates
// until the end is requested, release. The script leaves one mark in system memory while it runs,
// S[3] = 1, and its last-process routine leaves another, S[4] = 99, so the file shows which parts
// ran before it was written.
TEST(MainTask, StartsRunsToTheEndAndWritesTheSystemFilesAtRelease) {
  FakeKuv kuv;
  TempFolder game;
  // A folder of its own shows that the system files go to the save folder and not beside the
  // game's data.
  TempFolder save;
  BuildInto(game.path(), R"(
    set_last_process @last
    mov W2, 3
    add S[W2], 1
    wait 50, 0
    end
  @last:
    mov W2, 4
    mov S[W2], 99
    ret
  )");
  kuv.ServeFilesFrom(game.path());
  kuv.ServeLists();
  kuv.ServeClock();
  AdvStartupSettingsReset();
  AdvCopyField(AdvStartupSettings().saveFolder, kSaveFolderSize, save.path());
  AdvStartupSettings().started = 1;
  AdvStartupSettings().startValue = 7;
  InstallRecordingHooks(kuv);
  LifeCycle::data = nullptr;
  LifeCycle::ended = 0;
  LifeCycle::renderReleases = 0;
  LifeCycle::releasing = false;
  kuv.table.KuvTaskCreate = [](TaskFunc next, TaskFunc release, int size, void** out, int flags, KuvHandle,
                               const char* name) -> KuvHandle {
    EXPECT_EQ(next, &AdvStartTaskInit);
    EXPECT_EQ(release, &AdvStartTaskRelease);
    EXPECT_EQ(size_t(size), sizeof(GameState));
    EXPECT_EQ(flags, 1);
    EXPECT_STREQ(name, "StartFunc");
    // The state starts as zeroed memory, with no constructor run.
    LifeCycle::data = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
    *out = LifeCycle::data;
    return 0x10005;
  };
  kuv.table.KuvTaskSetTaskData = [](KuvHandle task) { EXPECT_EQ(task, 0x10005u); };
  // Asking for the end only raises a flag here; the loop below sees it and leaves the release to
  // the test.
  kuv.table.KuvEnd = [] { LifeCycle::ended = 1; };
  kuv.table.IsSystemEnd = [] { return LifeCycle::ended; };
  kuv.table.KuvRenderUninit = [](KuvHandle list) {
    EXPECT_EQ(list, kRenderList);
    EXPECT_TRUE(LifeCycle::releasing) << "not inside a frame, whose walk holds the list's lock";
    ++LifeCycle::renderReleases;
  };

  ASSERT_EQ(AdvStartCallback(), 1);
  ASSERT_NE(LifeCycle::data, nullptr);
  GameState* gs = LifeCycle::data;
  // The task data can be served only now, because the start callback is what allocates it.
  kuv.ServeTaskData(gs);
  AdvStartTaskInit(gs);
  EXPECT_EQ(LifeCycle::ended, 0);
  EXPECT_EQ(gs->startValue, 7);
  EXPECT_EQ(gs->ctx.renderList, kRenderList);
  EXPECT_TRUE(host::PathExists(save.path() + "/system.dat")) << "defaults are written when there is none";

  int frames = 0;
  while (!LifeCycle::ended && frames < 100) {
    kuv.now += 16;
    AdvStartTaskUpdate(gs);
    ++frames;
  }
  EXPECT_EQ(LifeCycle::ended, 1);
  // Three steps of 16 ms cover only 48 of the 50 ms, so fewer than four frames would mean the wait
  // was cut short.
  EXPECT_GE(frames, 4) << "the wait spans frames";
  // The end was requested inside a frame, but the render list must survive until the release.
  EXPECT_EQ(LifeCycle::renderReleases, 0);
  EXPECT_EQ(gs->ctx.renderList, kRenderList);

  LifeCycle::releasing = true;
  AdvStartTaskRelease(gs);
  EXPECT_EQ(LifeCycle::renderReleases, 1) << "the release frees the render list";
  EXPECT_EQ(gs->ctx.renderList, 0u);
  EXPECT_EQ(gs->ctx.vars.systemMemory[4], 99) << "the last-process routine ran";
  std::string bytes;
  ASSERT_TRUE(host::ReadWholeFile(save.path() + "/system.dat", bytes));
  ASSERT_GE(bytes.size(), kSystemFileFixedBytes);
  // System memory is the last part of the fixed bytes, four bytes a word, so word 3 lies 12 bytes
  // into it.
  constexpr size_t kMemoryAt = kSystemFileFixedBytes - 4 * kSystemMemorySize;
  EXPECT_EQ(Le32(bytes, kMemoryAt + 4 * 3), 1u);
  EXPECT_EQ(Le32(bytes, kMemoryAt + 4 * 4), 99u);
  EXPECT_TRUE(host::PathExists(save.path() + "/access.dat"));
  EXPECT_EQ(gs->ctx.cursor.image, nullptr);
  EXPECT_EQ(gs->textReadBits, nullptr);
  // This block came from calloc and not from the counted allocator, so it has no part in the count
  // below.
  std::free(gs);
  AdvEngineHooksReset();
  EXPECT_EQ(kuv.liveBlocks, 0) << "every counted block is freed";
}

}  // namespace
