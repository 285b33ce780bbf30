#include "kuv/sound/system/sound_system.h"

#include <atomic>
#include <memory>

#include "kuv/core/system_core.h"

namespace kuv::sound {

namespace {

std::atomic<OutputMode> g_mode{OutputMode::kAuto};
std::unique_ptr<Mixer> g_mixer;
std::unique_ptr<Output> g_output;

bool WindowActive() {
  SystemCore* core = Core();
  return !core || core->active.load() != 0;
}

}  // namespace

void SetOutputMode(OutputMode mode) { g_mode.store(mode); }
Mixer* TheMixer() { return g_mixer.get(); }
Output* TheOutput() { return g_output.get(); }

int SoundStartUp() {
  SoundShutDown();
  g_mixer = std::make_unique<Mixer>();
  g_output = std::make_unique<Output>();
  if (!g_output->Start(g_mixer.get(), g_mode.load(), WindowActive)) {
    g_output.reset();
    g_mixer.reset();
    return 0;
  }
  return 1;
}

void SoundShutDown() {
  if (g_output) g_output->Stop();
  g_output.reset();
  g_mixer.reset();
}

}  // namespace kuv::sound

namespace kuv {

void InstallSoundSubsystems(Subsystems& s) {
  s.soundInit = sound::SoundStartUp;
  s.soundUninit = sound::SoundShutDown;
}

}  // namespace kuv
