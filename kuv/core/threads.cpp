// The work and game threads, the frame, the jobs and the end.
//
// Threads are stopped cooperatively: the stop message, then waits of 10 ms
// (pumping the window meanwhile); a thread that does not end within 100 of
// them is given up on and left running unowned. A send from a platform
// thread to the window gives up once the end asks that thread to stop, so
// KuvEnd called inside a task returns and the game thread leaves by itself.
#include "kuv/core/threads.h"

#include <SDL.h>

#include <cstdlib>

#include "host/clock.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/core/end_signals.h"
#include "host/error.h"
#include "kuv/core/input/input_state.h"
#include "kuv/core/messages.h"
#include "host/msgbox.h"
#include "host/sjis.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/system_core.h"
#include "kuv/core/task.h"
#include "kuv/core/test_seams.h"
#include "kuv/core/window/window.h"

namespace kuv {

namespace {

std::atomic<bool> g_endBegun{false};

// Key bits of the debug tool shortcuts.
constexpr uint32_t kKeyCtrl = 1u << 3;
constexpr uint32_t kKeyShift = 1u << 4;
constexpr uint32_t kKeyF11 = 1u << 21;

struct PacingState {
  bool firstFrame = true;
  uint32_t lastSleepEnd = 0;
  bool zeroReported = false;
};

void Pace(SystemCore& core, PacingState& s) {
  if (s.firstFrame) {
    s.lastSleepEnd = host::NowMs();
    s.firstFrame = false;
  }
  int32_t fps = core.fps.load();
  if (fps == 0) {
    // Shown once each time the rate becomes 0, not in every frame.
    if (!s.zeroReported) host::ShowMessageBox("KuvFrameSkip zero div", "", host::kMbOk);
    s.zeroReported = true;
  } else {
    s.zeroReported = false;
  }
  PacingSleep(PacingSleepMs(host::NowMs(), s.lastSleepEnd, fps, core.live.pacing));
  s.lastSleepEnd = host::NowMs();
}

struct FpsMeter {
  uint32_t frames = 0;
  uint32_t framesAtLast = 0;
  uint32_t lastTime = 0;
  int measured = 0;
};

void MeasureFps(SystemCore& core, FpsMeter& m) {
  ++m.frames;
  uint32_t now = host::NowMs();
  if (now - m.lastTime >= 1000) {
    m.measured = static_cast<int>(m.frames - m.framesAtLast);
    m.framesAtLast = m.frames;
    m.lastTime = now;
  }
  core.measuredFps.store(m.measured);
}

host::RecursiveLock* EnterRenderLock() {
  host::RecursiveLock* lock = TheSubsystems().activeRenderLock();
  if (lock) {
    lock->Enter();
  } else {
    host::SetLastError(host::kErrorInvalidHandle);
  }
  return lock;
}

// Carries out a request on the UI thread while the game thread holds the
// render lock and the work thread waits at its gate.
void Handshake(SystemCore& core, uint32_t forward, uintptr_t wParam, intptr_t lParam, bool stampModeChange) {
  host::RecursiveLock* lock = EnterRenderLock();
  core.threads.workStart.Wait();
  core.threads.workGate.Close();
  if (stampModeChange) g_modeChangeTime.store(host::NowMs());
  SendToWindow(forward, wParam, lParam);
  core.threads.workGate.Open();
  if (lock) {
    TheSubsystems().clearRenderLockMark();
    lock->Leave();
  }
}

// Drains the game thread's messages after the frame; false once it was told to stop.
bool DrainGameMessages(SystemCore& core, host::RecursiveLock** heldAtStop) {
  bool loop = true;
  host::Message m;
  while (core.threads.gameQueue.Get(m, 0)) {
    switch (m.message) {
      case KUV_MSG_STOP:
        // The work thread has been stopped before; the gate stays closed so
        // that one that was given up on starts no further job.
        if (!*heldAtStop) *heldAtStop = EnterRenderLock();
        core.threads.workStart.Wait();
        core.threads.workGate.Close();
        loop = false;
        break;
      case KUV_MSG_REQ_MODE:
        if (core.modeChangeEnabled.load()) Handshake(core, KUV_MSG_DEVICE_LOST, m.wParam, 0, true);
        break;
      case KUV_MSG_DEVICE_LOST:
        Handshake(core, KUV_MSG_REQ_MODE, 0, 0, false);
        break;
      case KUV_MSG_REQ_SIZE:
        Handshake(core, KUV_MSG_SET_SIZE, m.wParam, m.lParam, false);
        break;
      case KUV_MSG_REQ_ASPECT:
        Handshake(core, KUV_MSG_SET_ASPECT, m.wParam, m.lParam, false);
        break;
      case KUV_MSG_END:
        if (m.wParam == 8) core.input.event.fetch_or(8);
        break;
      case KUV_MSG_CALL:
        InputMergeEvent(core, m.wParam, m.lParam);
        break;
      default:
        break;
    }
    host::MessageQueue::Reply(m, 0);
  }
  return loop;
}

void WorkThreadProc(SystemCore& core) {
  ThreadBlock& th = core.threads;
  SetThreadStopFlag(&th.workStop);
  uint32_t id = host::CurrentThreadId();
  th.workId.store(id);
  g_workThreadId.store(id);
  th.workStart.Set();
  host::Message m;
  while (th.workQueue.Get(m)) {
    if (m.message == KUV_MSG_STOP) {
      host::MessageQueue::Reply(m, 0);
      break;
    }
    if (m.message == KUV_MSG_CALL && m.wParam) {
      th.workGate.Pass();
      reinterpret_cast<ProcessFunc>(m.wParam)(reinterpret_cast<void*>(m.lParam));
    }
    host::MessageQueue::Reply(m, 0);
  }
  th.workQueue.Close();
  SetThreadStopFlag(nullptr);
}

}  // namespace

uint32_t SteppedFrameMs() {
  static const uint32_t step = [] {
    const char* text = std::getenv("KUV_TEST_FRAME_MS");
    if (!text || !*text) return 0u;
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    return *end == 0 && v <= 60000 ? uint32_t(v) : 0u;
  }();
  return step;
}

namespace {

void GameFrameLoop(SystemCore& core) {
  Subsystems& sub = TheSubsystems();
  // With a stepped clock the frame stamp moves on by exactly that many ms a
  // frame; the platform's own waits keep the real clock.
  const uint32_t step = SteppedFrameMs();
  uint32_t stamp = host::NowMs();
  PacingState pacing;
  FpsMeter meter;
  meter.lastTime = host::NowMs();
  host::RecursiveLock* heldAtStop = nullptr;
  bool loop = true;
  while (loop && !core.walkAborted.load()) {
    core.frameTime.store(step ? stamp : host::NowMs());
    stamp += step;
    sub.inputUpdate();
    if (core.live.debug && !sub.transitionRunning()) {
      uint32_t held = core.input.held.load(), pushed = core.input.pushed.load();
      if ((held & kKeyCtrl) && (pushed & kKeyF11)) {
        PostToWindow(KUV_MSG_REQ_SIZE, 2, 0);  // camera tool
      } else if ((held & kKeyShift) && (pushed & kKeyF11)) {
        PostToWindow(KUV_MSG_REQ_SIZE, 1, 0);  // sprite status tool
      }
    }
    if (core.movie.load()) sub.videoUpdate();
    if (IsActive() || (core.live.flags & 1)) {
      host::RecursiveLock* lock = EnterRenderLock();
      TaskFrameWalk();
      if (lock) lock->Leave();
      if (core.walkAborted.load()) break;  // KuvEnd ran inside a task
    }
    Pace(core, pacing);
    if (core.live.debug) MeasureFps(core, meter);
    if (!core.movie.load()) sub.renderFrame();
    core.input.wheel.store(0);
    core.input.event.store(0);
    loop = DrainGameMessages(core, &heldAtStop);
  }
  // After a KuvEnd inside a task the thread leaves as a terminated one
  // would: no end callback.
  if (!core.walkAborted.load() && core.live.endCallback) core.live.endCallback(FirstTaskData());
  // Nothing waits for the render lock after this; it is not kept owned by a
  // thread that is gone.
  if (heldAtStop) {
    while (heldAtStop->Leave()) {
    }
  }
}

void GameThreadProc(SystemCore& core) {
  ThreadBlock& th = core.threads;
  SetThreadStopFlag(&th.gameStop);
  th.gameId.store(host::CurrentThreadId());
  th.gameStart.Set();
  int go = core.live.startCallback ? core.live.startCallback() : 0;
  if (go == 0) {
    // No frame runs; the send returns once the end has asked this thread to stop.
    if (!g_systemEnd.load()) SendToWindow(KUV_MSG_END);
  } else {
    GameFrameLoop(core);
  }
  th.gameQueue.Close();
  SetThreadStopFlag(nullptr);
}

// Posts the stop and waits; gives up after the set number of waits.
void StopOne(host::Thread& thread, host::MessageQueue& queue, std::atomic<bool>& stop,
             std::atomic<bool>& exists, bool& abandoned, const char* what) {
  if (!exists.load()) return;
  stop.store(true);
  queue.Post(KUV_MSG_STOP);  // fails only when the thread has already left
  int timeouts = 0;
  while (!thread.Join(StopWaitMs())) {
    PumpOne(0);
    if (++timeouts >= StopWaitCount()) {
      // Linux cannot terminate a thread; leave it running unowned.
      thread.Detach();
      queue.Close();
      abandoned = true;
      DebuggerWrite(std::string(what) + " thread did not stop; left running\n");
      break;
    }
  }
  exists.store(false);
}

void ShowThreadError(const char* text) {
  host::ShowMessageBox(text, SJ("実行エラー"), host::kMbOk | host::kMbTopmost);
}

}  // namespace

void WorkGate::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++closed_;
}

