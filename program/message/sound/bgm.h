// The two BGM channels: play, load and start later, stop with a fade, the
// per-channel volume ramps, the lowered level while a voice speaks, the
// per-frame step and the snapshot block.
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

// Zeroes every record that is not waiting for bgm_play2 and whose platform
// channel is neither reserved, loaded nor playing any more.
void AdvBgmChannelCheck(GameContext* ctx);

// bgm_play on channel -1, 0 or 1 (the caller has checked it): the channel
// used, and in *fadeUsed the fade time as used. -1 moves the music of channel 0 to channel 1 when a platform
// channel is free for the new music, so that the two can cross-fade.
int32_t AdvBgmPlay(GameContext* ctx, int32_t channel, uint32_t name, uint32_t flags, int32_t fade, int32_t start,
                   int32_t loop, int32_t end, int32_t* fadeUsed);
// bgm_load on channel 0 or 1: loaded, started by AdvBgmPlay2.
void AdvBgmLoadChannel(GameContext* ctx, int32_t channel, uint32_t name, int32_t start, int32_t loop, int32_t end);
// bgm_play2: the fade time as used.
int32_t AdvBgmPlay2(GameContext* ctx, int32_t channel, uint32_t flags, int32_t fade);
// bgm_stop on -1 (both), 0 or 1: the fade time as used.
int32_t AdvBgmStop(GameContext* ctx, int32_t channel, int32_t fade);
// bgm_pause on -1 (channel 0), 0 or 1.
void AdvBgmPause(GameContext* ctx, int32_t channel, int32_t pause, int32_t fade);

// A ramp of channel 0 or 1's volume to target over time ms, folding a
// running ramp's progress in first.
void AdvBgmVolumeRampStart(GameContext* ctx, int32_t channel, int32_t target, uint32_t time);
// One ramp step: the channel volume where the ramp stands now.
void AdvBgmVolumeRamp(GameContext* ctx, int32_t channel);

// The platform BGM type volume while a voice speaks (lowered) or not.
void AdvBgmAutoVolumeApply(GameContext* ctx, bool lowered);
// The BGM type volume from bgmVolume and bgmOn.
void AdvBgmTypeVolumeApply(const GameContext* ctx);

// Releases both channels; the type volume back to bgmVolume x bgmOn.
void AdvBgmRelease(GameContext* ctx);
// The per-frame step: stopped sounds released, ramps stepped.
void AdvBgmUpdate(GameContext* ctx);

// The snapshot block: 2 records of 92 bytes. A record without music or
// fading out is saved as zeros, a running ramp as finished; a load restarts
// both records looping with a 3000 ms fade-in (unless a backlog jump file is
// being restored).
void AdvBgmSave(GameContext* ctx, host::ByteCursor& c);
void AdvBgmLoad(GameContext* ctx, host::ByteCursor& c);
bool AdvBgmCheck(const GameContext* ctx, host::ByteCursor& c);
constexpr size_t kBgmBlockBytes = 2 * 92;

// The stored form of one record.
void AdvBgmChannelLayout(host::ByteCursor& c, BgmChannel& r);
