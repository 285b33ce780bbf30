/*
 * Plays sound effects on 16 channel records and lets a script wait for one of them. A sound is
 * either loaded by AdvSeLoadChannel and started later by AdvSePlay, or loaded and started in one
 * go by AdvSePlayEx; both ways of starting meet in Start. The loaded flag decides what happens
 * when a sound ends: a loaded one keeps its handle for the next play, another is released by
 * AdvSeUpdate. A wait is held in seWaitChannel, and the waiting command is run again each frame
 * until AdvSeWaitUpdate ends it.
 */
#include "program/message/sound/se.h"

#include <algorithm>
#include <cstring>

#include "host/sjis.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/vm.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/sound/sound_loader.h"

namespace {

// The part of the flags that se_play replaces; the bits above it stay as the load left them.
constexpr uint32_t kPlayFlagBits = 0xFFFFu;

SeChannel& Record(GameContext* ctx, int32_t channel) { return ctx->sound.seChannels[channel]; }

void Release(SeChannel& r) {
  Kuv().KuvSoundRelease(r.handle);
  r = SeChannel{};
}

// Skipping for a play: skip mode on or Ctrl held.
bool PlaySkipping(GameContext* ctx) { return (AdvSkipIs(ctx) & 0x05) != 0; }

// The load gain of a channel's extra volume (0 = none).
float ExtraGain(const SeChannelExtra& e) { return (e.flags & 1) ? float(e.volume) / 100.0f : 0.0f; }

void InputLockEndless(GameContext* ctx) { AdvSoundInputLockEndless(ctx); }

// Asks for no retry, unlike a wait that goes on, so the script moves past the command after this
// frame. The 1 tells the calling command to do nothing more.
int WaitEnd(GameContext* ctx) {
  AdvSoundInputLockEnd(ctx);
  ctx->sound.seWaitChannel = 0;
  ctx->cursor.stop = 1;
  return 1;
}

// The start of a play (se_play and the plays that load): the pending pan,
// the extra settings, the wait and the sound itself.
void Start(GameContext* ctx, int32_t channel, const char* name, int32_t fade) {
  SoundState& s = ctx->sound;
  SeChannel& r = Record(ctx, channel);
  // A pan set ahead of the sound is used up by the first play that asks for it, and then reset to
  // 0.
  if (r.flags & kSePendingPanFlag) {
    r.pan = s.sePendingPan;
    s.sePendingPan = 0;
    Kuv().KuvSoundSetPanChannel(r.handle, r.pan);
  }
  // Volume and frequency are set before the sound starts, so that nothing is heard at the wrong
  // level. From se_play the name is null, and only the channel's extra settings apply.
  AdvSeApplySettings(ctx, r.handle, name);
  // Stored as channel + 1 so that 0 can mean no wait: channel 0 is kept as 1. A play without the
  // wait flag cancels a pending wait.
  s.seWaitChannel = (r.flags & kSeWait) ? channel + 1 : 0;
  if (r.flags & kSeFade)
    Kuv().KuvSoundPlayFade(r.handle, int(r.flags & kSeLoop), fade);
  else
    Kuv().KuvSoundPlay(r.handle, int(r.flags & kSeLoop));
  if (r.flags & kSeWait) {
    // The retry brings the same command back, where AdvSeWaitUpdate finds the wait pending and
    // keeps the sound from being started again.
    if (!AdvFastForwardIs(ctx)) AdvScriptRetry(ctx);
    ctx->cursor.stop = 1;
    InputLockEndless(ctx);
  }
}

bool Dropped(GameContext* ctx, uint32_t flags) {
  // A looping sound is started even when skipping, because it would otherwise be missing once
  // skipping ends. One-shot sounds are dropped unless flagged to play.
  return !(flags & kSeLoop) && !(flags & kSePlayWhileSkipping) && PlaySkipping(ctx);
}

}  // namespace

