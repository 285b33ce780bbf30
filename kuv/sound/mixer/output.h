// Where the mix goes: an SDL audio device of 44,100 Hz, signed 16-bit
// stereo with 1024-frame buffers whose callback pulls the mixer. When the
// default device does not open, SDL's "dummy" driver keeps real time; when
// that fails too a thread of our own pulls the mix on the host clock every
// 10 ms. A game never stops for want of a sound card. In manual mode there
// is no output and the caller pulls the mixer itself.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "kuv/sound/mixer/mixer.h"

namespace kuv::sound {

enum class OutputMode {
  kAuto,    // the default device, else the dummy driver, else the silent thread
  kSilent,  // the silent thread only
  kManual,  // nothing: the caller pulls
};

enum class OutputKind { kNone, kDevice, kDummy, kSilent, kManual };

constexpr uint32_t kDeviceFrames = 1024;

class Output {
 public:
  Output() = default;
  ~Output() { Stop(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Starts feeding from the mixer; false only when not even the silent
  // thread can start. focus, when given, is asked before each pull whether
  // the window is active.
  bool Start(Mixer* mixer, OutputMode mode, bool (*focus)() = nullptr);
  // Stops pulling; the mixer is no longer touched once this returns.
  void Stop();
  OutputKind Kind() const { return kind_; }

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);
  bool OpenDevice();
  // Starts the audio subsystem on the driver (null: SDL's choice) and opens
  // the device there; false leaves the subsystem stopped.
  bool OpenOn(const char* driver);
  void SilentLoop(uint32_t startMs);
  void Pull(int16_t* out, uint32_t frames);

  Mixer* mixer_ = nullptr;
  bool (*focus_)() = nullptr;
  OutputKind kind_ = OutputKind::kNone;
  uint32_t device_ = 0;
  bool sdlAudio_ = false;  // the audio subsystem was started here
  std::thread silent_;
  std::atomic<bool> stop_{false};
};

}  // namespace kuv::sound
