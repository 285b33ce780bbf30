// The life cycle with its threads, run headless on the test thread as the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/clock.h"
#include "tests/support/core_fixture.h"
#include "kuv/core/messages.h"
#include "kuv/core/system_core.h"
#include "kuv/core/threads.h"
#include "kuv/core/window/window.h"

namespace {

using kuv::test::FailPoint;

// What the game does in a run: the start callback, then one call per frame
// of its main task (on the game thread).
struct Script {
  std::function<int()> onStart;                 // empty: create the main task
  std::function<void(int frame)> onFrame;       // empty: end in frame 1
  std::function<void(uint32_t ms)> onSleep;     // empty: no real sleeping
};
// Filled in before RunGame starts the threads and read by them during the run, so a test changes
// it only between runs.
Script g_script;
std::atomic<int> g_frames{0};
std::atomic<uint32_t> g_releaseThread{0};
std::atomic<void*> g_endData{nullptr};
std::atomic<int> g_endCalls{0};
KuvHandle g_main = 0;
void* g_mainData = nullptr;

// Counts before calling the script, so frames are numbered from 1.
void MainFrame(void*) {
  int f = ++g_frames;
  if (g_script.onFrame) {
    g_script.onFrame(f);
  } else {
    KuvEnd();
  }
}
void MainRelease(void*) { g_releaseThread.store(host::CurrentThreadId()); }
// Doubles as the start callback's result: 0, when no task could be created, ends the run before
// any frame.
int CreateMainTask() {
  g_main = KuvTaskCreate(MainFrame, MainRelease, 64, &g_mainData, 1, 0, "StartFunc");
  return g_main ? 1 : 0;
}
int StartCallback() { return g_script.onStart ? g_script.onStart() : CreateMainTask(); }
void EndCallback(void* data) {
  g_endData.store(data);
  g_endCalls.fetch_add(1);
}

class RunTest : public CoreTest {
 protected:
  // The callbacks are plain functions and reach their state through globals, which outlive a test,
  // so each test has to reset them. The replaced pacing sleep lets frames follow each other
  // without real waiting unless a script asks for it.
  void SetUp() override {
    CoreTest::SetUp();
    g_script = Script{};
    g_frames = 0;
    g_releaseThread = 0;
    g_endData = nullptr;
    g_endCalls = 0;
    g_main = 0;
    g_mainData = nullptr;
    kuv::test::SetPacingSleep([](uint32_t ms) {
      if (g_script.onSleep) g_script.onSleep(ms);
    });
  }
  StartupParams Params() {
    StartupParams p = Defaults();
    p.startCallback = StartCallback;
    p.endCallback = EndCallback;
    p.title = "Title";
    return p;
  }
  // KuvInit and KuvRun; returns KuvRun's result.
  int RunGame(StartupParams p) {
    EXPECT_EQ(KuvInit(&p), 1);
    // The core is left standing after the run so that tests can still look at it; ending it with
    // KuvUninit is up to the caller.
    return KuvRun();
  }
  uint32_t GameThread() { return kuv::Core()->threads.gameId.load(); }
};

TEST_F(RunTest, TasksRunFrameByFrameOnTheGameThreadAndAreReleasedOnTheUiThread) {
  static std::mutex m;
  static std::vector<std::string> order;
  static std::atomic<uint32_t> taskThread{0};
  static std::atomic<int> workIdOnGame{-1};
  order.clear();
  g_script.onStart = [] {
    // Must come first: it sets g_main, the anchor of the child created next.
    int ok = CreateMainTask();
    KuvTaskCreate([](void*) { std::lock_guard<std::mutex> l(m); order.push_back("child"); }, nullptr, 0, nullptr, 2,
                  g_main, "child");
    return ok;
  };
  g_script.onFrame = [](int frame) {
    {
      std::lock_guard<std::mutex> l(m);
      order.push_back("main");
    }
    taskThread = host::CurrentThreadId();
    workIdOnGame = KuvIsWorkThreadId();
    if (frame == 3) {
      KuvEnd();
      // After KuvEnd on the game thread no further task runs.
    }
  };
  EXPECT_EQ(RunGame(Params()), 0);
  EXPECT_EQ(g_frames, 3);
  EXPECT_EQ(order, (std::vector<std::string>{"child", "main", "child", "main", "child", "main"}));
  EXPECT_NE(taskThread.load(), host::CurrentThreadId());
  EXPECT_EQ(taskThread.load(), GameThread());
  EXPECT_EQ(workIdOnGame, 0);
  EXPECT_EQ(IsSystemEnd(), 1);
  EXPECT_EQ(g_endCalls, 0);  // ended from inside a task: no end callback
  KuvEnd();                  // the end has begun: nothing happens
  // KuvRun leaves the main task unreleased; KuvUninit releases it on the thread that calls it,
  // here the UI thread.
  EXPECT_EQ(g_releaseThread, 0u);
  EXPECT_EQ(KuvUninit(), 1);
  EXPECT_EQ(g_releaseThread, host::CurrentThreadId());
}

TEST_F(RunTest, JobsRunOnTheWorkThreadInOrderAndUiJobsBeforeTheCallReturns) {
  static std::mutex m;
  static std::vector<std::string> jobs;
  static std::atomic<int> onWork{0};
  static std::atomic<int> done{0};
  static std::atomic<uint32_t> uiJobThread{0};
  static std::atomic<bool> uiJobRan{false};
  static std::atomic<bool> ranBeforeReturn{false};
  jobs.clear();
  onWork = 0;
  done = 0;
  uiJobRan = false;
  g_script.onStart = [] {
    static const char* names[] = {"A", "B", "C", "D"};
    for (const char* n : names) {
      // The job gets the pointer later on another thread; string literals last for the whole
      // program, so it stays good.
      EXPECT_EQ(KuvAttachWorkProcess(
                    [](void* arg) {
                      std::lock_guard<std::mutex> l(m);
                      jobs.push_back(static_cast<const char*>(arg));
                      onWork += KuvIsWorkThreadId();
                      // Counted last, so that done == 4 means all four jobs have left their
                      // entries.
                      ++done;
                    },
                    const_cast<char*>(n)),
                1);
    }
    return CreateMainTask();
  };
  g_script.onFrame = [](int) {
    if (done < 4) return;
    KuvAttachProcess(
        [](void*) {
          uiJobThread = host::CurrentThreadId();
          // The pause would let KuvAttachProcess return first if it did not wait for the job, and
          // ranBeforeReturn would then be false.
          host::SleepMs(2);
          uiJobRan = true;
        },
        nullptr);
    ranBeforeReturn = uiJobRan.load();
    KuvEnd();
  };
  EXPECT_EQ(RunGame(Params()), 0);
  EXPECT_EQ(jobs, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(onWork, 4);
  EXPECT_TRUE(ranBeforeReturn);
  EXPECT_EQ(uiJobThread, host::CurrentThreadId());
  KuvUninit();
  EXPECT_EQ(KuvAttachWorkProcess([](void*) {}, nullptr), 0);  // no work thread any more
}

TEST(Pacing, SleepIsWhatIsLeftOfThePeriodInModeTwoElseOneMs) {
  struct Case {
    int32_t fps, mode;
    uint32_t elapsed, sleep;
  };
  const Case cases[] = {
      {60, 2, 5, 11},  // 1000/60 = 16
      {60, 2, 0, 16},
      {60, 2, 16, 0},  // nothing left, not a negative wait
      {60, 2, 17, 1},  // over the period: 1 ms, not 0
      {30, 2, 10, 23},
      {-1, 2, 0, 1},
      {0, 2, 0, 1},  // 0 behaves as -1
      {60, 0, 5, 1},
      {60, 1, 5, 1},
      {60, 3, 0, 1},
  };
  for (const Case& c : cases) {
    // The stamp 1000 is the start of the period and 1000 + elapsed is now. For 30 fps after 10 ms:
    // 1000 / 30 = 33, and 33 - 10 = 23.
    EXPECT_EQ(kuv::PacingSleepMs(1000 + c.elapsed, 1000, c.fps, c.mode), c.sleep)
        << c.fps << " fps, mode " << c.mode << ", " << c.elapsed << " ms";
  }
  // Unsigned subtraction carries over the wrap: 3 - 0xFFFFFFFE is 5, and 16 - 5 leaves 11.
  EXPECT_EQ(kuv::PacingSleepMs(3, 0xFFFFFFFEu, 60, 2), 11u);  // across the clock's wrap
}

TEST_F(RunTest, FramesArePacedOnTheFrameClock) {
  struct Case {
    int fps, pacing;
    std::vector<uint32_t> sleeps;  // of the first three frames
    int zeroBoxes;
  };
  const Case cases[] = {
      {60, 2, {16, 11, 11}, 0},  // the first frame measures from its own pacing step
      {-1, 2, {1, 1, 1}, 0},
      {60, 0, {1, 1, 1}, 0},
      {0, 2, {1, 1, 1}, 1},  // the box once, then frames go on as with -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, pacing " << c.pacing);
    static std::mutex m;
    static std::vector<uint32_t> sleeps;
    static std::vector<uint32_t> stamps;
    sleeps.clear();
    stamps.clear();
    g_frames = 0;
    host::SetTestClock(1000);
    // The clock moves only by the recorded sleep and the 5 ms of work below, so the result does
    // not hang on real time. At 60 fps frame 2 starts 16 + 5 = 21 ms after frame 1.
    g_script.onSleep = [](uint32_t ms) {
      std::lock_guard<std::mutex> l(m);
      sleeps.push_back(ms);
      host::AdvanceTestClock(ms);
    };
    g_script.onFrame = [](int frame) {
      stamps.push_back(KuvtimeGetTime());
      host::AdvanceTestClock(5);  // the frame's work
      // Ending in frame 4 leaves exactly three sleeps, since the last frame is not paced any more.
      if (frame == 4) KuvEnd();
    };
    // Boxes pile up over the cases, so only those shown from here on are counted.
    size_t boxesBefore = Boxes().size();
    StartupParams p = Params();
    p.fps = c.fps;
    p.pacing = c.pacing;
    EXPECT_EQ(RunGame(p), 0);
    EXPECT_EQ(sleeps, c.sleeps);
    ASSERT_EQ(stamps.size(), 4u);
    EXPECT_EQ(stamps[1] - stamps[0], c.sleeps[0] + 5);
    std::vector<CapturedBox> boxes = Boxes();
    int zero = 0;
    for (size_t i = boxesBefore; i < boxes.size(); ++i) zero += boxes[i].text == "KuvFrameSkip zero div";
    EXPECT_EQ(zero, c.zeroBoxes);
    KuvUninit();
  }
}

// Bounds a run whose close request never gets through; reaching it fails the checks on g_frames.
constexpr int kFrameCap = 100000;

TEST_F(RunTest, CloseRequestAsksAndEndsTheRunOnYes) {
  struct Case {
    int answer;
    int disabled;
    size_t questions;
  };
  // Yes ends the run, No lets it go on, and with mode changes disabled the close ends it without
  // asking.
  const Case cases[] = {{host::kIdYes, 0, 1}, {host::kIdNo, 0, 1}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << c.answer << " disabled " << c.disabled);
    g_frames = 0;
    g_endCalls = 0;
    AnswerBoxesWith(c.answer);
    KuvDisableChangeWindowMode(c.disabled);
    static std::atomic<bool> refuse;
    static std::atomic<size_t> boxesBefore;
    static CoreTest* self;
    refuse = c.answer == host::kIdNo;
    self = this;
    boxesBefore = Boxes().size();
    // A real pause per frame gives the UI thread time to take the close message before the frame
    // cap is reached.
    g_script.onSleep = [](uint32_t) { host::SleepMs(1); };
    g_script.onFrame = [](int frame) {
      if (frame == 2) kuv::PostToWindow(kuv::kWmClose);
      // Refused: the game ends by itself once the question was answered.
      if (frame > 2 && refuse && self->Boxes().size() > boxesBefore) KuvEnd();
      if (frame == kFrameCap) KuvEnd();
    };
    size_t before = boxesBefore;
    EXPECT_EQ(RunGame(Params()), 0);
    std::vector<CapturedBox> boxes = Boxes();
    ASSERT_EQ(boxes.size() - before, c.questions);
    if (c.questions) {
      EXPECT_EQ(boxes.back().text, "本当に終了しますか？");
      EXPECT_EQ(boxes.back().caption, "Title");
      EXPECT_EQ(boxes.back().style, host::kMbYesNo | host::kMbIconQuestion | host::kMbTopmost);
    }
    if (c.answer == host::kIdNo) {
      EXPECT_LT(g_frames, kFrameCap);
      // The refused run ended through KuvEnd inside the task, which does not call the end
      // callback.
      EXPECT_EQ(g_endCalls, 0);
    } else {
      EXPECT_LT(g_frames, kFrameCap);
      // Stopped from outside: the end callback gets the main task's data.
      EXPECT_EQ(g_endCalls, 1);
      EXPECT_EQ(g_endData, g_mainData);
    }
    EXPECT_EQ(KuvUninit(), 1);
    // Put back so that the disabled case does not leak into later tests.
    KuvDisableChangeWindowMode(0);
  }
}

TEST_F(RunTest, StartCallbackReturningZeroEndsWithoutAFrame) {
  static std::atomic<int> sleeps{0};
  sleeps = 0;
  g_script.onStart = [] { return 0; };
  g_script.onSleep = [](uint32_t) { ++sleeps; };
  EXPECT_EQ(RunGame(Params()), 0);
  EXPECT_EQ(sleeps, 0);
  EXPECT_EQ(g_endCalls, 0);
  EXPECT_EQ(IsSystemEnd(), 1);
}

TEST_F(RunTest, InactiveWindowRunsFramesButNoTasks) {
  static std::atomic<int> sleeps{0};
  sleeps = 0;
  g_script.onSleep = [](uint32_t) {
    // No task runs that could call KuvEnd, so the end is posted from the pacing step. The
    // comparison with 3 posts it once, although the count may rise further before the run stops.
    if (++sleeps == 3) kuv::PostToWindow(kuv::KUV_MSG_END);
  };
  StartupParams p = Params();
  p.windowFlags = 1;  // hidden, so never activated
  p.flags &= ~1u;     // no running while inactive
  EXPECT_EQ(RunGame(p), 0);
  EXPECT_GE(sleeps, 3);
  EXPECT_EQ(g_frames, 0);
}

TEST_F(RunTest, WindowEventsReachTheGameInTheNextFrameAndLastOneFrame) {
  // The drain alone: the input update (which drops clicks and the wheel while
  // the cursor is outside the window) has tests of its own.
  kuv::TheSubsystems().inputUpdate = [] {};
  // Indexed by frame number, which starts at 1, hence four elements for three frames.
  static uint32_t events[4];
  static int32_t wheels[4];
  static uint32_t pushed[4];
  g_script.onFrame = [](int frame) {
    kuv::InputWords& in = kuv::Core()->input;
    events[frame] = in.event.load();
    wheels[frame] = in.wheel.load();
    pushed[frame] = in.pushed.load();
    // Posted after this frame has read the words, so the messages show in frame 2 and are gone in
    // frame 3.
    if (frame == 1) {
      kuv::PostToGameThread(kuv::KUV_MSG_CALL, 1, 0);       // primary double click
      // The wheel value is a signed 16-bit step, so 0xFFFF arrives as -1.
      kuv::PostToGameThread(kuv::KUV_MSG_CALL, 16, 0xFFFF);  // wheel away
      kuv::PostToGameThread(kuv::KUV_MSG_END, 8, 0);         // the window/full-screen ask
      kuv::PostToGameThread(kuv::KUV_MSG_CALL, 0x02000000, 0);
    }
    if (frame == 3) KuvEnd();
  };
  EXPECT_EQ(RunGame(Params()), 0);
  EXPECT_EQ(events[1], 0u);
  // Only the codes 1 and 8 reach the event word, as 9; 16 went to the wheel and 0x02000000 to the
  // pushed word.
  EXPECT_EQ(events[2], 1u | 8u);
  EXPECT_EQ(wheels[2], -1);
  EXPECT_EQ(pushed[2] & 0x02000000u, 0x02000000u);
  EXPECT_EQ(events[3], 0u);
  EXPECT_EQ(wheels[3], 0);
}

// Mode-change requests are carried out on the UI thread while the work thread waits.
struct Forwarded {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  // This and the gate are noted while the handler runs, since neither can be checked afterwards.
  bool onUi;
  bool gateClosed;
};
std::mutex g_fwMutex;
std::vector<Forwarded> g_forwarded;
std::atomic<bool> g_handlerDone{false};
// -1 until the job has run, then 1 if it found the handler finished and 0 if it started too early.
std::atomic<int> g_jobSawHandlerDone{-1};

intptr_t RecordWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard<std::mutex> l(g_fwMutex);
    g_forwarded.push_back({message, wParam, lParam, kuv::IsUiThread(), kuv::WorkGateClosed()});
  }
  if (message == kuv::KUV_MSG_SET_SIZE) {
    // Queued while the handler still runs and the gate is closed: the job may start only after the
    // handler is through, so it should store 1.
    KuvAttachWorkProcess(
        [](void*) {
          g_jobSawHandlerDone = g_handlerDone.load();
        },
        nullptr);
    host::SleepMs(3);  // room for a job that must not start yet
    g_handlerDone = true;
  }
  return 0;
}