void AdvSeApplySettings(GameContext* ctx, SoundHandle handle, const char* name) {
  SoundState& s = ctx->sound;
  if (name) {
    bool matched = false;
    // The search does not stop at the first match, so the last matching entry decides. With "v" at
    // 80 followed by "vo" at 50, the name "vo_01" ends at 50.
    for (SeInfoEntry& e : s.seInfo) {
      if (!e.used) continue;
      const size_t n = strnlen(e.prefix, sizeof e.prefix);
      if (std::strncmp(name, e.prefix, n) != 0) continue;
      Kuv().KuvSoundSetVolumeChannel(handle, AdvSoundChannelVolume(e.volume));
      matched = true;
    }
    if (matched) return;
  }
  // A zero handle would match the first empty channel and pick up settings that belong to no
  // sound.
  if (!handle) return;
  for (int i = 0; i < kSeChannelCount; ++i) {
    if (s.seChannels[i].handle != handle) continue;
    const SeChannelExtra& e = s.seChannelExtra[i];
    if (e.flags & 1) Kuv().KuvSoundSetVolumeChannel(handle, AdvSoundChannelVolume(e.volume));
    if (e.flags & 2) Kuv().KuvSoundSetFreq(handle, e.frequency);
    return;
  }
}

int AdvSeWaitUpdate(GameContext* ctx) {
  SoundState& s = ctx->sound;
  if (s.seWaitChannel == 0) return 0;
  // Unsigned, so a negative or too large stored value fails the range test below and ends the wait
  // instead of indexing past the array.
  const uint32_t channel = uint32_t(s.seWaitChannel) - 1;
  if (channel >= uint32_t(kSeChannelCount)) return WaitEnd(ctx);
  SeChannel& r = s.seChannels[channel];
  if (Kuv().KuvSoundPlayIs(r.handle)) {
    const uint32_t keys =
        AdvButtonHeaderGet(ctx).keyReleaseMode ? Kuv().KuvInputGetKeyPull() : Kuv().KuvInputGetKeyPush();
    if (AdvSkipIs(ctx) != 0 || (keys & kAdvanceKeys)) {
      // The wait ends at once while the sound fades for another second. The handle stays in the
      // record, and AdvSeUpdate frees a sound that was not preloaded once it is silent.
      Kuv().KuvSoundStopFade(r.handle, 1000);
      return WaitEnd(ctx);
    }
    AdvScriptRetry(ctx);
    ctx->cursor.stop = 1;
    return 1;
  }
  // The sound ended by itself. A preloaded one keeps its handle so that se_play can start it
  // again.
  if (!(r.flags & kSeLoaded)) {
    Kuv().KuvSoundRelease(r.handle);
    r.handle = 0;
  }
  return WaitEnd(ctx);
}

void AdvSeWaitBegin(GameContext* ctx, int32_t channel) {
  if (AdvFastForwardIs(ctx)) return;
  // The channel need not be playing: if it is silent, the next AdvSeWaitUpdate ends the wait.
  ctx->sound.seWaitChannel = channel + 1;
  AdvScriptRetry(ctx);
  ctx->cursor.stop = 1;
  InputLockEndless(ctx);
}

void AdvSeLoadChannel(GameContext* ctx, int32_t channel, uint32_t name, int32_t kind, char file[32]) {
  SeChannel& r = Record(ctx, channel);
  // Whatever the channel held goes, so that no platform channel is lost.
  Release(r);
  r.nameOperand = name;
  r.flags = kSeLoaded;
  r.kind = kind;
  r.pan = 0;
  AdvSoundNameResolve(ctx, name, file, r.fileName);
  // kind indexes the type table unchecked, so it must be in range. The gain comes from the channel
  // extras, which are stored apart from the record and so survive the release above.
  r.handle = AdvSoundLoad(ctx, file, kSeKindType[kind], ExtraGain(ctx->sound.seChannelExtra[channel]), nullptr);
  // Prefix volumes are matched here because a later se_play passes no name to match.
  AdvSeApplySettings(ctx, r.handle, file);
}

void AdvSePlay(GameContext* ctx, int32_t channel, uint32_t flags, int32_t fade) {
  SeChannel& r = Record(ctx, channel);
  // The play bits change even when the sound is then dropped, so the record always shows the last
  // request.
  r.flags = (r.flags & ~kPlayFlagBits) | (flags & kPlayFlagBits);
  if (Dropped(ctx, flags)) return;
  Start(ctx, channel, nullptr, fade);
}

