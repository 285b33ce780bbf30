// Group 0x05: sound effects.
#include <cstdio>
#include <cstring>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/sound/se.h"
#include "program/message/sound/sound_loader.h"

namespace {

// Channels and kinds are compared unsigned: a negative number is out of
// range as well.
bool IsChannel(int32_t channel) { return uint32_t(channel) < uint32_t(kSeChannelCount); }
bool IsKind(int32_t kind) { return uint32_t(kind) < uint32_t(kSeKindCount); }
bool IsEntry(int32_t entry) { return uint32_t(entry) < uint32_t(kSeInfoCount); }

int Refused(GameContext* ctx, int32_t value) {
  CommandTraceTo(0, "sound ch entry error [%d]", value);
  AdvSetResult(ctx, 0);
  return 0;
}

int SeLoad(GameContext* ctx) {
  const uint32_t name = uint32_t(AdvArgPop(ctx));
  const int32_t channel = AdvArgPop(ctx);
  const int32_t kind = AdvArgPop(ctx);
  if (!IsChannel(channel)) return 0;
  if (!IsKind(kind)) return Refused(ctx, kind);
  char file[32] = {};
  AdvSeLoadChannel(ctx, channel, name, kind, file);
  CommandTrace("se_load  %s, %d, %d", file, channel, kind);
  return 1;
}

int SePlay(GameContext* ctx) {
  if (AdvSeWaitUpdate(ctx)) return 1;
  const int32_t channel = AdvArgPop(ctx);
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  const int32_t fade = AdvArgPop(ctx);
  if (!IsChannel(channel)) return 0;
  AdvSePlay(ctx, channel, flags, fade);
  CommandTrace("se_play  %d, %d, %d", channel, int32_t(flags), fade);
  return 1;
}

// se_play_ex and se_play_ch_ex after their own arguments.
int PlayEx(GameContext* ctx, int32_t channel, uint32_t name, uint32_t flags, int32_t fade, int32_t kind,
           const int32_t* volumeFrequency) {
  if (channel != -1 && !IsChannel(channel)) return 0;
  if (!IsKind(kind)) return Refused(ctx, kind);
  char file[32] = {};
  const int32_t used = AdvSePlayEx(ctx, channel, name, flags, fade, kind, volumeFrequency, file);
  AdvSetResult(ctx, used);
  if (!file[0]) {
    const std::string resolved = CommandFileName(ctx, name);
    std::snprintf(file, sizeof file, "%s", resolved.c_str());
  }
  if (volumeFrequency)
    CommandTrace("se_play_ch_ex [%d]ch  %s, %d, %d, %d, %d, %d", used, file, int32_t(flags), fade, kind,
                 volumeFrequency[0], volumeFrequency[1]);
  else
    CommandTrace("se_play_ex [%d]ch  %s, %d, %d, %d", used, file, int32_t(flags), fade, kind);
  return 1;
}

int SePlayEx(GameContext* ctx) {
  if (AdvSeWaitUpdate(ctx)) return 1;
  const int32_t channel = AdvArgPop(ctx);
  const uint32_t name = uint32_t(AdvArgPop(ctx));
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  const int32_t fade = AdvArgPop(ctx);
  const int32_t kind = AdvArgPop(ctx);
  return PlayEx(ctx, channel, name, flags, fade, kind, nullptr);
}

int SePlayChEx(GameContext* ctx) {
  if (AdvSeWaitUpdate(ctx)) return 1;
  const int32_t channel = AdvArgPop(ctx);
  const uint32_t name = uint32_t(AdvArgPop(ctx));
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  const int32_t fade = AdvArgPop(ctx);
  const int32_t kind = AdvArgPop(ctx);
  int32_t volumeFrequency[2];
  volumeFrequency[0] = AdvArgPop(ctx);
  volumeFrequency[1] = AdvArgPop(ctx);
  return PlayEx(ctx, channel, name, flags, fade, kind, volumeFrequency);
}

int SeStop(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const int32_t fade = AdvArgPop(ctx);
  if (channel != -1 && !IsChannel(channel)) return 0;
  AdvSeStop(ctx, channel, fade);
  CommandTrace("se_stop  %d, %d", channel, fade);
  return 1;
}

int SeSetVolume(GameContext* ctx) {
  const int32_t volume = AdvArgPop(ctx);
  const int32_t kind = AdvArgPop(ctx);
  if (!IsKind(kind)) {
    CommandTraceTo(0, "*** channel error se_set_volume [%d]", kind);
    return 0;
  }
  SoundState& s = ctx->sound;
  s.seVolume[kind] = AdvSoundScriptVolume(volume);
  AdvSoundTypeVolumeSet(kSeKindType[kind], s.seVolume[kind], s.seOn[kind]);
  CommandTrace("se_set_volume %d", s.seVolume[kind]);
  return 1;
}

int SeGetVolume(GameContext* ctx) {
  const int32_t kind = AdvArgPop(ctx);
  if (!IsKind(kind)) {
    CommandTraceTo(0, "*** channel error se_get_volume [%d]", kind);
    return 0;
  }
  const int32_t v = AdvSoundVolumeGet(ctx->sound.seVolume[kind]);
  AdvSetResult(ctx, v);
  CommandTrace("[%d] se_get_volume", v);
  return 1;
}

int SeUnload(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  if (channel != -1 && !IsChannel(channel)) {
    CommandTraceTo(0, "channel error : se_unload [%d]", channel);
    return 0;
  }
  AdvSeUnload(ctx, channel);
  CommandTrace("se_unload %d", channel);
  return 1;
}

int SeWait(GameContext* ctx) {
  if (AdvSeWaitUpdate(ctx)) return 1;
  const int32_t channel = AdvArgPop(ctx);
  if (!IsChannel(channel)) return 0;
  AdvSeWaitBegin(ctx, channel);
  CommandTrace("se_wait  %d", channel);
  return 1;
}

int SetSeInfo(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const uint32_t prefix = uint32_t(AdvArgPop(ctx));
  const int32_t volume = AdvArgPop(ctx);
  const int32_t enable = AdvArgPop(ctx);
  if (!IsEntry(entry)) {
    CommandTraceTo(0, "channel error : set_se_info[%d]", entry);
    return 1;
  }
  SeInfoEntry& e = ctx->sound.seInfo[entry];
  char name[32] = {};
  AdvGetFileName(ctx, name, prefix, 0);
  if (!name[0]) {
    e.used = e.enable = e.volume = 0;
    CommandTrace("set_se_info  relase");
    return 1;
  }
  e.enable = enable;
  e.used = 1;
  e.volume = volume;
  std::memcpy(e.prefix, name, sizeof e.prefix);
  CommandTrace("set_se_info  %d, %s, %d, %d", entry, name, volume, enable);
  return 1;
}

int GetSeExVolume(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  if (!IsEntry(entry)) {
    CommandTraceTo(0, "channel error : get_se_ex_volume[%d]", entry);
    return 1;
  }
  const SeInfoEntry& e = ctx->sound.seInfo[entry];
  if (!e.used) {
    CommandTraceTo(0, "initialize error : _se_enable [%d]", entry);
    return 1;
  }
  AdvSetResult(ctx, e.volume);
  CommandTrace("[%d] get_se_ex_volume %d", e.volume, entry);
  return 1;
}

int SetSeExVolume(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const int32_t volume = AdvArgPop(ctx);
  if (!IsEntry(entry)) {
    CommandTraceTo(0, "channel error : set_se_ex_volume[%d]", entry);
    return 1;
  }
  SeInfoEntry& e = ctx->sound.seInfo[entry];
  e.used = e.enable = 1;
  e.volume = volume;
  CommandTrace("set_se_ex_volume %d, %d", entry, volume);
  return 1;
}

int SeEnable(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const int32_t value = AdvArgPop(ctx);
  if (!IsEntry(entry)) {
    CommandTraceTo(0, "channel error : se_enable[%d]", entry);
    return 1;
  }
  SeInfoEntry& e = ctx->sound.seInfo[entry];
  if (!e.used) {
    CommandTraceTo(0, "initialize error : se_enable [%d]", entry);
    return 1;
  }
  e.enable = value;
  CommandTrace("se_enable  %d, %d", entry, value);
  return 1;
}

int IsSeEnable(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  if (!IsEntry(entry)) {
    CommandTraceTo(0, "channel error : is_se_enable[%d]", entry);
    return 1;
  }
  const SeInfoEntry& e = ctx->sound.seInfo[entry];
  if (!e.used) {
    AdvSetResult(ctx, -1);
    CommandTraceTo(0, "initialize error : se_enable [%d]", entry);
    return 1;
  }
  AdvSetResult(ctx, e.enable);
  CommandTrace("[%d] is_se_enable  %d, %d", e.enable, entry, e.used);
  return 1;
}

int SeSetPan(GameContext* ctx) {
  SoundState& s = ctx->sound;
  s.sePendingPan = AdvPanFromIndex(ctx, AdvArgPop(ctx));
  CommandTrace("se_set_pan  %d", s.sePendingPan);
  return 1;
}

int SeMute(GameContext* ctx) {
  const int32_t mute = AdvArgPop(ctx);
  const int32_t kind = AdvArgPop(ctx);
  if (!IsKind(kind)) {
    CommandTraceTo(0, "*** channel error se_mute [%d]", kind);
    return 0;
  }
  SoundState& s = ctx->sound;
  s.seOn[kind] = !mute;
  AdvSoundTypeVolumeSet(kSeKindType[kind], s.seVolume[kind], s.seOn[kind]);
  CommandTrace("se_mute %d, %d", mute, kind);
  return 1;
}

int SeSetFreq(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const int32_t frequency = AdvArgPop(ctx);
  const int32_t apply = AdvArgPop(ctx);
  if (!IsChannel(channel)) return 0;
  SeChannelExtra& e = ctx->sound.seChannelExtra[channel];
  e.flags = (e.flags & ~2u) | (frequency > 0 ? 2u : 0u);
  e.frequency = frequency > 0 ? frequency : 0;
  if (apply) Kuv().KuvSoundSetFreq(ctx->sound.seChannels[channel].handle, frequency);
  CommandTrace("se_set_freq  %d, %d", channel, frequency);
  return 1;
}

int SeGetChFreq(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  if (!IsChannel(channel)) return Refused(ctx, channel);
  const int32_t frequency = Kuv().KuvSoundGetFreq(ctx->sound.seChannels[channel].handle);
  AdvSetResult(ctx, frequency);
  CommandTrace("se_get_ch_freq  %d => [%d]", channel, frequency);
  return 1;
}

int SeSetChVolume(GameContext* ctx) {
  const int32_t channel = AdvArgPop(ctx);
  const int32_t volume = AdvArgPop(ctx);
  const int32_t apply = AdvArgPop(ctx);
  if (!IsChannel(channel)) return 0;
  SeChannelExtra& e = ctx->sound.seChannelExtra[channel];
  e.flags = (e.flags & ~1u) | (volume >= 0 ? 1u : 0u);
  e.volume = volume >= 0 ? volume : 0;
  if (apply) AdvSeApplySettings(ctx, ctx->sound.seChannels[channel].handle, nullptr);
  CommandTrace("se_set_ch_volume  %d, %d, %d", channel, volume, apply);
  return 1;
}

}  // namespace

void RegisterSeCommands(CommandTable& table) {
  table.Set(CMD_se_load, SeLoad);
  table.Set(CMD_se_play, SePlay);
  table.Set(CMD_se_play_ex, SePlayEx);
  table.Set(CMD_se_stop, SeStop);
  table.Set(CMD_se_set_volume, SeSetVolume);
  table.Set(CMD_se_get_volume, SeGetVolume);
  table.Set(CMD_se_unload, SeUnload);
  table.Set(CMD_se_wait, SeWait);
  table.Set(CMD_set_se_info, SetSeInfo);
  table.Set(CMD_get_se_ex_volume, GetSeExVolume);
  table.Set(CMD_set_se_ex_volume, SetSeExVolume);
  table.Set(CMD_se_enable, SeEnable);
  table.Set(CMD_is_se_enable, IsSeEnable);
  table.Set(CMD_se_set_pan, SeSetPan);
  table.Set(CMD_se_mute, SeMute);
  table.Set(CMD_se_set_freq, SeSetFreq);
  table.Set(CMD_se_get_ch_freq, SeGetChFreq);
  table.Set(CMD_se_play_ch_ex, SePlayChEx);
  table.Set(CMD_se_set_ch_volume, SeSetChVolume);
}