TEST_F(RunTest, RequestsAreForwardedToTheWindowInsideTheHandshake) {
  g_forwarded.clear();
  g_handlerDone = false;
  g_jobSawHandlerDone = -1;
  kuv::TheSubsystems().windowMessage = RecordWindowMessage;
  host::SetTestClock(777);
  g_script.onFrame = [](int frame) {
    if (frame == 1) {
      kuv::Core()->modeChangeEnabled.store(0);
      // Messages are drained between frames, so this one meets the 0 before frame 2 sets it back
      // to 1.
      kuv::PostToGameThread(kuv::KUV_MSG_REQ_MODE, 1, 0);  // ignored while disabled
    }
    if (frame == 2) {
      kuv::Core()->modeChangeEnabled.store(1);
      kuv::PostToGameThread(kuv::KUV_MSG_REQ_SIZE, 640, 360);
      kuv::PostToGameThread(kuv::KUV_MSG_REQ_ASPECT, 3, 0);
      // The two message names change places on the way: DEVICE_LOST posted to the game thread
      // reaches the window as REQ_MODE, and REQ_MODE as DEVICE_LOST with the mode in wParam.
      kuv::PostToGameThread(kuv::KUV_MSG_DEVICE_LOST, 0, 0);
      kuv::PostToGameThread(kuv::KUV_MSG_REQ_MODE, 1, 0);
    }
    // The end waits for the job's answer, which it can give only once the gate is open again.
    if (frame >= 3 && g_jobSawHandlerDone != -1) KuvEnd();
  };
  EXPECT_EQ(RunGame(Params()), 0);
  std::vector<Forwarded> f = g_forwarded;
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].message, kuv::KUV_MSG_SET_SIZE);
  EXPECT_EQ(f[0].wParam, 640u);
  EXPECT_EQ(f[0].lParam, 360);
  EXPECT_EQ(f[1].message, kuv::KUV_MSG_SET_ASPECT);
  EXPECT_EQ(f[1].wParam, 3u);
  EXPECT_EQ(f[2].message, kuv::KUV_MSG_REQ_MODE);  // device restore
  EXPECT_EQ(f[3].message, kuv::KUV_MSG_DEVICE_LOST);  // the switch
  EXPECT_EQ(f[3].wParam, 1u);
  for (const Forwarded& x : f) {
    EXPECT_TRUE(x.onUi);
    EXPECT_TRUE(x.gateClosed);
  }
  EXPECT_EQ(g_jobSawHandlerDone, 1);
  EXPECT_EQ(KuvGetChangeWindowModeTime(), 777u);
}

