/*
 * Keeps two BGM records in step with the platform's sounds of type 3. A play resolves the name,
 * loads the file and starts it at once, while a load only prepares a record that AdvBgmPlay2
 * starts later. After that AdvBgmUpdate, run once per frame, steps volume ramps and frees sounds
 * that have ended. The records in ctx->sound are the shared state: the handle says whether a sound
 * is held, the name operand whether it belongs in a snapshot, and the flags who may clean it up.
 */
#include "program/message/sound/bgm.h"

#include <algorithm>
#include <cstring>

#include "program/engine/run/scheduler_words.h"
#include "program/engine/save/snapshot.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/sound/sound_loader.h"

namespace {

// No range check: a channel of -1 must be turned into 0 or 1 before it gets here.
BgmChannel& Record(GameContext* ctx, int32_t channel) { return ctx->sound.bgmChannels[channel]; }

// Clears the record only. The platform sound is not released, so a caller that is done with the
// sound must release it first.
void Zero(BgmChannel& r) { r = BgmChannel{}; }

// A fade time or duration scaled by the fade flag, held to the int range.
int32_t FadeOf(uint32_t flags, int32_t fade) {
  // With the flag clear the product is 0 and the sound starts without a fade. The product is
  // formed in 64 bits before it is clamped.
  return int32_t(std::clamp<int64_t>(int64_t(flags & kBgmFade) * fade, INT32_MIN, INT32_MAX));
}

// Any skip state shortens the fade to a sixteenth: 3200 ms becomes 200 ms.
int32_t SkipFade(GameContext* ctx, int32_t fade) { return AdvSkipIs(ctx) ? fade >> 4 : fade; }

// The ramp's progress after elapsed ms: min(elapsed, duration) / duration
// of the delta, all of it for a zero duration (single precision).
int32_t RampProgress(const BgmChannel& r, uint32_t elapsed) {
  // The zero test also guards the division below. For a delta of -40 over 1000 ms, 250 ms gives
  // 0.25 * -40 = -10.
  if (r.rampDuration == 0 || elapsed >= r.rampDuration) return r.rampDelta;
  return AdvSoundFloatToInt(float(elapsed) / float(r.rampDuration) * float(r.rampDelta));
}

int32_t AddVolume(int32_t volume, int32_t delta) {
  return int32_t(std::clamp<int64_t>(int64_t(volume) + delta, INT32_MIN, INT32_MAX));
}

void Load(GameContext* ctx, BgmChannel& r, const char* name) {
  // Passes the record's own loopInfo, so that must be filled in before this call. A failed load
  // leaves the handle at 0.
  r.handle = AdvSoundLoad(ctx, name, 3, 0.0f, &r.loopInfo);
}

// Stops one record's sound: a fade-out unless one runs already, which only a
// time of 0 cuts short.
void StopSound(SoundHandle h, int32_t fade) {
  if (Kuv().KuvSoundGetState(h) != 2)
    Kuv().KuvSoundStopFade(h, fade);
  else if (fade == 0)
    Kuv().KuvSoundStopFade(h, 0);
}

}  // namespace

void AdvBgmChannelCheck(GameContext* ctx) {
  for (int i = 0; i < kBgmChannelCount; ++i) {
    BgmChannel& r = Record(ctx, i);
    if (!(r.flags & kBgmLoadedOnly) && Kuv().KuvSoundGetParam(i, 18) == 0) Zero(r);
  }
}