void WorkGate::Open() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ > 0) --closed_;
  }
  cv_.notify_all();
}

bool WorkGate::IsClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_ > 0;
}

void WorkGate::Pass() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [&] { return closed_ == 0; });
}

uint32_t PacingSleepMs(uint32_t now, uint32_t lastSleepEnd, int32_t fps, int32_t pacingMode) {
  if (fps == 0) fps = -1;
  uint32_t period = 1000u / static_cast<uint32_t>(fps);  // -1 gives 0
  uint32_t elapsed = now - lastSleepEnd;
  if (elapsed <= period && pacingMode == 2 && fps != -1) return period - elapsed;
  return 1;
}

bool PostToGameThread(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  SystemCore* core = Core();
  if (!core || !core->threads.gameExists.load()) return false;
  return core->threads.gameQueue.Post(message, wParam, lParam);
}

bool WorkGateClosed() {
  SystemCore* core = Core();
  return core && core->threads.workGate.IsClosed();
}

void ResetThreadState() { g_endBegun.store(false); }

void StopThreads() {
  SystemCore* core = Core();
  g_systemEnd.store(1);
  if (!core) return;
  ThreadBlock& th = core->threads;
  StopOne(th.work, th.workQueue, th.workStop, th.workExists, th.abandoned, "work");
  StopOne(th.game, th.gameQueue, th.gameStop, th.gameExists, th.abandoned, "game");
}

