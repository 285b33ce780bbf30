// The volume law: channel, master and primary volumes (0..10000) to an
// attenuation in hundredths of a decibel. One helper for the channels,
// movies and the debug window's sound rows.
#pragma once

namespace kuv::sound {

// e = (int)(master x volume / 10000).
int EffectiveVolume(int master, int volume);
// a = e x primary / 10000, clamped to 0..10000; -10000 for 0, else
// (int)(2000 x log10(a / 10000)).
int AttenuationOf(int effective, int primary);
inline int VolumeLaw(int master, int volume, int primary) {
  return AttenuationOf(EffectiveVolume(master, volume), primary);
}

}  // namespace kuv::sound
