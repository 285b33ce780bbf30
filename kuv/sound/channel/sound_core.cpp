/*
 * Keeps the pointer to the sound core and the helpers that loading and playing share. Handles are
 * split into bank and index, types are mapped to banks, and a channel's volume is combined with
 * its type's master before it goes to the mixer as an attenuation.
 */
#include "kuv/sound/channel/sound_core.h"

#include <atomic>
#include <cstring>

#include "host/sjis.h"
#include "kuv/sound/channel/volume_law.h"

namespace kuv::sound {

namespace {
std::atomic<SoundCore*> g_sound{nullptr};
}

// Pairs with the release store below: a thread that sees the pointer also sees what was written to
// the core before it was set.
SoundCore* Sound() { return g_sound.load(std::memory_order_acquire); }
void SetSound(SoundCore* core) { g_sound.store(core, std::memory_order_release); }

bool SplitHandle(SoundHandle h, int* kind, int* index) {
  const int k = static_cast<int>(h >> 28);
  const uint32_t i = h & 0x0FFFFFFFu;
  // The bank is checked before it indexes kBankSizes. 0x20000001 is bank 2, index 1.
  if (h == 0 || k < 1 || k > kKinds || i >= static_cast<uint32_t>(kBankSizes[k])) return false;
  *kind = k;
  *index = static_cast<int>(i);
  return true;
}

SoundChannel* ChannelOf(SoundCore& s, SoundHandle h) {
  int kind, index;
  return SplitHandle(h, &kind, &index) ? &s.banks[kind][index] : nullptr;
}

int LoadKind(int type) {
  switch (type) {
    case 3:
      return 2;
    case 4:
    case 5:
    case 6:
      return type;
    case 2:
      return 7;
    default:
      return 3;
  }
}

// Differs from LoadKind for type 0, which gives bank 1 here and bank 3 there.
int CountKind(int type) {
  if (type == 1 || type == 7) return 3;
  return type >= 2 && type <= 6 ? LoadKind(type) : 1;
}

int MasterOf(const SoundCore& s, int type) { return type >= 0 && type < 8 ? s.master[type] : 10000; }

// Leaves the record's effectiveVolume alone; ApplyVolume is what stores it.
void ApplyEffective(SoundCore& s, SoundChannel& c, int effective) {
  s.mixer.SetVolume(c.buffer, AttenuationOf(effective, s.primary));
}

void ApplyVolume(SoundCore& s, SoundChannel& c) {
  c.effectiveVolume = EffectiveVolume(MasterOf(s, c.type), c.volume);
  ApplyEffective(s, c, c.effectiveVolume);
}

void CopyName(SoundChannel& c, const char* name) {
  std::memset(c.name, 0, sizeof c.name);
  if (!name) return;
  size_t n = 0;
  for (size_t i = 0; name[i];) {
    const size_t width = host::IsSjisLead(static_cast<uint8_t>(name[i])) && name[i + 1] ? 2 : 1;
    // A two-byte character that does not fit is left out whole, and the last byte stays 0 as the
    // terminator.
    if (i + width > sizeof c.name - 1) break;
    i += width;
    n = i;
  }
  std::memcpy(c.name, name, n);
}

}  // namespace kuv::sound
