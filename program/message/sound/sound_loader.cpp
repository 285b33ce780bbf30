/*
 * Turns a script's sound name into a platform handle and converts pans and volumes to the
 * platform's scale for the BGM and SE code. A load goes through AdvSoundLoad, which can leave it
 * out when fast-forwarding, and then AdvSoundFileLoad, which tries the file extensions. Names are
 * resolved before the load, and kept if they came from a variable, so that a snapshot can find the
 * file again.
 */
#include "program/message/sound/sound_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/sound_settings.h"
#include "program/engine/system/startup_settings.h"
#include "program/kuvapi/kuv_api.h"

SoundHandle AdvSoundLoad(GameContext* ctx, const char* name, int type, float gain, const SoundLoopInfo* loop) {
  // Nothing is read from disk here. BGM gets what the reserve call returns, other types get 0,
  // which callers treat as no sound.
  if (AdvFastForwardIs(ctx)) return type == 3 ? Kuv().KuvSoundLoadSetReserved(0, 3) : 0;
  return AdvSoundFileLoad(name, type, gain, loop);
}

SoundHandle AdvSoundFileLoad(const char* name, int type, float gain, const SoundLoopInfo* loop) {
  SoundLoopRecord record{};
  if (loop)
    record = SoundLoopRecord{uint32_t(loop->use), uint32_t(loop->start), uint32_t(loop->loop), uint32_t(loop->end)};
  // Without loop info the platform gets a null pointer, not a record of zeros.
  const SoundLoopRecord* recordIn = loop ? &record : nullptr;
  for (const char* extension : {".ogg", ".wav"}) {
    char path[48];
    std::snprintf(path, sizeof path, "%s%s", name, extension);
    // Only type 4 can be amplified, and only above 1.0; a smaller gain is ignored. The .ogg file
    // wins if both exist.
    SoundHandle h = type == 4 && gain > 1.0f ? Kuv().KuvSoundLoadEx(path, 4, recordIn, gain)
                                             : Kuv().KuvSoundLoad(path, type, recordIn);
    if (h) return h;
  }
  // A missing file of type 1 is not reported; the caller just gets 0.
  if (type != 1) Kuv().KuvDebugPrintf(0, "", "sound load error [%s]", name);
  return 0;
}

int32_t AdvSoundFloatToInt(float v) {
  if (std::isnan(v)) return 0;
  // A cast outside the int range is undefined, so such values are held at the limits. In range,
  // the fraction is cut off: -2.7 gives -2.
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

namespace {
// panAmplitude as the platform takes a pan: 0..10000.
int32_t Amplitude(const GameContext* ctx) { return std::clamp(ctx->sound.panAmplitude, 0, 10000); }
}  // namespace

int32_t AdvPanFromX(const GameContext* ctx, int32_t x) {
  const int32_t width = AdvStartupSettings().screenWidth;
  const int32_t a = Amplitude(ctx);
  if (width <= 0) return 0;
  if (x < 0) return -a;
  if (x > width) return a;
  // Maps 0..width to -a..a: at width 1280 and amplitude 10000, x = 320 gives 0.25 * 20000 - 10000
  // = -5000.
  return AdvSoundFloatToInt(float(x) / float(width) * float(2 * a) - float(a));
}

int32_t AdvPanFromIndex(const GameContext* ctx, int32_t index) {
  const int32_t width = AdvStartupSettings().screenWidth;
  if (width <= 0) return 0;
  if (index < 0) return -Amplitude(ctx);
  if (index > 20) return Amplitude(ctx);
  // Indexes 0 to 20 are steps across the screen: at width 1280 a step is 64, so index 10 is x =
  // 640, the centre.
  return AdvPanFromX(ctx, index * (width / 20));
}

// Percent to hundredths, held to 0..10000: 150 gives 10000, -5 gives 0. The 64-bit parameter lets
// callers add a ramp without overflow.
int AdvSoundChannelVolume(int64_t percent) { return int(std::clamp<int64_t>(percent * 100, 0, 10000)); }

void AdvSoundTypeVolumeSet(int type, int32_t volume, int32_t on) {
  Kuv().KuvSoundSetVolume(AdvSoundTypeVolume(volume, on), type);
}

void AdvSoundPrimaryVolumeSet(const SoundState& s) {
  Kuv().KuvSoundSetPrimaryVolume(AdvSoundTypeVolume(s.masterVolume, s.masterOn));
}

int32_t AdvSoundScriptVolume(int32_t volume) {
  return int32_t(std::clamp<int64_t>(int64_t(volume) * 100, INT32_MIN, INT32_MAX));
}

// Rounds toward zero: 7550 gives 75.
int32_t AdvSoundVolumeGet(int32_t stored) { return int32_t(int64_t(stored) * 100 / 10000); }

void AdvSoundNameResolve(GameContext* ctx, uint32_t operand, char name[32], char keep[32]) {
  AdvGetFileName(ctx, name, operand, 1);
  // A variable may hold other text by the time a snapshot is loaded, so its current text is kept.
  // For other operands keep is left untouched.
  if (IsStringVarOperand(operand)) std::memcpy(keep, name, 32);
}

void AdvSoundNameRestore(GameContext* ctx, uint32_t operand, char keep[32], char name[32]) {
  // The kept text may come from a snapshot, so it is terminated before use.
  keep[31] = '\0';
  if (IsStringVarOperand(operand))
    std::memcpy(name, keep, 32);
  else
    AdvGetFileName(ctx, name, operand, 1);
}

void AdvSoundInputLockEndless(GameContext* ctx) {
  ButtonSystemHeader h = AdvButtonHeaderGet(ctx);
  h.lockStart = Kuv().KuvtimeGetTime();
  // A length of -1 has no end; AdvSoundInputLockEnd must lift the lock. The header is a copy and
  // has to be put back to take effect.
  h.lockLength = -1;
  AdvButtonHeaderPut(ctx, h);
}

void AdvSoundInputLockEnd(GameContext* ctx) {
  ButtonSystemHeader h = AdvButtonHeaderGet(ctx);
  h.lockLength = 0;
  AdvButtonHeaderPut(ctx, h);
}
