// Group 0x0D: voices, background voices, per-character volumes, auto-pan
// and voice calls.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/object/graphic_object.h"
#include "program/message/sound/sound_loader.h"
#include "program/message/voice/bgv.h"
#include "program/message/voice/voice_char.h"
#include "program/message/voice/voice_slots.h"

namespace {

// Script commands that pop operands, test slot, channel or entry numbers, then change SoundState
// and the Kuv sounds behind its handles. VoicePlay and VoiceWait can hold the script: they ask for
// a retry and stop the cursor, and on the next run AdvVoiceWaitUpdate is asked before any operand
// is popped. Three volume families share templates, and the character commands share a getter and
// a setter that take the word to use as a member pointer. The default character entry lies at this
// index, just behind the numbered ones.
constexpr int kDefaultEntry = kVoiceCharCount;

// Numbers outside their tables are refused: a trace and the result 0.
int Refused(GameContext* ctx, const char* command, int32_t value) {
  CommandTraceTo(0, "%s : out of range [%d]", command, value);
  AdvSetResult(ctx, 0);
  return 1;
}

// -1 passes as well, and its meaning is up to the command: VoicePlay looks for a free slot, while
// VoiceStop and VoiceWait take slots 0 to 7.
bool IsSlotOrAll(int32_t slot) { return slot >= -1 && slot < kVoiceSlotCount; }
bool IsBgvOrAll(int32_t channel) { return channel >= -1 && channel < kBgvChannelCount; }
// A character entry, -1 the default one; null outside.
VoiceCharEntry* CharEntry(GameContext* ctx, int32_t entry) {
  // -1 is turned into the index behind the last numbered entry, so callers handle the default
  // entry like the others.
  if (entry < -1 || entry >= kVoiceCharCount) return nullptr;
  return &ctx->sound.charTable[entry == -1 ? kDefaultEntry : entry];
}

// Turns the library's speed, where 0 is normal, back into the script's scale around 100: -20 gives
// 80. Fractions go down, so -0.5 gives 99.
int32_t SpeedResult(float speed) { return AdvSoundFloatToInt(std::floor(speed + 100.0f)); }

// Every loaded voice slot 0-7 at the entry's volume.
void CharApply(GameContext* ctx, const VoiceCharEntry& e) {
  // A disabled entry silences the slots but keeps its stored volume for later. The loop below ends
  // at 8, which leaves the system voice in slot 8 alone.
  const int volume = e.enabled ? AdvSoundChannelVolume(e.volume) : 0;
  for (int i = 0; i < 8; ++i)
    if (SoundHandle h = ctx->sound.voiceSlots[i].handle) Kuv().KuvSoundSetVolumeChannel(h, volume);
}

int VoicePlay(GameContext* ctx) {
  // Asked before the pops, because a command held by a wait comes through here again on its retry;
  // a non-zero answer ends this run with the operands unread.
  if (AdvVoiceWaitUpdate(ctx)) return 1;
  int32_t slot = AdvArgPop(ctx);
  const uint32_t operand = uint32_t(AdvArgPop(ctx));
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  const int32_t fade = AdvArgPop(ctx);
  if (!IsSlotOrAll(slot)) return Refused(ctx, "voice_play", slot);
  // Takes the lowest of slots 0 to 7 without a handle: with 0 and 1 loaded, slot 2. When all eight
  // are loaded it stays at 0, and the voice there gives way.
  if (slot == -1) {
    slot = 0;
    for (int i = 0; i < 8; ++i)
      if (!ctx->sound.voiceSlots[i].handle) {
        slot = i;
        break;
      }
  }
  // Stops the slot before the name is known, so an empty name acts as a stop of that slot, with
  // the result 0.
  AdvVoiceStop(ctx, slot);
  char name[32] = {};
  AdvGetFileName(ctx, name, operand, 1);
  if (!name[0]) {
    CommandTrace("no name : voice_play  %d, %s, %d, %d", slot, name, int32_t(flags), fade);
    AdvSetResult(ctx, 0);
    return 1;
  }
  const int played = AdvVoicePlay(ctx, slot, name, flags, fade, !(flags & kVoiceNoSkipTest));
  // The script gets the slot actually chosen, which it needs after passing -1, and gets it for a
  // skipped voice too.
  AdvSetResult(ctx, slot);
  if (played == 2)
    CommandTrace("voice_play  %d, %s, %d, %d", slot, name, int32_t(flags), fade);
  else
    CommandTrace("skip : voice_play  %d, %s, %d, %d", slot, name, int32_t(flags), fade);
  // Only a voice that really started, outcome 2, can hold the script; waiting on a skipped one
  // would have no sound to wait for.
  if (played == 2 && (flags & kVoiceWait)) {
    if (AdvFastForwardIs(ctx)) {
      // Fast-forwarding must not be held up, so the bits of all slots are dropped, not just this
      // one's.
      ctx->sound.voiceWaitMask = 0;
    } else {
      // The retry and the stop belong together: the script halts at this frame, and the command is
      // run again to test the wait.
      AdvScriptRetry(ctx);
      ctx->cursor.stop = 1;
    }
  }
  return 1;
}

int VoiceStop(GameContext* ctx) {
  const int32_t slot = AdvArgPop(ctx);
  const int32_t fade = AdvArgPop(ctx);
  if (!IsSlotOrAll(slot)) return Refused(ctx, "voice_stop", slot);
  SoundState& s = ctx->sound;
  // Slot 8 follows the system voice switch; the others, and -1, follow the voice switch.
  const int32_t on = slot == 8 ? s.systemVoiceOn : s.voiceOn;
  // With the switch off a fade could not be heard, so the time becomes 0 and the sound stops at
  // once.
  const int32_t time = on ? fade : 0;
  for (int i = 0; i < kVoiceSlotCount; ++i) {
    // -1 skips slot 8, so stopping all voices leaves the system voice playing; that one has to be
    // named by its number.
    if (slot == -1 ? i >= 8 : i != slot) continue;
    const SoundHandle h = s.voiceSlots[i].handle;
    if (h && Kuv().KuvSoundPlayIs(h)) {
      if (time != 0)
        Kuv().KuvSoundStopFade(h, time);
      else
        Kuv().KuvSoundStop(h);
    }
    // Cleared even if nothing was playing, so that no wait is left on a slot this command has
    // stopped.
    s.voiceWaitMask &= ~(1u << i);
  }
  CommandTrace("voice_stop  %d, %d", slot, time);
  return 1;
}

// The volume, get and mute commands of the three families that share the
// pattern: the voices (type 1), the background voices (2), the system voice (7).
struct Family {
  int type;
  // Member pointers, not values, so one template can read and write the right words of the
  // SoundState it is given.
  int32_t SoundState::*volume;
  int32_t SoundState::*on;
};
// These serve as template arguments by reference, which requires objects with static storage; a
// local Family would not do.
constexpr Family kVoices{1, &SoundState::voiceVolume, &SoundState::voiceOn};
constexpr Family kBgvs{2, &SoundState::bgvVolume, &SoundState::bgvOn};
constexpr Family kSystemVoice{7, &SoundState::systemVoiceVolume, &SoundState::systemVoiceOn};

// The converted volume is stored and then sent together with the on switch, so a volume set while
// muted is remembered without losing the mute.
template <const Family& F>
int SetVolume(GameContext* ctx, const char* trace) {
  SoundState& s = ctx->sound;
  s.*F.volume = AdvSoundScriptVolume(AdvArgPop(ctx));
  AdvSoundTypeVolumeSet(F.type, s.*F.volume, s.*F.on);
  CommandTrace(trace, s.*F.volume);
  return 1;
}
// Reads the stored volume, which muting does not change, so a muted family still reports its
// level.
template <const Family& F>
int GetVolume(GameContext* ctx, const char* trace) {
  const int32_t v = AdvSoundVolumeGet(ctx->sound.*F.volume);
  AdvSetResult(ctx, v);
  CommandTrace(trace, v);
  return 1;
}
// Any non-zero operand turns the switch to 0. The volume word is left alone, so unmuting sends the
// old level again.
template <const Family& F>
int Mute(GameContext* ctx, const char* trace) {
  SoundState& s = ctx->sound;
  const int32_t mute = AdvArgPop(ctx);
  s.*F.on = !mute;
  AdvSoundTypeVolumeSet(F.type, s.*F.volume, s.*F.on);
  CommandTrace(trace, mute);
  return 1;
}

// These wrappers give each template instance the single-argument form the command table takes, and
// add the trace text.
int VoiceSetVolume(GameContext* ctx) { return SetVolume<kVoices>(ctx, "voice_set_volume %d"); }
int VoiceGetVolume(GameContext* ctx) { return GetVolume<kVoices>(ctx, "[%d] voice_get_volume"); }
int VoiceMute(GameContext* ctx) { return Mute<kVoices>(ctx, "voice_mute %d"); }
int SetBgvVolume(GameContext* ctx) { return SetVolume<kBgvs>(ctx, "set_bgv_volume %d"); }
int GetBgvVolume(GameContext* ctx) { return GetVolume<kBgvs>(ctx, "[%d] get_bgv_volume"); }
int BgvMute(GameContext* ctx) { return Mute<kBgvs>(ctx, "bgv_mute %d"); }
int SetSystemVoiceVolume(GameContext* ctx) { return SetVolume<kSystemVoice>(ctx, "set_system_voice_volume %d"); }
int SystemVoiceGetVolume(GameContext* ctx) { return GetVolume<kSystemVoice>(ctx, "[%d] system_voice_get_volume"); }
int SystemVoiceMute(GameContext* ctx) { return Mute<kSystemVoice>(ctx, "system_voice_mute %d"); }

// Fills an entry and marks it used, which voice_enable and set_voice_ex_volume insist on. Voices
// already loaded keep their volume until one of those two is called with apply.
int SetVoiceInfo(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const uint32_t prefix = uint32_t(AdvArgPop(ctx));
  const int32_t volume = AdvArgPop(ctx);
  const int32_t enabled = AdvArgPop(ctx);
  VoiceCharEntry* e = CharEntry(ctx, entry);
  if (!e) return Refused(ctx, "set_voice_info", entry);
  e->volume = volume;
  e->used = 1;
  e->enabled = enabled;
  // A prefix operand of -1 arrives as 0xFFFFFFFF and keeps the prefix the entry already has, so
  // volume and enable can be changed alone.
  if (prefix != 0xFFFFFFFFu) {
    char name[32] = {};
    AdvGetFileName(ctx, name, prefix, 1);
    std::memcpy(e->prefix, name, sizeof e->prefix);
  }
  CommandTrace("set_voice_info  %d, %s, %d, %d", entry, e->prefix, volume, enabled);
  return 1;
}

// voice_enable and set_voice_ex_volume: one word of a filled entry, and with
// apply every loaded voice at the entry's volume.
int CharWordSet(GameContext* ctx, const char* command, int32_t VoiceCharEntry::*word, const char* notInit,
                const char* trace) {
  const int32_t entry = AdvArgPop(ctx);
  const int32_t value = AdvArgPop(ctx);
  const int32_t apply = AdvArgPop(ctx);
  VoiceCharEntry* e = CharEntry(ctx, entry);
  if (!e) return Refused(ctx, command, entry);
  // An entry that set_voice_info has not filled is left as it is; the command traces this and
  // returns 1 without setting a result.
  if (!e->used) {
    CommandTraceTo(0, notInit, entry);
    return 1;
  }
  e->*word = value;
  // Works from the whole entry, not just the word changed: a new volume on a disabled entry still
  // applies 0.
  if (apply) CharApply(ctx, *e);
  CommandTrace(trace, entry, value, apply);
  return 1;
}

int VoiceEnable(GameContext* ctx) {
  return CharWordSet(ctx, "voice_enable", &VoiceCharEntry::enabled, "voice_enable not init : %d",
                     "voice_enable  %d, %d, %d");
}
int SetVoiceExVolume(GameContext* ctx) {
  return CharWordSet(ctx, "set_voice_ex_volume", &VoiceCharEntry::volume, "set_voice_ex_volume not init : %d",
                     "set_voice_ex_volume %d, %d, %d");
}

// Does not ask for a filled entry, unlike the setter, so an entry not yet set reports its word as
// it stands.
int CharWordGet(GameContext* ctx, const char* command, int32_t VoiceCharEntry::*word, const char* trace) {
  const int32_t entry = AdvArgPop(ctx);
  const VoiceCharEntry* e = CharEntry(ctx, entry);
  if (!e) return Refused(ctx, command, entry);
  AdvSetResult(ctx, e->*word);
  CommandTrace(trace, e->*word, entry);
  return 1;
}
int IsVoiceEnable(GameContext* ctx) {
  return CharWordGet(ctx, "is_voice_enable", &VoiceCharEntry::enabled, "[%d] is_voice_enable  %d");
}
int GetVoiceExVolume(GameContext* ctx) {
  return CharWordGet(ctx, "get_voice_ex_volume", &VoiceCharEntry::volume, "[%d] get_voice_ex_volume %d");
}

int SetVoiceOption(GameContext* ctx) {
  ctx->sound.charVolumeOn = AdvArgPop(ctx);
  return 1;
}

int VoiceCheckEnable(GameContext* ctx) {
  const int32_t value = AdvArgPop(ctx);
  AdvGameStateOf(ctx)->voiceCheck = value;
  CommandTrace("voice_check_enable  %d", value);
  return 1;
}

int VoiceAutopanInitialize(GameContext* ctx) {
  const int32_t amplitude = AdvArgPop(ctx);
  // Multiplied in 64 bits so that a large operand cannot overflow before the clamp: 50 gives 5000,
  // 150 gives 10000 and -3 gives 0.
  ctx->sound.panAmplitude = int32_t(std::clamp<int64_t>(int64_t(amplitude) * 100, 0, 10000));
  CommandTrace("voice_autopan_initialize %d", amplitude);
  return 1;
}

int VoiceAutopanEnable(GameContext* ctx) {
  const int32_t value = AdvArgPop(ctx);
  ctx->sound.autoPanOn = value;
  CommandTrace("voice_autopan_enable %d", value);
  return 1;
}

int IsVoiceAutopanEnable(GameContext* ctx) {
  AdvSetResult(ctx, ctx->sound.autoPanOn);
  CommandTrace("[%d] is_voice_autopan_enable", ctx->sound.autoPanOn);
  return 1;
}

int SetVoiceAutopan(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const int32_t value = AdvArgPop(ctx);
  const uint32_t prefix = uint32_t(AdvArgPop(ctx));
  const int32_t fixed = AdvArgPop(ctx);
  if (entry < 0 || entry >= kAutoPanCount) return Refused(ctx, "set_voice_autopan", entry);
  AutoPanEntry& e = ctx->sound.autoPanTable[entry];
  // -1 clears the entry only when fixed is 0; with fixed set, -1 is stored as an ordinary value.
  if (value == -1 && fixed == 0) {
    e = AutoPanEntry{};
    return 1;
  }
  e.fixed = fixed;
  // A fixed value is stored as given; otherwise the operand is a graphic number and is turned into
  // its index here, once.
  e.value = fixed ? value : AdvGraphicIndex(uint32_t(value));
  char name[32] = {};
  AdvGetFileName(ctx, name, prefix, 0);
  if (std::strlen(name) > 31) {
    CommandTraceTo(0, "set_voice_autopan : size over[%s]", name);
    return 0;
  }
  std::memcpy(e.prefix, name, sizeof e.prefix);
  CommandTrace("set_voice_autopan  %d, %d, %s, %d", entry, value, name, fixed);
  return 1;
}

int VoiceWait(GameContext* ctx) {
  // The retry this command asks for below ends here, or goes on to the pops and sets the wait up
  // again.
  if (AdvVoiceWaitUpdate(ctx)) return 1;
  const int32_t slot = AdvArgPop(ctx);
  // A slot the wait never looks at would hold the script for ever.
  if (!IsSlotOrAll(slot)) {
    CommandTraceTo(0, "voice_wait : out of range [%d]", slot);
    return 0;
  }
  // While fast-forwarding no wait bit is set and no retry asked for, so the script simply goes on.
  if (!AdvFastForwardIs(ctx)) {
    // Bits are added to those already waited for: slot 2 adds 0x4, slot 8 adds 0x100, and -1 adds
    // 0xFF, which is slots 0 to 7 without the system voice.
    ctx->sound.voiceWaitMask |= slot == -1 ? 0xFFu : 1u << slot;
    AdvScriptRetry(ctx);
    ctx->cursor.stop = 1;
    AdvSoundInputLockEndless(ctx);
  }
  CommandTrace("voice_wait %d", slot);
  return 1;
}

int BgvPlay(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const uint32_t name = uint32_t(AdvArgPop(ctx));
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  const int32_t fade = AdvArgPop(ctx);
  if (!IsBgvOrAll(channel)) return Refused(ctx, "bgv_play", channel);
  char file[32] = {};
  // The result and the trace use the channel AdvBgvPlay returns, not the one popped, and file
  // receives the name for the trace.
  const int32_t used = AdvBgvPlay(ctx, channel, name, flags, fade, file);
  AdvSetResult(ctx, used);
  CommandTrace("bgv_play %d, %s, %d, %d", used, file, int32_t(flags), fade);
  return 1;
}

int BgvStop(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const int32_t fade = AdvArgPop(ctx);
  // The trace shows the time AdvBgvStop returns, which need not be the fade the script asked for.
  const int32_t time = AdvBgvStop(ctx, channel, fade);
  CommandTrace("bgv_stop  %d, %d", channel, time);
  return 1;
}

int BgvEnable(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const int32_t value = AdvArgPop(ctx);
  if (!IsBgvOrAll(channel)) return Refused(ctx, "bgv_enable", channel);
  // Only the enable word is written, for one channel or, with -1, for all of them; the sounds
  // themselves are not touched here.
  for (int i = 0; i < kBgvChannelCount; ++i)
    if (channel == -1 || channel == i) ctx->sound.bgvChannels[i].enable = value;
  CommandTrace("bgv_enable %d, %d", channel, value);
  return 1;
}

int BgvPause(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const int32_t pause = AdvArgPop(ctx);
  const int32_t fade = AdvArgPop(ctx);
  if (!IsBgvOrAll(channel)) return Refused(ctx, "bgv_pause", channel);
  AdvBgvPause(ctx, channel, pause, fade);
  CommandTrace("bgv_pause %d, %d, %d", channel, pause, fade);
  return 1;
}

int SetBgvAutoVolume(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const uint32_t key = uint32_t(AdvArgPop(ctx));
  // -1 is refused here, unlike in the other channel commands that test a range, because a key
  // belongs to one channel.
  if (channel < 0 || channel >= kBgvChannelCount) {
    CommandTraceTo(0, "set_bgv_auto_volume error : failed ch %d", channel);
    return 0;
  }
  char name[32] = {};
  AdvGetFileName(ctx, name, key, 0);
  if (std::strlen(name) >= 32) {
    CommandTraceTo(0, "set_bgv_auto_volume_key : size over[%s]", name);
    return 0;
  }
  BgvChannel& r = ctx->sound.bgvChannels[channel];
  std::memcpy(r.key, name, sizeof r.key);
  r.autoPause = 1;
  // Deals with a voice that is loaded already when the key is set: if its name fits the key, the
  // channel is paused now. One match is enough, so the loop ends there.
  for (const VoiceSlot& v : ctx->sound.voiceSlots)
    if (v.handle && r.handle && AdvVoicePrefixIs(r.key, v.name)) {
      Kuv().KuvSoundPause(r.handle, 1, 100);
      break;
    }
  CommandTrace("set_bgv_auto_volume %d, %s", channel, name);
  return 1;
}

int VoiceCall(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const uint32_t prefix = uint32_t(AdvArgPop(ctx));
  const int32_t startLabel = AdvArgPop(ctx);
  const int32_t endLabel = AdvArgPop(ctx);
  char name[32] = {};
  // Resolved before the entry is tested, so that the trace for a bad number can show the name.
  AdvGetFileName(ctx, name, prefix, 0);
  if (entry < 0 || entry >= kVoiceCallCount) {
    CommandTraceTo(16, "over voice_call %d, %s", entry, name);
    return 1;
  }
  uint32_t start = 0, end = 0;
  // Both labels must resolve before the entry is touched, so a bad one leaves the earlier call
  // complete. If the start label fails, the end label is not tried.
  if (!CommandLabelOffset(ctx, "voice_call", startLabel, &start) ||
      !CommandLabelOffset(ctx, "voice_call", endLabel, &end))
    return 1;
  VoiceCallEntry& e = ctx->sound.voiceCalls[entry];
  e.startPoint = start;
  e.endPoint = end;
  std::memcpy(e.prefix, name, sizeof e.prefix);
  // A newly set call begins unarmed, even if the entry was armed for the call it replaces.
  e.armed = 0;
  CommandTrace("voice_call %d, %s, %d, %d", entry, name, startLabel, endLabel);
  return 1;
}

// -1 clears all entries. Disarming and zeroing both points is the whole of it; the prefix stays in
// the entry.
int VoiceCallClear(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  if (entry < -1 || entry >= kVoiceCallCount) return Refused(ctx, "voice_call_clear", entry);
  for (int i = 0; i < kVoiceCallCount; ++i) {
    if (entry != -1 && entry != i) continue;
    VoiceCallEntry& e = ctx->sound.voiceCalls[i];
    e.armed = 0;
    e.startPoint = e.endPoint = 0;
  }
  CommandTrace("voice_call_clear");
  return 1;
}

int SetVoiceSpeed(GameContext* ctx) {
  const int32_t speed = AdvArgPop(ctx);
  // The script's 100 is the library's 0, so 120 is sent as 20. The call hands back the speed it
  // replaced, which becomes the result on the script's scale and lets a script restore it later.
  const float previous = Kuv().KuvSetVoiceSpeed(float(speed) - 100.0f);
  AdvSetResult(ctx, SpeedResult(previous));
  return 1;
}

int GetVoiceSpeed(GameContext* ctx) {
  AdvSetResult(ctx, SpeedResult(Kuv().KuvGetVoiceSpeed()));
  return 1;
}

int IsVoicePlaying(GameContext* ctx) {
  AdvSetResult(ctx, AdvVoicePlayingIs(ctx));
  return 1;
}

int VoiceCheckState(GameContext* ctx) {
  AdvSetResult(ctx, AdvVoiceAudibleIs(ctx));
  return 1;
}

}  // namespace

