/*
 * Feeds the mixer from SDL's audio callback or from a thread that turns elapsed milliseconds into
 * frames. Both paths end in Pull, which refreshes the focus state before it mixes. Start ends any
 * earlier run and stores the mixer and the focus function before a device or thread exists,
 * because pulling may begin at once on another thread. Stop ends the puller first and clears the
 * mixer last.
 */
#include "kuv/sound/mixer/output.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "host/clock.h"

namespace kuv::sound {

namespace {

constexpr uint32_t kSilentPeriodMs = 10;

}  // namespace

void Output::Pull(int16_t* out, uint32_t frames) {
  if (focus_) mixer_->SetFocus(focus_());
  mixer_->Mix(out, frames);
}

void Output::Callback(void* self, uint8_t* stream, int bytes) {
  auto* o = static_cast<Output*>(self);
  // Two 16-bit samples make a frame of 4 bytes, so 4096 bytes are 1024 frames.
  o->Pull(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
}

bool Output::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kOutputRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = Callback;
  want.userdata = this;
  // No changes allowed: SDL converts to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device_) return false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool Output::OpenOn(const char* driver) {
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  const bool up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // The hint steers this one start only; left set, it would bind later starts to the same driver.
  if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!up) return false;
  sdlAudio_ = true;
  if (OpenDevice()) return true;
  // SDL counts subsystem starts, so without this a second OpenOn would keep the driver already
  // running.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  sdlAudio_ = false;
  return false;
}

bool Output::Start(Mixer* mixer, OutputMode mode, bool (*focus)()) {
  Stop();
  if (!mixer) return false;
  mixer_ = mixer;
  focus_ = focus;
  stop_.store(false);
  if (mode == OutputMode::kManual) {
    kind_ = OutputKind::kManual;
    return true;
  }
  if (mode == OutputMode::kAuto) {
    if (OpenOn(nullptr)) {
      kind_ = OutputKind::kDevice;
      return true;
    }
    // No usable card: the dummy driver consumes the mix in real time.
    if (OpenOn("dummy")) {
      kind_ = OutputKind::kDummy;
      return true;
    }
  }
  try {
    const uint32_t start = host::NowMs();  // time runs from here, not from the thread's first step
    silent_ = std::thread([this, start] { SilentLoop(start); });
  } catch (...) {
    mixer_ = nullptr;
    return false;
  }
  kind_ = OutputKind::kSilent;
  return true;
}

void Output::SilentLoop(uint32_t last) {
  std::vector<int16_t> scratch(static_cast<size_t>(kOutputRate / 10) * 2);
  uint64_t dueMs = 0, mixed = 0;
  while (!stop_.load()) {
    host::SleepMs(kSilentPeriodMs);
    const uint32_t now = host::NowMs();
    dueMs += now - last;
    last = now;
    // Frames owed for the time that passed, kept exact over many periods.
    const uint64_t due = dueMs * kOutputRate / 1000;
    // At 44,100 Hz, 15 ms owe 661 frames and 30 ms owe 1323, so the half frame dropped at first is
    // made up. A long sleep is caught up in pieces of at most 4410 frames.
    while (mixed < due && !stop_.load()) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due - mixed, scratch.size() / 2));
      Pull(scratch.data(), n);
      mixed += n;
    }
  }
}

void Output::Stop() {
  stop_.store(true);
  if (device_) {
    SDL_CloseAudioDevice(device_);  // returns once the callback is done
    device_ = 0;
  }
  if (sdlAudio_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudio_ = false;
  }
  if (silent_.joinable()) silent_.join();
  kind_ = OutputKind::kNone;
  mixer_ = nullptr;
}

}  // namespace kuv::sound