TEST_F(RunTest, FullScreenStartIsCarriedOutOnceTheThreadsRun) {
  g_forwarded.clear();
  // The recorder takes the place of the real handler, so nothing carries out the switch and the
  // window mode is still 0 at the end.
  kuv::TheSubsystems().windowMessage = RecordWindowMessage;
  g_script.onFrame = [](int frame) {
    bool seen;
    {
      std::lock_guard<std::mutex> l(g_fwMutex);
      seen = !g_forwarded.empty();
    }
    if (seen || frame == 100000) KuvEnd();
  };
  StartupParams p = Params();
  p.width = 1920;  // as wide as the desktop: full screen
  EXPECT_EQ(RunGame(p), 0);
  ASSERT_EQ(g_forwarded.size(), 1u);
  EXPECT_EQ(g_forwarded[0].message, kuv::KUV_MSG_DEVICE_LOST);
  EXPECT_EQ(g_forwarded[0].wParam, 1u);
  EXPECT_EQ(KuvCheckWindowMode(), 0);  // until the switch itself sets it
}

TEST_F(RunTest, ThreadCreationFailuresShowTheirMessage) {
  struct Case {
    FailPoint point;
    const char* text;
  };
  const Case cases[] = {{FailPoint::WorkThread, "スレッドの作成に失敗しました。[0x0A]"},
                        {FailPoint::GameThread, "スレッドの作成に失敗しました。[0x0B]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FailPoint point = c.point;
    kuv::test::SetFailPoint([point](FailPoint p) { return p == point; });
    size_t before = Boxes().size();
    EXPECT_EQ(RunGame(Params()), -1);
    std::vector<CapturedBox> boxes = Boxes();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, "実行エラー");
    EXPECT_EQ(boxes.back().style, host::kMbOk | host::kMbTopmost);
    EXPECT_EQ(g_frames, 0);
    // KuvInit had succeeded, so the core still has to be ended although the run failed.
    EXPECT_EQ(KuvUninit(), 1);
    kuv::test::SetFailPoint(nullptr);
  }
}