int32_t AdvSePlayEx(GameContext* ctx, int32_t channel, uint32_t name, uint32_t flags, int32_t fade, int32_t kind,
                    const int32_t* volumeFrequency, char file[32]) {
  SoundState& s = ctx->sound;
  if (channel == -1) {
    // If no channel is free the choice stays at 0, and the sound there is replaced.
    channel = 0;
    for (int i = 0; i < kSeChannelCount; ++i)
      if (!s.seChannels[i].handle) {
        channel = i;
        break;
      }
  }
  SeChannel& r = Record(ctx, channel);
  if (r.flags & kSeLoaded) {
    if (volumeFrequency) {
      // The message is only a notice; the channel is taken over all the same.
      Kuv().KuvDebugPrintf(10, "", SJ("[%d]ch 指定したチャンネルは現在使用不可です [se_play_ch_ex]").c_str(), channel);
    } else {
      Kuv().KuvDebugPrintf(0, "", SJ("[%d]ch 指定したチャンネルは現在使用不可です [se_play_ex]").c_str(), channel);
      AdvEngineHooks().text.dumpInfo(ctx);
    }
  }
  // A sound taken over, from se_load or not, is released with its channel.
  Kuv().KuvSoundRelease(r.handle);
  r.handle = 0;
  r.flags = flags;
  r.pan = 0;
  // A dropped play has already emptied the channel. The caller's file buffer is not filled in this
  // case.
  if (Dropped(ctx, flags)) return channel;
  r.nameOperand = name;
  r.kind = kind;
  AdvSoundNameResolve(ctx, name, file, r.fileName);
  float gain = 0.0f;
  if (volumeFrequency) {
    // Both bits are set, for volume and frequency. This has to be stored before Start, which looks
    // the extras up through the handle.
    s.seChannelExtra[channel] = SeChannelExtra{3, volumeFrequency[0], volumeFrequency[1]};
    // The channel volume stops at 100 percent, so anything louder must be amplified at load time:
    // 150 gives a gain of 1.5, while 80 leaves it at 0 and relies on the channel volume.
    if (uint32_t(volumeFrequency[0]) >= 100) gain = float(volumeFrequency[0]) / 100.0f;
  }
  r.handle = AdvSoundLoad(ctx, file, kSeKindType[kind], gain, nullptr);
  Start(ctx, channel, file, fade);
  return channel;
}

void AdvSeStop(GameContext* ctx, int32_t channel, int32_t fade) {
  const int first = channel == -1 ? 0 : channel, last = channel == -1 ? kSeChannelCount - 1 : channel;
  for (int i = first; i <= last; ++i) {
    SeChannel& r = Record(ctx, i);
    // AdvSeLoad restarts sounds that have the loop bit, so clearing it keeps a stopped loop from
    // coming back with a snapshot.
    r.flags &= ~kSeLoop;
    ctx->sound.seChannelExtra[i] = SeChannelExtra{};
    if (!r.handle) continue;
    // While fading, the record keeps its handle for the later release. Without a fade, or when
    // skipping, a preloaded sound is only stopped and any other is released.
    if (fade != 0 && AdvSkipIs(ctx) == 0)
      Kuv().KuvSoundStopFade(r.handle, fade);
    else if (r.flags & kSeLoaded)
      Kuv().KuvSoundStop(r.handle);
    else
      Release(r);
  }
}

// The channel's extra settings are left alone, so the next load on the channel still uses them.
void AdvSeUnload(GameContext* ctx, int32_t channel) {
  const int first = channel == -1 ? 0 : channel, last = channel == -1 ? kSeChannelCount - 1 : channel;
  const bool fastForward = AdvFastForwardIs(ctx);
  for (int i = first; i <= last; ++i) {
    SeChannel& r = Record(ctx, i);
    if (fastForward)
      r = SeChannel{};
    else
      Release(r);
  }
}