void EndSequence() {
  if (g_endBegun.exchange(true)) return;
  SystemCore* core = Core();
  Subsystems& sub = TheSubsystems();
  sub.debugWindowsClose();  // in debug mode it also keeps the window positions
  sub.cursorRelease();
  // Full screen with the DIB device goes back to a window first; the game
  // thread carries it out while the stop below pumps the window.
  if (core && core->fullScreen.load() && !(core->live.flags & 8)) PostToGameThread(KUV_MSG_REQ_MODE, 0, 0);
  StopThreads();
  SDL_StartTextInput();  // the input method, off while the game ran
  DestroyMainWindow();
}

}  // namespace kuv

using kuv::Core;
using kuv::SystemCore;

extern "C" int KuvRun(void) {
  SystemCore* core = Core();
  if (!core || !kuv::CurrentWindow()) {
    host::SetLastError(host::kErrorInvalidHandle);
    return -1;
  }
  kuv::ThreadBlock& th = core->threads;
  int exitCode = 0;
  // From here a signal asks for the normal end; the loop below carries it out.
  kuv::EndSignalsInstall();

  // Marked before the start: the thread may post and be posted to at once.
  th.workExists.store(true);
  bool workStarted = !kuv::FailureInjected(kuv::test::FailPoint::WorkThread) &&
                     th.work.Start([core] { kuv::WorkThreadProc(*core); });
  if (!workStarted) {
    th.workExists.store(false);
    kuv::ShowThreadError(SJ("スレッドの作成に失敗しました。[0x0A]").c_str());
    return -1;
  }
  th.work.SetPriority(-1);  // below normal
  while (!th.workStart.IsSet())
    if (kuv::PumpOne(1, &exitCode) == kuv::PumpResult::Quit) return exitCode;

  th.gameExists.store(true);
  bool gameStarted = !kuv::FailureInjected(kuv::test::FailPoint::GameThread) &&
                     th.game.Start([core] { kuv::GameThreadProc(*core); });
  if (!gameStarted) {
    th.gameExists.store(false);
    kuv::ShowThreadError(SJ("スレッドの作成に失敗しました。[0x0B]").c_str());
    // The work thread is not left running behind a failed start.
    kuv::StopOne(th.work, th.workQueue, th.workStop, th.workExists, th.abandoned, "work");
    return -1;
  }
  while (!th.gameStart.IsSet())
    if (kuv::PumpOne(1, &exitCode) == kuv::PumpResult::Quit) return exitCode;

  core->running.store(1);
  kuv::SendToWindow(kuv::kWmGetMinMaxInfo);  // the frame drag's limits hold from now on
  if (core->fullScreen.load()) {
    core->fullScreen.store(0);
    kuv::PostToGameThread(kuv::KUV_MSG_REQ_MODE, 1, 0);
  }
  while (core->running.load()) {
    if (kuv::PumpOne(1, &exitCode) == kuv::PumpResult::Quit) return exitCode;
    if (kuv::EndSignalled()) KuvEnd();
  }
  return exitCode;
}

