/*
 * Plays, pauses, stops and saves background voices held in a fixed set of channel records. A
 * nonzero handle means that the record owns a loaded sound, which has to be released before the
 * handle is cleared or replaced. Play fills a record, the update step frees it once its sound has
 * ended, and a load rebuilds the looping ones from the saved name and flags.
 */
#include "program/message/voice/bgv.h"

#include <cstring>

#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/sound/sound_loader.h"
#include "program/message/voice/voice_char.h"

namespace {

constexpr uint32_t kBgvLoop = 0x01;
constexpr uint32_t kBgvFade = 0x04;
constexpr uint32_t kSkipPlayBits = 0x35;

// handle, nameOperand, flags and the reserved bytes: what a stop clears.
void ZeroHead(BgvChannel& r) {
  // The pause settings and the key stay as they are, so they outlast the sound that was playing.
  r.handle = 0;
  r.nameOperand = 0;
  r.flags = 0;
  std::memset(r.reserved, 0, sizeof r.reserved);
}

void Fresh(BgvChannel& r) {
  r = BgvChannel{};
  r.enable = 1;
}

bool InRange(int32_t channel, int i) { return channel == -1 || channel == i; }

// Saving and loading share this field order, and its total must stay equal to the 92 bytes per
// record that AdvBgvCheck skips.
void Layout(host::ByteCursor& c, BgvChannel& r) {
  host::Field(c, r.handle);
  host::Field(c, r.nameOperand);
  host::Field(c, r.flags);
  host::Field(c, r.reserved);
  host::Field(c, r.enable);
  host::Field(c, r.paused);
  host::Field(c, r.autoPause);
  host::Field(c, r.key);
}

}  // namespace

void AdvBgvChannelsInit(GameContext* ctx) {
  for (BgvChannel& r : ctx->sound.bgvChannels) Fresh(r);
}

void AdvBgvReleaseAll(GameContext* ctx) {
  for (BgvChannel& r : ctx->sound.bgvChannels) {
    if (r.handle) Kuv().KuvSoundRelease(r.handle);
    Fresh(r);
  }
}

void AdvBgvAutoPause(GameContext* ctx, const char* name) {
  for (BgvChannel& r : ctx->sound.bgvChannels) {
    // The automatic pause is not noted in r.paused, which holds the script's own pause; a channel
    // the script paused is therefore not resumed here when the foreground voice ends.
    if (!r.handle || !r.autoPause || r.paused) continue;
    if (!name)
      Kuv().KuvSoundPause(r.handle, 0, 1000);
    else if (AdvVoicePrefixIs(r.key, name))
      Kuv().KuvSoundPause(r.handle, 1, 100);
  }
}

int AdvBgvIsPlaying(GameContext* ctx) {
  for (const BgvChannel& r : ctx->sound.bgvChannels)
    if (r.handle && Kuv().KuvSoundPlayIs(r.handle)) return 1;
  return 0;
}

int32_t AdvBgvPlay(GameContext* ctx, int32_t channel, uint32_t name, uint32_t flags, int32_t fade, char file[32]) {
  SoundState& s = ctx->sound;
  if (channel == -1) {
    channel = 0;
    // With every channel busy the choice stays at 0, and the sound there is replaced.
    for (int i = 0; i < kBgvChannelCount; ++i)
      if (!s.bgvChannels[i].handle) {
        channel = i;
        break;
      }
  }
  BgvChannel& r = s.bgvChannels[channel];
  if (r.handle) {
    Kuv().KuvSoundRelease(r.handle);
    r = BgvChannel{};
  }
  // Name and flags are stored before the load, so a looping voice whose file fails to load now is
  // still tried again after a snapshot is restored.
  r.nameOperand = name;
  r.flags = flags;
  AdvGetFileName(ctx, file, name, 1);
  r.handle = AdvSoundLoad(ctx, file, 2, 0.0f, nullptr);
  if (r.handle) {
    if ((flags & kBgvFade) && !(AdvSkipIs(ctx) & kSkipPlayBits))
      Kuv().KuvSoundPlayFade(r.handle, int(flags & kBgvLoop), fade);
    else
      Kuv().KuvSoundPlay(r.handle, int(flags & kBgvLoop));
  }
  return channel;
}

