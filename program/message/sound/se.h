// The 16 SE channels: load and play, waits on an SE, the prefix and
// per-channel extra volumes, the per-frame step and the snapshot block.
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

// The channel extra volume and frequency of a sound just loaded or started:
// with a name, every used SE-info entry whose prefix begins the name
// (case-sensitive; an empty prefix matches all) sets the channel volume, and
// then nothing else is done; otherwise the extra settings of the channel
// that holds the handle apply.
void AdvSeApplySettings(GameContext* ctx, SoundHandle handle, const char* name);

// 0 when no SE wait is pending; else 1, and the calling command does nothing
// more: the wait goes on (the command runs again next frame), or it ended
// (the script goes on after the command next frame). A click, Space, Enter
// or skipping fades the SE out and ends the wait.
int AdvSeWaitUpdate(GameContext* ctx);
// Starts the wait for channel's SE: the command runs again next frame and
// button input is locked until the wait ends (nothing while fast-forwarding).
void AdvSeWaitBegin(GameContext* ctx, int32_t channel);

// se_load on channel 0-15 with kind 0-2.
void AdvSeLoadChannel(GameContext* ctx, int32_t channel, uint32_t name, int32_t kind, char file[32]);
// se_play on channel 0-15.
void AdvSePlay(GameContext* ctx, int32_t channel, uint32_t flags, int32_t fade);
// se_play_ex (extra false) and se_play_ch_ex (extra true, with volume and
// frequency) on channel -1 (the first free) or 0-15, kind 0-2: the channel.
int32_t AdvSePlayEx(GameContext* ctx, int32_t channel, uint32_t name, uint32_t flags, int32_t fade, int32_t kind,
                    const int32_t* volumeFrequency, char file[32]);
// se_stop on -1 (all) or 0-15.
void AdvSeStop(GameContext* ctx, int32_t channel, int32_t fade);
// se_unload on -1 (all) or 0-15.
void AdvSeUnload(GameContext* ctx, int32_t channel);

// The per-frame step: finished sounds not from se_load are released.
void AdvSeUpdate(GameContext* ctx);
// Releases all 16 channels; an SE wait ends with them.
void AdvSeReleaseAll(GameContext* ctx);

// The snapshot block: u32 sePendingPan, the 4 SE-info entries (176 bytes),
// the 16 channel extras (192), the 16 channel records (1024), each block
// written on its own. AdvSeLoad reads all four back and reloads the
// looping sounds (restarted with a 2000 ms fade-in) and the se_load sounds
// (silent).
void AdvSePendingPanSave(GameContext* ctx, host::ByteCursor& c);
void AdvSeInfoSave(GameContext* ctx, host::ByteCursor& c);
void AdvSeExtraSave(GameContext* ctx, host::ByteCursor& c);
void AdvSeChannelsSave(GameContext* ctx, host::ByteCursor& c);
void AdvSeLoad(GameContext* ctx, host::ByteCursor& c);
constexpr size_t kSeInfoBlockBytes = 4 * 44;
constexpr size_t kSeExtraBlockBytes = 16 * 12;
constexpr size_t kSeChannelsBlockBytes = 16 * 64;
constexpr size_t kSeBlockBytes = 4 + kSeInfoBlockBytes + kSeExtraBlockBytes + kSeChannelsBlockBytes;
