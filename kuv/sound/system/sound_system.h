// The sound family's place in the platform's start-up and tear-down: the
// sound state with its mixer, the mixer's output and the sound thread live
// from the sound start-up to the sound end.
#pragma once

#include "kuv/core/subsystems.h"
#include "kuv/sound/mixer/mixer.h"
#include "kuv/sound/mixer/output.h"

namespace kuv::sound {

// The output the next start-up uses (tests choose manual and pull the mix).
void SetOutputMode(OutputMode mode);
// Makes the next sound thread fail its start (tests of the start-up box).
void FailNextSoundThread(bool fail);
// The mixer and its output between start-up and end, else null.
Mixer* TheMixer();
Output* TheOutput();
// Returns once the sound thread has finished a step that began after this
// call (events pulled so far are handled); false when there is no thread.
bool SoundThreadSync();

// 1 on success; no sound card is not a failure.
int SoundStartUp();
void SoundShutDown();

}  // namespace kuv::sound

namespace kuv {
void InstallSoundSubsystems(Subsystems& s);
}  // namespace kuv
