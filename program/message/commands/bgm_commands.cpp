// Group 0x04: BGM, the master volume and the script-channel queries of every
// sound family (the spectrum commands are in spectrum_commands.cpp).
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/sound/bgm.h"
#include "program/message/sound/sound_loader.h"

namespace {

// A channel outside the command's table: refused before a record is touched.
int ChannelError(GameContext* ctx, int32_t channel) {
  // Callers pop their arguments before they check the channel, so a refused command has still
  // consumed its operands.
  CommandTraceTo(0, "sound ch entry error [%d]", channel);
  AdvSetResult(ctx, 0);
  return 0;
}

// The value -1 is not covered here: commands that accept it test for it beside this call.
bool IsChannel(int32_t channel) { return channel == 0 || channel == 1; }

std::string NameOf(GameContext* ctx, uint32_t operand) { return CommandFileName(ctx, operand); }

int BgmPlay(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const uint32_t name = uint32_t(AdvArgPop(ctx));
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  const int32_t fade = AdvArgPop(ctx);
  // Declarators in one declaration are evaluated left to right, so the pops follow the script's
  // argument order: start, loop, end.
  const int32_t start = AdvArgPop(ctx), loop = AdvArgPop(ctx), end = AdvArgPop(ctx);
  if (channel != -1 && !IsChannel(channel)) return ChannelError(ctx, channel);
  // AdvBgmPlay may change the fade through this pointer, so the trace after it shows the fade
  // used, not the one asked for.
  int32_t fadeUsed = fade;
  AdvSetResult(ctx, AdvBgmPlay(ctx, channel, name, flags, fade, start, loop, end, &fadeUsed));
  CommandTrace("bgm_play  %d, %s, %d, %d, %d, %d, %d", channel, NameOf(ctx, name).c_str(), int32_t(flags), fadeUsed,
               start, loop, end);
  return 1;
}

int BgmStop(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const int32_t fade = AdvArgPop(ctx);
  if (channel != -1 && !IsChannel(channel)) return ChannelError(ctx, channel);
  // The stop itself runs as an argument of the trace, and the value it returns is logged in place
  // of the fade. Removing the trace line would remove the stop.
  CommandTrace("bgm_stop  %d, %d", channel, AdvBgmStop(ctx, channel, fade));
  return 1;
}

int BgmSetVolume(GameContext* ctx) {
  SoundState& s = ctx->sound;
  // The operand is converted before it is stored, and bgm_get_volume converts the other way, so
  // the trace here shows the stored form. Storing alone changes no channel; the apply call does
  // that.
  s.bgmVolume = AdvSoundScriptVolume(AdvArgPop(ctx));
  AdvBgmTypeVolumeApply(ctx);
  CommandTrace("bgm_set_volume  %d", s.bgmVolume);
  return 1;
}

int BgmGetVolume(GameContext* ctx) {
  const int32_t v = AdvSoundVolumeGet(ctx->sound.bgmVolume);
  AdvSetResult(ctx, v);
  CommandTrace("[%d] bgm_get_volume", v);
  return 1;
}

int BgmGetAutoVolume(GameContext* ctx) {
  AdvSetResult(ctx, ctx->sound.bgmAutoVolume);
  CommandTrace("[%d] bgm_get_auto_volume", ctx->sound.bgmAutoVolume);
  return 1;
}

int BgmSetVolumeUsers(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const int32_t target = AdvArgPop(ctx);
  const int32_t time = AdvArgPop(ctx);
  // A ramp belongs to one channel, so -1 is refused here, unlike in play, stop and pause.
  if (!IsChannel(channel)) return ChannelError(ctx, channel);
  AdvBgmVolumeRampStart(ctx, channel, target, uint32_t(time));
  CommandTrace("bgm_set_volume_users  %d, %d, %d", channel, target, time);
  return 1;
}

int BgmSetAutoVolume(GameContext* ctx) {
  SoundState& s = ctx->sound;
  s.bgmAutoVolumeOn = AdvArgPop(ctx);
  s.bgmAutoVolume = AdvArgPop(ctx);
  // Switching it off applies the plain BGM volume again at once. Switching it on only stores the
  // two words here.
  if (!s.bgmAutoVolumeOn) AdvBgmTypeVolumeApply(ctx);
  CommandTrace("bgm_set_auto_volume %d, %d", s.bgmAutoVolumeOn, s.bgmAutoVolume);
  return 1;
}

int BgmPause(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const int32_t pause = AdvArgPop(ctx);
  const int32_t fade = AdvArgPop(ctx);
  if (channel != -1 && !IsChannel(channel)) return ChannelError(ctx, channel);
  AdvBgmPause(ctx, channel, pause, fade);
  CommandTrace("bgm_pause %d, %d, %d", channel, pause, fade);
  return 1;
}

int GetBgmFilename(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  if (!IsChannel(channel)) return ChannelError(ctx, channel);
  // Scripts get the name operand the channel was given, not the text of the file name.
  const int32_t operand = int32_t(ctx->sound.bgmChannels[channel].nameOperand);
  AdvSetResult(ctx, operand);
  CommandTrace("[%d]get_bgm_filename %d", operand, channel);
  return 1;
}

int BgmLoad(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const uint32_t name = uint32_t(AdvArgPop(ctx));
  const int32_t start = AdvArgPop(ctx), loop = AdvArgPop(ctx), end = AdvArgPop(ctx);
  if (!IsChannel(channel)) return ChannelError(ctx, channel);
  AdvBgmLoadChannel(ctx, channel, name, start, loop, end);
  // The result is the channel number whatever the load did; it is no sign of success.
  AdvSetResult(ctx, channel);
  CommandTrace("bgm_load %d, %s, %d, %d, %d", channel, NameOf(ctx, name).c_str(), start, loop, end);
  return 1;
}

int BgmPlay2(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  const int32_t fade = AdvArgPop(ctx);
  // Takes no name: it plays what bgm_load put on the channel, so it needs a channel of 0 or 1 and
  // not -1.
  if (!IsChannel(channel)) return ChannelError(ctx, channel);
  const int32_t used = AdvBgmPlay2(ctx, channel, flags, fade);
  AdvSetResult(ctx, channel);
  CommandTrace("bgm_play2  %d, %d, %d", channel, int32_t(flags), used);
  return 1;
}

int SetMasterVolume(GameContext* ctx) {
  SoundState& s = ctx->sound;
  s.masterVolume = AdvSoundScriptVolume(AdvArgPop(ctx));
  AdvSoundPrimaryVolumeSet(s);
  CommandTrace("set_master_volume %d", s.masterVolume);
  return 1;
}

int GetMasterVolume(GameContext* ctx) {
  const int32_t v = AdvSoundVolumeGet(ctx->sound.masterVolume);
  AdvSetResult(ctx, v);
  CommandTrace("[%d] get_master_volume", v);
  return 1;
}

int MuteMasterVolume(GameContext* ctx) {
  SoundState& s = ctx->sound;
  const int32_t mute = AdvArgPop(ctx);
  // The switch is kept apart from masterVolume, so unmuting brings the former volume back: mute 0
  // stores 1, a nonzero mute stores 0.
  s.masterOn = !mute;
  AdvSoundPrimaryVolumeSet(s);
  CommandTrace("mute_master_volume %d", mute);
  return 1;
}

int BgmMute(GameContext* ctx) {
  const int32_t mute = AdvArgPop(ctx);
  ctx->sound.bgmOn = !mute;
  AdvBgmTypeVolumeApply(ctx);
  CommandTrace("bgm_mute %d", mute);
  return 1;
}

int MuteBgmAutoVolume(GameContext* ctx) {
  const int32_t mute = AdvArgPop(ctx);
  // The factor becomes 1 or 0 and is only stored; no volume is applied here, unlike in bgm_mute.
  ctx->sound.bgmAutoVolumeFactor = !mute;
  CommandTrace("mute_bgm_auto_volume %d", mute);
  return 1;
}

int GetBgmStatus(GameContext* ctx) {
  int32_t channel = AdvArgPop(ctx);
  // For -1 the platform is asked for its current channel. That answer can be negative too, so the
  // test below covers both cases and gives -1.
  if (channel == -1) channel = Kuv().KuvSoundGetNowChannel();
  if (channel < 0) {
    AdvSetResult(ctx, -1);
    CommandTrace("[-1] get_bgm_status");
    return 1;
  }
  const int32_t status = Kuv().KuvSoundGetStatus(channel);
  AdvSetResult(ctx, status);
  CommandTrace("[%d] get_bgm_status", status);
  return 1;
}

int GetBgmPos(GameContext* ctx) {
  int32_t channel = AdvArgPop(ctx);
  const int32_t item = AdvArgPop(ctx);
  // Scripts poll the play position every frame: it is not traced.
  const bool traced = item != 3;
  if (channel == -1) channel = Kuv().KuvSoundGetNowChannel();
  if (channel < 0) {
    AdvSetResult(ctx, -1);
    if (traced) CommandTrace("[-1] get_bgm_pos %d", item);
    return 1;
  }
  // The limit guards the bgmChannels lookup below. This is reported as a result of -1 with return
  // 1, not through ChannelError.
  if (channel > 1) {
    AdvSetResult(ctx, -1);
    CommandTraceTo(0, "error get_bgm_pos ch over [%d]", channel);
    return 1;
  }
  const BgmChannel& r = ctx->sound.bgmChannels[channel];
  int32_t value = -1;
  // Items from 0 up are platform parameters. Negative items read the channel record: -1 the
  // handle, -2 the name operand, -3 the flags. Lower ones leave the result at -1.
  if (item >= 0)
    value = Kuv().KuvSoundGetParam(channel, item);
  else if (item == -1)
    value = int32_t(r.handle);
  else if (item == -2)
    value = int32_t(r.nameOperand);
  else if (item == -3)
    value = int32_t(r.flags);
  AdvSetResult(ctx, value);
  if (traced) CommandTrace("[%d] get_bgm_pos %d", value, item);
  return 1;
}

int GetBgmCh(GameContext* ctx) {
  const int32_t channel = Kuv().KuvSoundGetNowChannel();
  AdvSetResult(ctx, channel);
  CommandTrace("[%d] get_bgm_ch", channel);
  return 1;
}

int SoundReadReg(GameContext* ctx) {
  const int32_t bank = AdvArgPop(ctx);
  const int32_t channel = AdvArgPop(ctx);
  const int32_t item = AdvArgPop(ctx);
  // Bad channels and items give 0 here, not -1. The bank goes to the platform unchecked.
  if (channel < 0) {
    AdvSetResult(ctx, 0);
    CommandTraceTo(0, "error sound_read_reg ch ? [%d]", channel);
    return 1;
  }
  if (item < 0) {
    AdvSetResult(ctx, 0);
    CommandTraceTo(0, "error sound_read_reg no ? [%d]", item);
    return 1;
  }
  const int32_t value = Kuv().KuvSoundGetParamByType(bank, channel, item);
  AdvSetResult(ctx, value);
  CommandTrace("[%d] sound_read_reg type=%d, ch=%d, no=%d", value, bank, channel, item);
  return 1;
}

// The handle held by a script channel: false with *over for a channel past
// its family's range, false alone for an unknown type.
bool ChannelHandle(const GameContext* ctx, int32_t type, int32_t channel, SoundHandle* handle, bool* over) {
  const SoundState& s = ctx->sound;
  // The leading 0 lets type 1 to 4 index the table directly. A negative channel would pass the
  // limit test, so callers must refuse it first, as both do.
  const int32_t counts[] = {0, kVoiceSlotCount, kBgvChannelCount, kBgmChannelCount, kSeChannelCount};
  *over = false;
  if (type < 1 || type > 4) return false;
  if (channel >= counts[type]) {
    *over = true;
    return false;
  }
  switch (type) {
    case 1:
      *handle = s.voiceSlots[channel].handle;
      break;
    case 2:
      *handle = s.bgvChannels[channel].handle;
      break;
    case 3:
      *handle = s.bgmChannels[channel].handle;
      break;
    default:
      *handle = s.seChannels[channel].handle;
      break;
  }
  return true;
}

int SoundChToKuvCh(GameContext* ctx) {
  const int32_t type = AdvArgPop(ctx);
  const int32_t channel = AdvArgPop(ctx);
  if (channel < 0) {
    // A negative channel gives 0, while an unknown type, a channel past its range or a handle that
    // is not held gives -1.
    AdvSetResult(ctx, 0);
    CommandTraceTo(0, "error sound_ch_to_kuv_ch ch ? [%d]", channel);
    return 1;
  }
  SoundHandle h = 0;
  bool over = false;
  if (!ChannelHandle(ctx, type, channel, &h, &over)) {
    AdvSetResult(ctx, -1);
    if (over)
      CommandTraceTo(0, "error sound_ch_to_kuv_ch over ch, type=%d, ch=%d", type, channel);
    else
      CommandTrace("[%d] sound_ch_to_kuv_ch type=%d, ch=%d", -1, type, channel);
    return 1;
  }
  // A handle counts as held from 0x10000000 up, and its low four bits are the result: 0x10000003
  // gives 3. The trace shows the whole handle instead.
  const bool held = h >= 0x10000000u;
  AdvSetResult(ctx, held ? int32_t(h & 0xF) : -1);
  CommandTrace("[%d] sound_ch_to_kuv_ch type=%d, ch=%d", held ? int32_t(h) : -1, type, channel);
  return 1;
}

int SoundChToKuvChEx(GameContext* ctx) {
  const int32_t type = AdvArgPop(ctx);
  const int32_t channel = AdvArgPop(ctx);
  if (channel < 0) {
    AdvSetResult(ctx, 0);
    CommandTraceTo(0, "error sound_ch_to_kuv_ch_ex ch ? &H[%X]", channel);
    return 1;
  }
  SoundHandle h = 0;
  bool over = false;
  if (!ChannelHandle(ctx, type, channel, &h, &over)) {
    AdvSetResult(ctx, -1);
    if (over) CommandTraceTo(0, "error sound_ch_to_kuv_ch_ex over ch, type=%d, ch=%d", type, channel);
    return 1;
  }
  // The handle is given whole and without the held test, so an idle channel's stored word reaches
  // the script as it is.
  AdvSetResult(ctx, int32_t(h));
  CommandTrace("&H[%X] sound_ch_to_kuv_ch_ex type=%d, ch=%d", h, type, channel);
  return 1;
}

}  // namespace

