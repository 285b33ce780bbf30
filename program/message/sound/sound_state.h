// Everything the script can do with sound, in one record of the game context.
// The script names sounds by channel (9 voice slots, 8 background-voice
// channels, 2 BGM channels, 16 SE channels); each channel record holds the
// platform handle of what is loaded on it, so the platform buffers, mixes,
// fades and pans, and the game decides what is loaded where and what comes
// back after a load.
//
// The records that saves and system.dat hold are written field by field
// (bgm.h, se.h, the system-file block), so no file depends on where a field
// lies in memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kuv/include/kuv.h"

constexpr int kSeChannelCount = 16;
constexpr int kBgmChannelCount = 2;
constexpr int kVoiceSlotCount = 9;  // 0-7 voices, 8 the system voice
constexpr int kBgvChannelCount = 8;
constexpr int kAutoPanCount = 16;
constexpr int kVoiceCallCount = 8;
constexpr int kVoiceCharCount = 64;
constexpr int kSeInfoCount = 4;
constexpr int kSeKindCount = 3;

// Where a BGM stream starts, where a looping stream goes on, where it ends
// (byte offsets of the 16-bit stereo PCM; end 0 = the end of the data).
struct SoundLoopInfo {
  int32_t use;
  int32_t start;
  int32_t loop;
  int32_t end;
};
static_assert(sizeof(SoundLoopInfo) == 16);

// An SE channel.
struct SeChannel {
  SoundHandle handle;
  uint32_t nameOperand;  // 0 = none
  uint32_t flags;        // low 16 bits: play flags; kSeLoaded
  int32_t kind;          // SE kind 0-2
  uint8_t reserved[12];
  int32_t pan;
  char fileName[32];  // kept for string-variable operands only
};
static_assert(sizeof(SeChannel) == 64 && offsetof(SeChannel, pan) == 28 && offsetof(SeChannel, fileName) == 32);

// SE play flags and the record's own bit.
constexpr uint32_t kSeLoop = 0x01;
constexpr uint32_t kSeWait = 0x02;
constexpr uint32_t kSeFade = 0x04;
constexpr uint32_t kSePlayWhileSkipping = 0x08;
constexpr uint32_t kSePendingPanFlag = 0x20;
constexpr uint32_t kSeLoaded = 0x20000000u;  // loaded by se_load

// A BGM channel.
struct BgmChannel {
  SoundHandle handle;
  uint32_t nameOperand;  // 0 = no music
  uint32_t flags;
  int32_t volume;  // 0..100
  uint8_t reserved[16];
  char fileName[32];  // kept for string-variable operands only
  SoundLoopInfo loopInfo;
  int32_t rampDelta;
  uint32_t rampDuration;  // ms
  uint32_t rampStart;     // platform ms
};
static_assert(sizeof(BgmChannel) == 92 && offsetof(BgmChannel, fileName) == 32);
static_assert(offsetof(BgmChannel, loopInfo) == 64 && offsetof(BgmChannel, rampDelta) == 80);

constexpr uint32_t kBgmLoop = 0x01;
constexpr uint32_t kBgmFade = 0x04;
constexpr uint32_t kBgmUseLoopInfo = 0x10;
constexpr uint32_t kBgmPaused = 0x10000000u;
constexpr uint32_t kBgmLoadedOnly = 0x20000000u;  // bgm_load, not yet started
constexpr uint32_t kBgmRamp = 0x40020000u;        // both bits together

// Auto-pan state of one voice.
struct AutoPanState {
  int32_t value;
  int32_t fixed;
  int32_t lastPan;
  int32_t mode;  // 2 while the slot's pan is managed
};

struct VoiceSlot {
  SoundHandle handle;
  char name[32];
  AutoPanState autoPan;
};

struct BgvChannel {
  SoundHandle handle;
  uint32_t nameOperand;
  uint32_t flags;
  uint8_t reserved[36];
  int32_t enable;
  int32_t paused;
  int32_t autoPause;
  char key[32];
};
static_assert(sizeof(BgvChannel) == 92 && offsetof(BgvChannel, enable) == 48 && offsetof(BgvChannel, key) == 60);

struct AutoPanEntry {
  int32_t value;
  int32_t fixed;
  char prefix[32];
};
static_assert(sizeof(AutoPanEntry) == 40);

struct VoiceCallEntry {
  int32_t armed;
  uint32_t startPoint;
  uint32_t endPoint;
  char prefix[32];
};
static_assert(sizeof(VoiceCallEntry) == 44);

struct VoiceCharEntry {
  int32_t used;
  int32_t enabled;
  int32_t volume;
  char prefix[32];
};
static_assert(sizeof(VoiceCharEntry) == 44);

// Extra volume for every SE whose name begins with the prefix.
struct SeInfoEntry {
  int32_t used;
  int32_t enable;
  int32_t volume;  // 0..100
  char prefix[32];
};
static_assert(sizeof(SeInfoEntry) == 44);

// A channel's own extra volume and frequency.
struct SeChannelExtra {
  uint32_t flags;  // bit 0 volume applies, bit 1 frequency applies
  int32_t volume;  // 0..100
  int32_t frequency;
};
static_assert(sizeof(SeChannelExtra) == 12);

// The record keeps the size of its place in the game context, so that the
// blocks after it stay where they are.
constexpr size_t kSoundStateBytes = 7168;

struct SoundState {
  uint32_t voiceWaitMask;
  int32_t seWaitChannel;  // SE channel + 1 an SE wait waits for, 0 = none
  int32_t sePendingPan;
  SeChannel seChannels[kSeChannelCount];
  BgmChannel bgmChannels[kBgmChannelCount];
  VoiceSlot voiceSlots[kVoiceSlotCount];
  BgvChannel bgvChannels[kBgvChannelCount];
  AutoPanEntry autoPanTable[kAutoPanCount];
  int32_t masterVolume;
  int32_t bgmVolume;
  int32_t voiceVolume;
  int32_t bgvVolume;
  int32_t seVolume[kSeKindCount];
  int32_t systemVoiceVolume;
  int32_t masterOn;
  int32_t bgmOn;
  int32_t voiceOn;
  int32_t bgvOn;
  int32_t seOn[kSeKindCount];
  int32_t systemVoiceOn;
  VoiceCallEntry voiceCalls[kVoiceCallCount];
  int32_t bgmAutoVolumeOn;
  int32_t bgmAutoVolume;  // percent of bgmVolume while a voice plays
  int32_t bgmAutoVolumeFactor;
  int32_t voiceCut;
  int32_t charVolumeOn;
  VoiceCharEntry charTable[kVoiceCharCount + 1];  // the last: the default entry
  int32_t autoPanOn;
  int32_t panAmplitude;
  SeInfoEntry seInfo[kSeInfoCount];
  SeChannelExtra seChannelExtra[kSeChannelCount];
  uint8_t unused[432];
};
// SE channel n of the state, null outside 0-15.
inline SeChannel* AdvSeChannelAt(SoundState& s, int32_t n) {
  return n >= 0 && n < kSeChannelCount ? &s.seChannels[n] : nullptr;
}

static_assert(sizeof(SoundState) == kSoundStateBytes && offsetof(SoundState, seChannelExtra) == 6544);
static_assert(offsetof(SoundState, bgmChannels) == 1036 && offsetof(SoundState, masterVolume) == 3064);
