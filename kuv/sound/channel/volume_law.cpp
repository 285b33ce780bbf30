#include "kuv/sound/channel/volume_law.h"

#include <cmath>
#include <cstdint>

namespace kuv::sound {

int EffectiveVolume(int master, int volume) {
  return static_cast<int>(static_cast<float>(master) * (static_cast<float>(volume) / 10000.0f));
}

int AttenuationOf(int effective, int primary) {
  int64_t a = static_cast<int64_t>(effective) * primary / 10000;
  // A primary volume is stored as given: keep the law inside its domain.
  if (a < 0) a = 0;
  if (a > 10000) a = 10000;
  if (a == 0) return -10000;
  return static_cast<int>(2000.0 * std::log10(static_cast<double>(a) / 10000.0));
}

}  // namespace kuv::sound