int32_t AdvBgvStop(GameContext* ctx, int32_t channel, int32_t fade) {
  SoundState& s = ctx->sound;
  const int32_t time = s.bgvOn == 1 ? fade : 0;
  for (int i = 0; i < kBgvChannelCount; ++i) {
    if (!InRange(channel, i)) continue;
    BgvChannel& r = s.bgvChannels[i];
    // A channel without a sound can still carry a name and flags from a failed load; clearing them
    // keeps a later restore from starting it.
    if (!r.handle) {
      ZeroHead(r);
      continue;
    }
    // A fading channel is freed by AdvBgvUpdate, which passes over looping and auto-pausing ones;
    // with either setting left on, the handle would be kept after the fade. Dropping the loop bit
    // also keeps a snapshot taken during the fade from restarting the voice.
    r.flags &= ~kBgvLoop;
    if (time != 0 && AdvSkipIs(ctx) == 0) {
      r.autoPause = 0;
      Kuv().KuvSoundStopFade(r.handle, time);
    } else {
      Kuv().KuvSoundRelease(r.handle);
      ZeroHead(r);
    }
  }
  return time;
}

void AdvBgvPause(GameContext* ctx, int32_t channel, int32_t pause, int32_t fade) {
  for (int i = 0; i < kBgvChannelCount; ++i) {
    BgvChannel& r = ctx->sound.bgvChannels[i];
    if (!InRange(channel, i) || !r.handle || r.paused == pause) continue;
    r.paused = pause;
    Kuv().KuvSoundPause(r.handle, pause, fade);
  }
}

void AdvBgvUpdate(GameContext* ctx) {
  for (BgvChannel& r : ctx->sound.bgvChannels) {
    if (!r.handle || Kuv().KuvSoundPlayIs(r.handle)) continue;
    // A sound that is not playing may just be paused, and releasing it would leave nothing to
    // resume.
    if (r.autoPause || r.paused || (r.flags & kBgvLoop)) continue;
    Kuv().KuvSoundRelease(r.handle);
    ZeroHead(r);
  }
}

void AdvBgvSave(GameContext* ctx, host::ByteCursor& c) { host::Field(c, ctx->sound.bgvChannels, Layout); }

void AdvBgvLoad(GameContext* ctx, host::ByteCursor& c) {
  for (BgvChannel& r : ctx->sound.bgvChannels) {
    // The whole record is read before any continue, so the cursor stands at the next record even
    // when this voice is not restarted.
    Layout(c, r);
    r.handle = 0;  // a handle of another run means nothing here
    r.key[31] = '\0';
    if (!r.nameOperand || !(r.flags & kBgvLoop)) continue;
    char name[32] = {};
    AdvGetFileName(ctx, name, r.nameOperand, 1);
    if (!name[0]) continue;
    r.handle = AdvSoundLoad(ctx, name, 2, 0.0f, nullptr);
    if (!r.handle) {
      // One that fails keeps the later ones from nothing: each is tried.
      if (AdvGameStateOf(ctx)->voiceCheck) Kuv().KuvDebugPrintf(0, "", "voice file read : %s", name);
      continue;
    }
    Kuv().KuvSoundPlayFade(r.handle, 1, 2000);
    // Saved paused: it stays paused, so that bgv_pause 0 resumes it.
    if (r.paused) Kuv().KuvSoundPause(r.handle, 1, 0);
  }
}

bool AdvBgvCheck(const GameContext*, host::ByteCursor& c) { return c.Skip(kBgvBlockBytes); }
