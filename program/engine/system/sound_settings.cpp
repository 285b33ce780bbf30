#include "program/engine/system/sound_settings.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

void NoPrimary(int) {}
void NoVolume(int, int) {}

SoundVolumeHooks g_hooks{NoPrimary, NoVolume};

// Platform sound types of the three SE kinds.
constexpr int kSeKindType[3] = {5, 4, 6};

// A volume times its factor. The words come from a file, so the product is
// formed wide and held to the int range instead of overflowing.
int Product(int32_t a, int32_t b) {
  int64_t v = int64_t(a) * int64_t(b);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

}  // namespace

SoundSettingsBlock AdvSoundSettingsGet(const GameContext* ctx) {
  SoundSettingsBlock block;
  std::memcpy(&block, ctx->sound.bytes + kSoundSettingsOffset, sizeof block);
  return block;
}

void AdvSoundSettingsPut(GameContext* ctx, const SoundSettingsBlock& block) {
  std::memcpy(ctx->sound.bytes + kSoundSettingsOffset, &block, sizeof block);
}

namespace {
void VoiceCharLayout(host::ByteCursor& c, VoiceCharEntry& e) {
  host::Field(c, e.used);
  host::Field(c, e.enabled);
  host::Field(c, e.volume);
  host::Field(c, e.prefix);
}
}  // namespace

void AdvSoundSettingsLayout(host::ByteCursor& c, SoundSettingsBlock& b) {
  for (int32_t* w : {&b.masterVolume, &b.bgmVolume, &b.bgvVolume, &b.voiceVolume}) host::Field(c, *w);
  host::Field(c, b.seVolume);
  host::Field(c, b.systemVoiceVolume);
  for (int32_t* w : {&b.masterOn, &b.bgmOn, &b.bgvOn, &b.voiceOn}) host::Field(c, *w);
  host::Field(c, b.seOn);
  for (int32_t* w : {&b.systemVoiceOn, &b.bgmAutoVolumeOn, &b.bgmAutoVolume, &b.bgmAutoVolumeFactor, &b.voiceCut,
                     &b.charVolumeOn})
    host::Field(c, *w);
  host::Field(c, b.chars, VoiceCharLayout);
  host::Field(c, b.defaultChar, VoiceCharLayout);
  host::Field(c, b.autoPanOn);
  host::Field(c, b.panAmplitude);
}

SoundVolumeHooks& AdvSoundVolumeHooks() { return g_hooks; }

void AdvSoundVolumeHooksReset() { g_hooks = SoundVolumeHooks{NoPrimary, NoVolume}; }

void AdvSoundSettingsDefault(GameContext* ctx) {
  SoundSettingsBlock b = AdvSoundSettingsGet(ctx);
  b.masterVolume = b.bgmVolume = b.voiceVolume = b.systemVoiceVolume = b.bgmAutoVolume = 5000;
  for (int32_t& v : b.seVolume) v = 5000;
  b.masterOn = b.bgmOn = b.bgvOn = b.voiceOn = b.systemVoiceOn = 1;
  for (int32_t& on : b.seOn) on = 1;
  AdvSoundSettingsPut(ctx, b);
  g_hooks.setPrimaryVolume(5000);
  for (int type : {1, 3, 5, 4, 6, 7}) {
    int volume = type == 1 ? b.voiceVolume : type == 3 ? b.bgmVolume : type == 7 ? b.systemVoiceVolume
               : b.seVolume[type == 5 ? 0 : type == 4 ? 1 : 2];
    g_hooks.setVolume(volume, type);
  }
}

void AdvSoundSettingsApply(const GameContext* ctx) {
  SoundSettingsBlock b = AdvSoundSettingsGet(ctx);
  g_hooks.setPrimaryVolume(Product(b.masterOn, b.masterVolume));
  g_hooks.setVolume(Product(b.bgmOn, b.bgmVolume), 3);
  g_hooks.setVolume(Product(b.voiceVolume, b.voiceOn), 1);
  g_hooks.setVolume(Product(b.seOn[1], b.seVolume[1]), kSeKindType[1]);
  g_hooks.setVolume(Product(b.seOn[2], b.seVolume[2]), kSeKindType[2]);
  g_hooks.setVolume(Product(b.seOn[0], b.seVolume[0]), kSeKindType[0]);
  g_hooks.setVolume(Product(b.systemVoiceOn, b.systemVoiceVolume), 7);
}
