/*
 * Moves the sound settings between the live SoundState, a stored block and the platform's mixer.
 * Get and Put copy between state and block through one shared field list, and the layout function
 * passes the block's fields to a byte cursor in stored order. Put changes only the state, so the
 * mixer follows when AdvSoundSettingsApply is called. AdvSoundSettingsDefault sets both the state
 * and the mixer.
 */
#include "program/engine/system/sound_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "program/kuvapi/kuv_api.h"

namespace {

// Platform sound types of the three SE kinds.
constexpr int kSeKindType[3] = {5, 4, 6};

// The words both ways between the stored block and the SoundState; the
// stored order puts the BGV words before the voice words.
template <bool kToState, typename Block, typename State>
void CopyWords(Block& b, State& s) {
  // One list serves both directions, so a field added here is read and written alike. The size
  // check stops the build if the two sides of a pair differ in size.
  auto pair = [](auto& stored, auto& held) {
    static_assert(sizeof stored == sizeof held);
    if constexpr (kToState)
      std::memcpy(&held, &stored, sizeof held);
    else
      std::memcpy(&stored, &held, sizeof stored);
  };
  pair(b.masterVolume, s.masterVolume);
  pair(b.bgmVolume, s.bgmVolume);
  pair(b.bgvVolume, s.bgvVolume);
  pair(b.voiceVolume, s.voiceVolume);
  pair(b.seVolume, s.seVolume);
  pair(b.systemVoiceVolume, s.systemVoiceVolume);
  pair(b.masterOn, s.masterOn);
  pair(b.bgmOn, s.bgmOn);
  pair(b.bgvOn, s.bgvOn);
  pair(b.voiceOn, s.voiceOn);
  pair(b.seOn, s.seOn);
  pair(b.systemVoiceOn, s.systemVoiceOn);
  pair(b.bgmAutoVolumeOn, s.bgmAutoVolumeOn);
  pair(b.bgmAutoVolume, s.bgmAutoVolume);
  pair(b.bgmAutoVolumeFactor, s.bgmAutoVolumeFactor);
  pair(b.voiceCut, s.voiceCut);
  pair(b.charVolumeOn, s.charVolumeOn);
  for (int i = 0; i < kVoiceCharCount; ++i) pair(b.chars[i], s.charTable[i]);
  // The state keeps the default voice as one extra entry after the numbered characters; the block
  // has a field of its own for it.
  pair(b.defaultChar, s.charTable[kVoiceCharCount]);
  pair(b.autoPanOn, s.autoPanOn);
  pair(b.panAmplitude, s.panAmplitude);
}

}  // namespace

SoundSettingsBlock AdvSoundSettingsGet(const GameContext* ctx) {
  // Zeroed first, so nothing indeterminate remains in the block outside the copied fields.
  SoundSettingsBlock block{};
  CopyWords<false>(block, ctx->sound);
  return block;
}

void AdvSoundSettingsPut(GameContext* ctx, const SoundSettingsBlock& block) { CopyWords<true>(block, ctx->sound); }

namespace {
// Describes one voice entry; used for each numbered character and for the default one.
void VoiceCharLayout(host::ByteCursor& c, VoiceCharEntry& e) {
  host::Field(c, e.used);
  host::Field(c, e.enabled);
  host::Field(c, e.volume);
  host::Field(c, e.prefix);
}
}  // namespace

// The order of these calls is the stored order. Moving, adding or removing one shifts the fields
// after it, so existing data would no longer line up.
void AdvSoundSettingsLayout(host::ByteCursor& c, SoundSettingsBlock& b) {
  for (int32_t* w : {&b.masterVolume, &b.bgmVolume, &b.bgvVolume, &b.voiceVolume}) host::Field(c, *w);
  host::Field(c, b.seVolume);
  host::Field(c, b.systemVoiceVolume);
  for (int32_t* w : {&b.masterOn, &b.bgmOn, &b.bgvOn, &b.voiceOn}) host::Field(c, *w);
  host::Field(c, b.seOn);
  for (int32_t* w :
       {&b.systemVoiceOn, &b.bgmAutoVolumeOn, &b.bgmAutoVolume, &b.bgmAutoVolumeFactor, &b.voiceCut, &b.charVolumeOn})
    host::Field(c, *w);
  host::Field(c, b.chars, VoiceCharLayout);
  host::Field(c, b.defaultChar, VoiceCharLayout);
  host::Field(c, b.autoPanOn);
  host::Field(c, b.panAmplitude);
}

// Switched on, 12000 gives 10000 and -5 gives 0; switched off, the result is 0 whatever the level.
// The stored level is untouched, so switching on again brings it back.
int AdvSoundTypeVolume(int32_t volume, int32_t on) { return on ? std::clamp(volume, 0, 10000) : 0; }

void AdvSoundSettingsDefault(GameContext* ctx) {
  SoundState& s = ctx->sound;
  // bgvVolume is not assigned here and keeps its value; the last test of AdvSoundSettingsApply
  // depends on it.
  s.masterVolume = s.bgmVolume = s.voiceVolume = s.systemVoiceVolume = s.bgmAutoVolume = 5000;
  for (int32_t& v : s.seVolume) v = 5000;
  s.masterOn = s.bgmOn = s.bgvOn = s.voiceOn = s.systemVoiceOn = 1;
  for (int32_t& on : s.seOn) on = 1;
  Kuv().KuvSoundSetPrimaryVolume(5000);
  for (int type : {1, 3, 5, 4, 6, 7}) {
    // Turns a platform type back into its stored level. Types 5, 4 and 6 are SE kinds 0, 1 and 2,
    // the same pairing as kSeKindType, so the two must change together.
    int volume = type == 1   ? s.voiceVolume
                 : type == 3 ? s.bgmVolume
                 : type == 7 ? s.systemVoiceVolume
                             : s.seVolume[type == 5   ? 0
                                          : type == 4 ? 1
                                                      : 2];
    Kuv().KuvSoundSetVolume(volume, type);
  }
}

void AdvSoundSettingsApply(const GameContext* ctx) {
  const SoundState& s = ctx->sound;
  // Muting is done by sending level 0; the switches themselves are not passed to the platform.
  Kuv().KuvSoundSetPrimaryVolume(AdvSoundTypeVolume(s.masterVolume, s.masterOn));
  Kuv().KuvSoundSetVolume(AdvSoundTypeVolume(s.bgmVolume, s.bgmOn), 3);
  Kuv().KuvSoundSetVolume(AdvSoundTypeVolume(s.voiceVolume, s.voiceOn), 1);
  for (int kind : {1, 2, 0})
    Kuv().KuvSoundSetVolume(AdvSoundTypeVolume(s.seVolume[kind], s.seOn[kind]), kSeKindType[kind]);
  Kuv().KuvSoundSetVolume(AdvSoundTypeVolume(s.systemVoiceVolume, s.systemVoiceOn), 7);
  // A saved BGV mute or level; the untouched default keeps the full level.
  if (s.bgvOn == 0 || s.bgvVolume != 0) Kuv().KuvSoundSetVolume(AdvSoundTypeVolume(s.bgvVolume, s.bgvOn), 2);
}