void AdvSeUpdate(GameContext* ctx) {
  // Clearing the whole record also makes the channel available again to a play on channel -1.
  for (SeChannel& r : ctx->sound.seChannels)
    if (r.handle && !(r.flags & kSeLoaded) && !Kuv().KuvSoundPlayIs(r.handle)) Release(r);
}

void AdvSeReleaseAll(GameContext* ctx) {
  for (SeChannel& r : ctx->sound.seChannels) Release(r);
  ctx->sound.seWaitChannel = 0;
}

namespace {

void InfoLayout(host::ByteCursor& c, SeInfoEntry& e) {
  host::Field(c, e.used);
  host::Field(c, e.enable);
  host::Field(c, e.volume);
  host::Field(c, e.prefix);
}

void ExtraLayout(host::ByteCursor& c, SeChannelExtra& e) {
  host::Field(c, e.flags);
  host::Field(c, e.volume);
  host::Field(c, e.frequency);
}

// Used for both saving and loading, so the field order is the stored format. The handle is written
// too, but a load discards it.
void ChannelLayout(host::ByteCursor& c, SeChannel& r) {
  host::Field(c, r.handle);
  host::Field(c, r.nameOperand);
  host::Field(c, r.flags);
  host::Field(c, r.kind);
  host::Field(c, r.reserved);
  host::Field(c, r.pan);
  host::Field(c, r.fileName);
}

}  // namespace

void AdvSePendingPanSave(GameContext* ctx, host::ByteCursor& c) {
  uint32_t pan = uint32_t(ctx->sound.sePendingPan);
  host::Field(c, pan);
}

void AdvSeInfoSave(GameContext* ctx, host::ByteCursor& c) { host::Field(c, ctx->sound.seInfo, InfoLayout); }

void AdvSeExtraSave(GameContext* ctx, host::ByteCursor& c) { host::Field(c, ctx->sound.seChannelExtra, ExtraLayout); }

void AdvSeChannelsSave(GameContext* ctx, host::ByteCursor& c) { host::Field(c, ctx->sound.seChannels, ChannelLayout); }

// The reads must follow the order in which the blocks are saved: pan, prefix entries, extras,
// channels. The extras also have to be in place before the sounds are loaded, because they supply
// the gain.
void AdvSeLoad(GameContext* ctx, host::ByteCursor& c) {
  SoundState& s = ctx->sound;
  uint32_t pan = 0;
  if (host::Field(c, pan)) s.sePendingPan = int32_t(pan);
  host::Field(c, s.seInfo, InfoLayout);
  for (SeInfoEntry& e : s.seInfo) e.prefix[sizeof e.prefix - 1] = '\0';
  host::Field(c, s.seChannelExtra, ExtraLayout);
  host::Field(c, s.seChannels, ChannelLayout);
  for (int i = 0; i < kSeChannelCount; ++i) {
    SeChannel& r = s.seChannels[i];
    r.handle = 0;
    r.fileName[sizeof r.fileName - 1] = '\0';
    // Checked before kind is used as an index; the cast catches negative values as well. A bad
    // record is emptied and the remaining channels are still restored.
    if (uint32_t(r.kind) >= uint32_t(kSeKindCount)) {
      Kuv().KuvDebugPrintf(0, "", "sound ch entry error [%d]", i);
      r = SeChannel{};
      continue;
    }
    // One-shot sounds are not brought back, since their moment has passed.
    if (!r.nameOperand || !(r.flags & (kSeLoop | kSeLoaded))) continue;
    char name[32] = {};
    AdvSoundNameRestore(ctx, r.nameOperand, r.fileName, name);
    r.handle = AdvSoundLoad(ctx, name, kSeKindType[r.kind], ExtraGain(s.seChannelExtra[i]), nullptr);
    if (!r.handle) {
      Kuv().KuvDebugPrintf(0, "", "load error : %s", name);
      continue;
    }
    AdvSeApplySettings(ctx, r.handle, name);
    if (r.flags & kSePendingPanFlag) Kuv().KuvSoundSetPanChannel(r.handle, r.pan);
    if (r.flags & kSeLoop) Kuv().KuvSoundPlayFade(r.handle, 1, 2000);
  }
}