int32_t AdvBgmPlay(GameContext* ctx, int32_t channel, uint32_t name, uint32_t flags, int32_t fade, int32_t start,
                   int32_t loop, int32_t end, int32_t* fadeUsed) {
  SoundState& s = ctx->sound;
  if (channel == -1) {
    AdvBgmChannelCheck(ctx);
    // With no channel free, everything of type 3 is released, and both records must be cleared too
    // or they would keep handles to released sounds.
    const int free = Kuv().KuvSoundGetChannelCount(3);
    if (free == 0) {
      Kuv().KuvSoundReleaseEx(3);
      Zero(s.bgmChannels[0]);
      Zero(s.bgmChannels[1]);
    } else if (free == 1 && s.bgmChannels[1].handle == 0) {
      // The old music moves to record 1 before record 0 is cleared below; otherwise its handle
      // would be lost and it could no longer be stopped or faded.
      s.bgmChannels[1] = s.bgmChannels[0];
    }
    channel = 0;
  }
  BgmChannel& r = Record(ctx, channel);
  Zero(r);
  r.nameOperand = name;
  r.flags = flags;
  r.loopInfo = SoundLoopInfo{int32_t(flags & kBgmUseLoopInfo), start, loop, end};
  r.volume = 100;
  char file[32] = {};
  AdvSoundNameResolve(ctx, name, file, r.fileName);
  Load(ctx, r, file);
  BgmChannel& other = Record(ctx, 1 - channel);
  // If the platform hands back the handle the other record holds, that record gives it up. Two
  // records owning one sound would release it twice, or one would free it while the other still
  // uses it.
  if (r.handle && other.handle == r.handle) Zero(other);
  *fadeUsed = SkipFade(ctx, fade);
  // fadeUsed holds the time after the skip scaling but before the flag is applied, so the caller
  // can see a nonzero time even when the sound starts without a fade.
  Kuv().KuvSoundPlayFade(r.handle, int(flags & kBgmLoop), FadeOf(flags, *fadeUsed));
  return channel;
}

void AdvBgmLoadChannel(GameContext* ctx, int32_t channel, uint32_t name, int32_t start, int32_t loop, int32_t end) {
  BgmChannel& r = Record(ctx, channel);
  Kuv().KuvSoundRelease(r.handle);
  Zero(r);
  r.nameOperand = name;
  // This flag keeps AdvBgmUpdate and AdvBgmChannelCheck from dropping the sound just because it is
  // not playing yet.
  r.flags = kBgmLoadedOnly;
  r.volume = 100;
  // Any nonzero point switches the loop info on: 0, 5000, 0 uses it, 0, 0, 0 does not.
  r.loopInfo = SoundLoopInfo{(start || loop || end) ? 1 : 0, start, loop, end};
  char file[32] = {};
  AdvSoundNameResolve(ctx, name, file, r.fileName);
  Load(ctx, r, file);
}

int32_t AdvBgmPlay2(GameContext* ctx, int32_t channel, uint32_t flags, int32_t fade) {
  BgmChannel& r = Record(ctx, channel);
  // Replacing the flags also drops the loaded-only mark, unless the caller passes it, so the
  // per-frame step then looks after the sound.
  r.flags = flags;
  fade = SkipFade(ctx, fade);
  Kuv().KuvSoundPlayFade(r.handle, int(flags & kBgmLoop), FadeOf(flags, fade));
  return fade;
}

int32_t AdvBgmStop(GameContext* ctx, int32_t channel, int32_t fade) {
  fade = SkipFade(ctx, fade);
  if (channel == -1) {
    BgmChannel& second = Record(ctx, 1);
    Kuv().KuvSoundSetReserved(3, second.handle, 0);
    if (Kuv().KuvSoundPlayIs(second.handle)) StopSound(second.handle, fade);
    // A zero name operand makes AdvBgmSave write an empty record. The handle stays, so that a
    // played sound can fade out and be released by AdvBgmUpdate afterwards.
    second.nameOperand = 0;
    channel = 0;
  }
  BgmChannel& r = Record(ctx, channel);
  Kuv().KuvSoundSetReserved(3, r.handle, 0);
  StopSound(r.handle, fade);
  r.nameOperand = 0;
  return fade;
}

