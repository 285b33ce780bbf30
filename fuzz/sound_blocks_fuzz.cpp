// Reads arbitrary bytes as the BGM block (184 bytes) and the SE block (the
// rest), as a restore does (kept one-letter names load), then saves both again
// and releases everything: the reads stay inside the bytes, names read from
// the file stay inside their fields, and no platform channel is left held.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/engine_support.h"
#include "program/main/modules.h"
#include "program/message/sound/bgm.h"
#include "program/message/sound/se.h"
#include "program/message/sound/sound_update.h"
#include "tests/support/fake_kuv.h"

namespace {

int DropTrace(int, const char*, const char*, ...) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeKuv kuv;
  kuv.ServeLists();
  kuv.ServeClock();
  kuv.ServeSound();
  kuv.table.KuvDebugPrintf = DropTrace;
  GameState* gs = fuzz::FreshState();
  GameContext* ctx = &gs->ctx;
  kuv.ServeTaskData(gs);
  AdvModulesInstall();
  for (char c = 'A'; c <= 'Z'; ++c)
    for (const char* ext : {".ogg", ".wav"}) kuv.AddSound(std::string(1, c) + ext);

  const size_t bgm = size < kBgmBlockBytes ? size : kBgmBlockBytes;
  host::ByteCursor b = host::ByteCursor::Reader(data, bgm);
  AdvBgmLoad(ctx, b);
  host::ByteCursor s = host::ByteCursor::Reader(data + bgm, size - bgm);
  AdvSeLoad(ctx, s);
  if (b.position() > bgm || s.position() > size - bgm) __builtin_trap();
  for (const BgmChannel& r : ctx->sound.bgmChannels)
    if (std::memchr(r.fileName, 0, sizeof r.fileName) == nullptr) __builtin_trap();
  for (const SeChannel& r : ctx->sound.seChannels)
    if (std::memchr(r.fileName, 0, sizeof r.fileName) == nullptr || uint32_t(r.kind) > 2) __builtin_trap();
  for (const SeInfoEntry& e : ctx->sound.seInfo)
    if (std::memchr(e.prefix, 0, sizeof e.prefix) == nullptr) __builtin_trap();

  kuv.now += 100000;
  AdvSoundUpdate(ctx);
  std::string out;
  host::ByteCursor w = host::ByteCursor::Appender(&out);
  AdvBgmSave(ctx, w);
  AdvSePendingPanSave(ctx, w);
  AdvSeInfoSave(ctx, w);
  AdvSeExtraSave(ctx, w);
  AdvSeChannelsSave(ctx, w);
  if (out.size() != kBgmBlockBytes + kSeBlockBytes) __builtin_trap();

  AdvSeReleaseAll(ctx);
  AdvBgmRelease(ctx);
  for (auto& [kind, bank] : kuv.soundBanks)
    for (const FakeKuv::SoundChannel& c : bank)
      if (c.loaded || c.reserved) __builtin_trap();
  return 0;
}