TEST_F(RunTest, AThreadThatDoesNotStopIsGivenUpWithoutHoldingTheEnd) {
  // Static because the stuck job still uses them after the run and KuvUninit are over.
  static std::atomic<bool> release{false};
  static std::atomic<bool> jobStarted{false};
  static std::atomic<bool> jobLeft{false};
  release = false;
  jobStarted = false;
  jobLeft = false;
  kuv::test::SetStopWaits(3, 1);
  g_script.onFrame = [](int frame) {
    if (frame == 1) {
      KuvAttachWorkProcess(
          [](void*) {
            jobStarted = true;
            while (!release) host::SleepMs(1);
            jobLeft = true;
          },
          nullptr);
    }
    // Ending before the job has begun could leave the work thread free to stop normally, and the
    // test would prove nothing.
    if (jobStarted) KuvEnd();  // the work thread is stuck in its job now
  };
  EXPECT_EQ(RunGame(Params()), 0);
  EXPECT_EQ(IsSystemEnd(), 1);
  EXPECT_EQ(KuvUninit(), 1);  // the core stays in place for the thread left running
  EXPECT_EQ(KuvUninit(), 0);
  // Only now may the thread leave its job; the wait of up to 2000 turns of 1 ms keeps the test
  // from ending while the job still runs.
  release = true;
  for (int i = 0; i < 2000 && !jobLeft; ++i) host::SleepMs(1);
  EXPECT_TRUE(jobLeft);
}

}  // namespace