// The handlers and wrappers are local to this file, so this binding is their only way to the
// script.
void RegisterVoiceCommands(CommandTable& table) {
  table.Set(CMD_voice_play, VoicePlay);
  table.Set(CMD_voice_stop, VoiceStop);
  table.Set(CMD_voice_set_volume, VoiceSetVolume);
  table.Set(CMD_voice_get_volume, VoiceGetVolume);
  table.Set(CMD_set_voice_info, SetVoiceInfo);
  table.Set(CMD_voice_enable, VoiceEnable);
  table.Set(CMD_is_voice_enable, IsVoiceEnable);
  table.Set(CMD_set_voice_option, SetVoiceOption);
  table.Set(CMD_bgv_play, BgvPlay);
  table.Set(CMD_bgv_stop, BgvStop);
  table.Set(CMD_bgv_enable, BgvEnable);
  table.Set(CMD_get_voice_ex_volume, GetVoiceExVolume);
  table.Set(CMD_set_voice_ex_volume, SetVoiceExVolume);
  table.Set(CMD_voice_check_enable, VoiceCheckEnable);
  table.Set(CMD_voice_autopan_initialize, VoiceAutopanInitialize);
  table.Set(CMD_voice_autopan_enable, VoiceAutopanEnable);
  table.Set(CMD_set_voice_autopan, SetVoiceAutopan);
  table.Set(CMD_is_voice_autopan_enable, IsVoiceAutopanEnable);
  table.Set(CMD_voice_wait, VoiceWait);
  table.Set(CMD_bgv_pause, BgvPause);
  table.Set(CMD_bgv_mute, BgvMute);
  table.Set(CMD_set_bgv_volume, SetBgvVolume);
  table.Set(CMD_get_bgv_volume, GetBgvVolume);
  table.Set(CMD_set_bgv_auto_volume, SetBgvAutoVolume);
  table.Set(CMD_voice_mute, VoiceMute);
  table.Set(CMD_voice_call, VoiceCall);
  table.Set(CMD_voice_call_clear, VoiceCallClear);
  table.Set(CMD_set_voice_speed, SetVoiceSpeed);
  table.Set(CMD_get_voice_speed, GetVoiceSpeed);
  table.Set(CMD_is_voice_playing, IsVoicePlaying);
  table.Set(CMD_voice_check_state, VoiceCheckState);
  table.Set(CMD_set_system_voice_volume, SetSystemVoiceVolume);
  table.Set(CMD_system_voice_get_volume, SystemVoiceGetVolume);
  table.Set(CMD_system_voice_mute, SystemVoiceMute);
}
