/*
 * Builds and ends the sound state around the output, which pulls the mixer, and the sound thread,
 * which handles the mixer's events. Start-up runs the output first, then the thread, and waits for
 * the thread's verdict in ready before g_system is set. Shutdown joins the thread before the
 * output stops and the state is freed. SoundThreadSync lets a caller wait for a whole step of that
 * thread.
 */
#include "kuv/sound/system/sound_system.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "host/msgbox.h"
#include "host/sjis.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/core/system_core.h"
#include "kuv/sound/channel/sound_core.h"
#include "kuv/sound/system/sound_thread.h"

namespace kuv::sound {

namespace {

constexpr PcmFormat kStreamFormat{kOutputRate, 2, 16};

std::atomic<OutputMode> g_mode{OutputMode::kAuto};
std::atomic<bool> g_failThread{false};

struct SoundSystem {
  std::unique_ptr<SoundCore> core = std::make_unique<SoundCore>();
  Output output;
  std::thread thread;
  // Lives as long as the thread: its Set may still be running when the
  // waiter has seen it.
  host::Event started{true, false};
};
// Not destroyed at exit: an end that abandoned a stuck thread leaves the
// platform (and the sound thread) running until the process ends.
SoundSystem* g_system = nullptr;

bool WindowActive() {
  SystemCore* core = Core();
  return !core || core->active.load() != 0;
}

}  // namespace

void SetOutputMode(OutputMode mode) { g_mode.store(mode); }
void FailNextSoundThread(bool fail) { g_failThread.store(fail); }
Mixer* TheMixer() { return g_system ? &g_system->core->mixer : nullptr; }
Output* TheOutput() { return g_system ? &g_system->output : nullptr; }

bool SoundThreadSync() {
  SoundCore* s = Sound();
  if (!s || !s->threadRunning.load()) return false;
  // The thread reads the ticket before a step and publishes it as doneTicket after the step. If
  // the count was 4, this call waits for 5, and a step that had already read 4 does not satisfy
  // it.
  const uint64_t ticket = s->syncTicket.fetch_add(1) + 1;
  s->mixer.Wake();
  std::unique_lock<std::mutex> lock(s->stepMutex);
  return s->stepCv.wait_for(lock, std::chrono::seconds(5),
                            [&] { return s->doneTicket >= ticket || !s->threadRunning.load(); });
}

int SoundStartUp() {
  SoundShutDown();
  auto sys = std::make_unique<SoundSystem>();
  SoundCore& s = *sys->core;
  SystemCore* core = Core();
  s.globalFocus = core && (core->live.flags & 1u);
  if (!sys->output.Start(&s.mixer, g_mode.load(), WindowActive)) return 0;
  SetSound(&s);
  host::Event& started = sys->started;
  // The exchange clears the request, so it fails one start only.
  const bool fail = g_failThread.exchange(false);
  try {
    sys->thread = std::thread([&s, &started, fail] { SoundThreadProc(s, started, fail); });
  } catch (...) {
    // No thread will set the event now, and the wait below would never end.
    started.Set();
  }
  started.Wait();
  if (!s.ready.load()) {
    host::ShowMessageBox(SJ("サウンドの初期化に失敗。"), "Sound Initialize Error",
                         host::kMbOk | host::kMbTopmost | host::kMbIconWarning);
    // The thread holds references to s and started, so it must be gone before sys is destroyed on
    // return.
    if (sys->thread.joinable()) sys->thread.join();
    sys->output.Stop();
    SetSound(nullptr);
    return 0;
  }
  // The stream format must make a buffer.
  const VoiceId test = s.mixer.Create(kStreamFormat, kHalfBytes);
  if (!test) DebuggerWrite("Sound Test Error");
  s.mixer.Release(test);
  g_system = sys.release();
  return 1;
}

void SoundShutDown() {
  if (!g_system) return;
  SoundCore& s = *g_system->core;
  s.stopThread.store(true);
  // The flag is set before the wake, so the woken thread sees it at its loop test instead of
  // waiting again.
  s.mixer.Wake();
  if (g_system->thread.joinable()) g_system->thread.join();
  g_system->output.Stop();
  SetSound(nullptr);
  delete g_system;
  g_system = nullptr;
}

}  // namespace kuv::sound

namespace kuv {

void InstallSoundSubsystems(Subsystems& s) {
  s.soundInit = sound::SoundStartUp;
  s.soundUninit = sound::SoundShutDown;
}

}  // namespace kuv