void AdvBgmPause(GameContext* ctx, int32_t channel, int32_t pause, int32_t fade) {
  if (channel == -1) {
    BgmChannel& second = Record(ctx, 1);
    // Pausing both does not pause channel 1: its sound, usually the tail of a cross-fade, is
    // released, and only channel 0 can be resumed.
    if (Kuv().KuvSoundPlayIs(second.handle)) {
      Kuv().KuvSoundRelease(second.handle);
      second.handle = 0;
    }
    channel = 0;
  }
  BgmChannel& r = Record(ctx, channel);
  // Only a change of state reaches the platform. Pauses are not counted, so one resume undoes any
  // number of pause calls.
  if ((r.flags & kBgmPaused) && pause == 0) {
    r.flags &= ~kBgmPaused;
    Kuv().KuvSoundPause(r.handle, 0, fade);
  } else if (!(r.flags & kBgmPaused) && pause != 0) {
    r.flags |= kBgmPaused;
    Kuv().KuvSoundPause(r.handle, 1, fade);
  }
}

void AdvBgmVolumeRampStart(GameContext* ctx, int32_t channel, int32_t target, uint32_t time) {
  BgmChannel& r = Record(ctx, channel);
  const uint32_t now = Kuv().KuvtimeGetTime();
  // While a ramp runs, r.volume is its starting level, so the part already covered is added first.
  // From 100 with a delta of -50 over 1000 ms, 400 ms gives 80; a new target of 30 then needs a
  // delta of -50.
  if (r.flags & kBgmRamp) r.volume = AddVolume(r.volume, RampProgress(r, now - r.rampStart));
  r.flags |= kBgmRamp;
  r.rampDelta = int32_t(std::clamp<int64_t>(int64_t(target) - r.volume, INT32_MIN, INT32_MAX));
  // When skipping, a zero duration makes the step called below finish the ramp at once.
  r.rampDuration = AdvSkipIs(ctx) ? 0 : time;
  r.rampStart = now;
  AdvBgmVolumeRamp(ctx, channel);
}

void AdvBgmVolumeRamp(GameContext* ctx, int32_t channel) {
  BgmChannel& r = Record(ctx, channel);
  const uint32_t elapsed = Kuv().KuvtimeGetTime() - r.rampStart;
  // Call this only while kBgmRamp is set: finishing adds the delta to r.volume, and a second call
  // would add it again. Unsigned subtraction keeps elapsed right when the clock wraps.
  if (elapsed >= r.rampDuration) {
    r.flags &= ~kBgmRamp;
    r.volume = AddVolume(r.volume, r.rampDelta);
    Kuv().KuvSoundSetVolumeChannel(r.handle, AdvSoundChannelVolume(r.volume));
    return;
  }
  // The level is computed for the platform only. Storing it in r.volume would count the same
  // progress again on the next step.
  Kuv().KuvSoundSetVolumeChannel(r.handle, AdvSoundChannelVolume(int64_t(r.volume) + RampProgress(r, elapsed)));
}

void AdvBgmTypeVolumeApply(const GameContext* ctx) { AdvSoundTypeVolumeSet(3, ctx->sound.bgmVolume, ctx->sound.bgmOn); }

void AdvBgmAutoVolumeApply(GameContext* ctx, bool lowered) {
  const SoundState& s = ctx->sound;
  if (!s.bgmAutoVolumeOn) return;
  if (!lowered) {
    AdvBgmTypeVolumeApply(ctx);
    return;
  }
  // The product is taken in 64 bits, then used as a percentage of bgmVolume: factor 1, auto volume
  // 50 and bgmVolume 80 give 40.
  const float percent = float(int64_t(s.bgmAutoVolumeFactor) * s.bgmAutoVolume);
  const int32_t level = AdvSoundFloatToInt(percent * 0.01f * float(s.bgmVolume));
  AdvSoundTypeVolumeSet(3, level, s.bgmOn);
}

void AdvBgmRelease(GameContext* ctx) {
  for (BgmChannel& r : ctx->sound.bgmChannels) {
    Kuv().KuvSoundRelease(r.handle);
    Zero(r);
  }
  // Puts the normal level back, so a level lowered for a voice does not carry over to the next
  // music.
  AdvBgmTypeVolumeApply(ctx);
}

