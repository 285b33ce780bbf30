// Reads arbitrary bytes as the auto-pan block (640 bytes), the background-
// voice block (the next 736) as a restore does, and the rest as the voice set
// file of a voice that is then played and its frame step run; then releases
// everything: reads stay inside the bytes, names read from the bytes stay
// inside their fields, voices land on slots 0-7 only, and no platform channel
// is left held.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/engine_support.h"
#include "program/main/modules.h"
#include "program/message/sound/sound_update.h"
#include "program/message/voice/bgv.h"
#include "program/message/voice/voice_char.h"
#include "program/message/voice/voice_slots.h"
#include "tests/support/fake_kuv.h"

namespace {

int DropTrace(int, const char*, const char*, ...) { return 1; }

const uint8_t* g_mix = nullptr;
size_t g_mixSize = 0;

// Every file opens as the voice set bytes, from an anonymous file.
KuvFile MixOpen(const char*, FileWindow* out) {
  const int fd = memfd_create("mix", 0);
  if (fd < 0) return KUV_INVALID_FILE;
  if (g_mixSize && write(fd, g_mix, g_mixSize) != ssize_t(g_mixSize)) {
    close(fd);
    return KUV_INVALID_FILE;
  }
  lseek(fd, 0, SEEK_SET);
  if (out) *out = FileWindow{0, uint32_t(g_mixSize), uint32_t(g_mixSize)};
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeKuv kuv;
  kuv.ServeLists();
  kuv.ServeClock();
  kuv.ServeSound();
  kuv.table.KuvDebugPrintf = DropTrace;
  kuv.table.KuvFileCreate = MixOpen;
  GameState* gs = fuzz::FreshState();
  GameContext* ctx = &gs->ctx;
  kuv.ServeTaskData(gs);
  AdvModulesInstall();
  gs->voiceCheck = 1;
  ctx->sound.autoPanOn = 1;
  ctx->sound.charVolumeOn = 1;
  for (char c = 'A'; c <= 'Z'; ++c)
    for (const char* ext : {".ogg", ".wav"}) kuv.AddSound(std::string(1, c) + ext, 100);

  const size_t pan = size < kAutoPanBlockBytes ? size : kAutoPanBlockBytes;
  host::ByteCursor p = host::ByteCursor::Reader(data, pan);
  AdvAutoPanLoad(ctx, p);
  const size_t bgv = size - pan < kBgvBlockBytes ? size - pan : kBgvBlockBytes;
  host::ByteCursor b = host::ByteCursor::Reader(data + pan, bgv);
  AdvBgvLoad(ctx, b);
  if (p.position() > pan || b.position() > bgv) __builtin_trap();
  for (const AutoPanEntry& e : ctx->sound.autoPanTable)
    if (std::memchr(e.prefix, 0, sizeof e.prefix) == nullptr) __builtin_trap();
  for (const BgvChannel& r : ctx->sound.bgvChannels)
    if (std::memchr(r.key, 0, sizeof r.key) == nullptr) __builtin_trap();

  g_mix = data + pan + bgv;
  g_mixSize = size - pan - bgv;
  const int played = AdvVoicePlay(ctx, 0, "MIX", 0x002, 0, false);
  if (played != 2) __builtin_trap();  // the set file always opens here
  for (const VoiceSlot& v : ctx->sound.voiceSlots)
    if (std::memchr(v.name, 0, sizeof v.name) == nullptr) __builtin_trap();
  if (ctx->sound.voiceSlots[8].handle || (ctx->sound.voiceWaitMask & ~0xFFu)) __builtin_trap();
  kuv.now += 1000;
  AdvSoundUpdate(ctx);

  AdvVoiceRelease(ctx);
  for (auto& [kind, bank] : kuv.soundBanks)
    for (const FakeKuv::SoundChannel& c : bank)
      if (c.loaded || c.reserved) __builtin_trap();
  return 0;
}