extern "C" void KuvEnd(void) {
  if (kuv::g_systemEnd.load() || !kuv::CurrentWindow()) return;
  kuv::SendToWindow(kuv::KUV_MSG_END);
  // On the game thread the send returns once the end asks this thread to
  // stop; no further task runs and the thread leaves after this walk.
  SystemCore* core = Core();
  if (core && core->threads.gameId.load() == host::CurrentThreadId()) core->walkAborted.store(true);
}

extern "C" int KuvAttachWorkProcess(ProcessFunc fn, void* arg) {
  SystemCore* core = Core();
  if (!core || !core->threads.workExists.load()) return 0;
  // The queue refuses a post only once the work thread has left; waiting
  // for it would never end.
  return core->threads.workQueue.Post(kuv::KUV_MSG_CALL, reinterpret_cast<uintptr_t>(fn),
                                      reinterpret_cast<intptr_t>(arg))
             ? 1
             : 0;
}

extern "C" int KuvAttachProcess(ProcessFunc fn, void* arg) {
  kuv::SendToWindow(kuv::KUV_MSG_CALL, reinterpret_cast<uintptr_t>(fn), reinterpret_cast<intptr_t>(arg));
  return 0;
}

extern "C" int KuvIsWorkThreadId(void) {
  uint32_t id = kuv::g_workThreadId.load();
  return id != 0 && id == host::CurrentThreadId();
}

extern "C" uint32_t KuvUpdateTime(void) {
  if (kuv::SteppedFrameMs()) return KuvtimeGetTime();
  uint32_t now = host::NowMs();
  if (SystemCore* core = Core()) core->frameTime.store(now);
  return now;
}

extern "C" uint32_t KuvtimeGetTime(void) {
  SystemCore* core = Core();
  return core ? core->frameTime.load() : 0;
}

extern "C" void KuvFrameRateSet(int fps) {
  if (SystemCore* core = Core()) core->fps.store(fps);
}