void AdvBgmUpdate(GameContext* ctx) {
  for (int i = 0; i < kBgmChannelCount; ++i) {
    BgmChannel& r = Record(ctx, i);
    if (!r.handle || (r.flags & kBgmLoadedOnly)) continue;
    if (!Kuv().KuvSoundPlayIs(r.handle)) {
      Kuv().KuvSoundRelease(r.handle);
      Zero(r);
    } else if (r.flags & kBgmRamp) {
      AdvBgmVolumeRamp(ctx, i);
    }
  }
}

// Saving and loading share this one list, so its order is the stored format; moving or adding a
// field makes existing snapshots unreadable.
void AdvBgmChannelLayout(host::ByteCursor& c, BgmChannel& r) {
  host::Field(c, r.handle);
  host::Field(c, r.nameOperand);
  host::Field(c, r.flags);
  host::Field(c, r.volume);
  host::Field(c, r.reserved);
  host::Field(c, r.fileName);
  host::Field(c, r.loopInfo.use);
  host::Field(c, r.loopInfo.start);
  host::Field(c, r.loopInfo.loop);
  host::Field(c, r.loopInfo.end);
  host::Field(c, r.rampDelta);
  host::Field(c, r.rampDuration);
  host::Field(c, r.rampStart);
}

void AdvBgmSave(GameContext* ctx, host::ByteCursor& c) {
  for (const BgmChannel& held : ctx->sound.bgmChannels) {
    BgmChannel r{};
    // State 2 is a fade-out in progress. Such music is left out, since it would be gone shortly
    // anyway.
    if (held.nameOperand != 0 && Kuv().KuvSoundGetState(held.handle) != 2) {
      r = held;
      if (r.flags & kBgmRamp) {
        // Works on the copy, so the live ramp goes on. rampStart is a clock reading of this run
        // and would mean nothing after a load.
        r.flags &= ~kBgmRamp;
        r.volume = AddVolume(r.volume, r.rampDelta);
      }
    }
    AdvBgmChannelLayout(c, r);
  }
}

void AdvBgmLoad(GameContext* ctx, host::ByteCursor& c) {
  AdvBgmTypeVolumeApply(ctx);
  for (BgmChannel& r : ctx->sound.bgmChannels) {
    AdvBgmChannelLayout(c, r);
    r.handle = 0;  // a handle of another run means nothing here
    r.fileName[31] = '\0';
    if (r.nameOperand == 0) continue;
    char name[32] = {};
    AdvSoundNameRestore(ctx, r.nameOperand, r.fileName, name);
    Load(ctx, r, name);
    // A missing file does not stop the restore: the record keeps its name with handle 0, and the
    // start loop below passes over it.
    if (!r.handle) {
      Kuv().KuvDebugPrintf(0, "", "bgm load error [%s]", name);
      continue;
    }
    if (r.flags & kBgmPaused) Kuv().KuvSoundPause(r.handle, 0, 0);
    Kuv().KuvSoundSetVolumeChannel(r.handle, AdvSoundChannelVolume(r.volume));
  }
  // For a backlog jump the music is loaded and its volume set, but it is not started here.
  if (AdvHistoryLoadFlag()) return;
  for (const BgmChannel& r : ctx->sound.bgmChannels) {
    if (!r.handle || (r.flags & kBgmLoadedOnly)) continue;
    Kuv().KuvSoundPlayFade(r.handle, 1, 3000);
    // Saved paused: it stays paused, so that bgm_pause 0 resumes it.
    if (r.flags & kBgmPaused) Kuv().KuvSoundPause(r.handle, 1, 0);
  }
}

// Steps over the block by its size; the contents are not examined.
bool AdvBgmCheck(const GameContext*, host::ByteCursor& c) { return c.Skip(kBgmBlockBytes); }