void RegisterBgmCommands(CommandTable& table) {
  table.Set(CMD_bgm_play, BgmPlay);
  table.Set(CMD_bgm_stop, BgmStop);
  table.Set(CMD_bgm_set_volume, BgmSetVolume);
  table.Set(CMD_bgm_get_volume, BgmGetVolume);
  table.Set(CMD_bgm_get_auto_volume, BgmGetAutoVolume);
  table.Set(CMD_bgm_set_volume_users, BgmSetVolumeUsers);
  table.Set(CMD_bgm_set_auto_volume, BgmSetAutoVolume);
  table.Set(CMD_bgm_pause, BgmPause);
  table.Set(CMD_get_bgm_filename, GetBgmFilename);
  table.Set(CMD_bgm_load, BgmLoad);
  table.Set(CMD_bgm_play2, BgmPlay2);
  table.Set(CMD_set_master_volume, SetMasterVolume);
  table.Set(CMD_get_master_volume, GetMasterVolume);
  table.Set(CMD_mute_master_volume, MuteMasterVolume);
  table.Set(CMD_bgm_mute, BgmMute);
  table.Set(CMD_mute_bgm_auto_volume, MuteBgmAutoVolume);
  table.Set(CMD_get_bgm_status, GetBgmStatus);
  table.Set(CMD_get_bgm_pos, GetBgmPos);
  table.Set(CMD_get_bgm_ch, GetBgmCh);
  table.Set(CMD_sound_read_reg, SoundReadReg);
  table.Set(CMD_sound_ch_to_kuv_ch, SoundChToKuvCh);
  table.Set(CMD_sound_ch_to_kuv_ch_ex, SoundChToKuvChEx);
}
