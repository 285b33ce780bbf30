// The player's sound settings that outlive save files: one 2952-byte block of
// the SoundState, stored in system.dat after the SystemRecord.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

// The block in its stored order (the background-voice words come before the
// voice words). Volumes are 0..10000, the on-words factors 0 or 1.
struct SoundSettingsBlock {
  int32_t masterVolume;
  int32_t bgmVolume;
  int32_t bgvVolume;
  int32_t voiceVolume;
  int32_t seVolume[3];  // SE kinds 0, 1, 2
  int32_t systemVoiceVolume;
  int32_t masterOn;
  int32_t bgmOn;
  int32_t bgvOn;
  int32_t voiceOn;
  int32_t seOn[3];
  int32_t systemVoiceOn;
  int32_t bgmAutoVolumeOn;
  int32_t bgmAutoVolume;
  int32_t bgmAutoVolumeFactor;
  int32_t voiceCut;
  int32_t charVolumeOn;
  VoiceCharEntry chars[kVoiceCharCount];
  VoiceCharEntry defaultChar;
  int32_t autoPanOn;
  int32_t panAmplitude;
};
static_assert(sizeof(SoundSettingsBlock) == 2952);
static_assert(offsetof(SoundSettingsBlock, bgvVolume) == 8 && offsetof(SoundSettingsBlock, voiceVolume) == 12);
static_assert(offsetof(SoundSettingsBlock, seVolume) == 16 && offsetof(SoundSettingsBlock, systemVoiceVolume) == 28);
static_assert(offsetof(SoundSettingsBlock, masterOn) == 32 && offsetof(SoundSettingsBlock, bgvOn) == 40);
static_assert(offsetof(SoundSettingsBlock, seOn) == 48 && offsetof(SoundSettingsBlock, systemVoiceOn) == 60);
static_assert(offsetof(SoundSettingsBlock, bgmAutoVolumeOn) == 64 && offsetof(SoundSettingsBlock, charVolumeOn) == 80);
static_assert(offsetof(SoundSettingsBlock, chars) == 84 && offsetof(SoundSettingsBlock, defaultChar) == 2900);
static_assert(offsetof(SoundSettingsBlock, autoPanOn) == 2944 && offsetof(SoundSettingsBlock, panAmplitude) == 2948);

// The block's stored form, for reading and writing.
void AdvSoundSettingsLayout(host::ByteCursor& c, SoundSettingsBlock& b);
// The stored bytes are the block's memory image, little-endian.
static_assert(std::endian::native == std::endian::little);

// Copies of the block out of and into the SoundState, field by field.
SoundSettingsBlock AdvSoundSettingsGet(const GameContext* ctx);
void AdvSoundSettingsPut(GameContext* ctx, const SoundSettingsBlock& block);

// The defaults used when there is no system.dat, applied at once.
void AdvSoundSettingsDefault(GameContext* ctx);
// Passes the stored volumes (each times its on-factor) to the platform: the
// primary volume, then types 3, 1, 4, 6, 5, 7, then the BGV type 2 unless it
// holds the untouched default (volume 0 with the factor 1), which keeps the
// platform's full level. Words from the file are taken as the platform can
// use them: factors as 0 or 1, volumes within 0..10000.
void AdvSoundSettingsApply(const GameContext* ctx);

// A platform volume from a volume word and its on-factor: the volume held to
// 0..10000, times 1 for any non-zero factor.
int AdvSoundTypeVolume(int32_t volume, int32_t on);
