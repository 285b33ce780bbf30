// The 8 background-voice channels: voices under the scene, often looping,
// paused while a foreground voice with their key speaks, restarted after a
// load when they loop.
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

// Records zeroed with enable 1 (the init); the same after releasing every
// channel (reset and exit).
void AdvBgvChannelsInit(GameContext* ctx);
void AdvBgvReleaseAll(GameContext* ctx);

// With a name: every channel with a sound, set for the automatic pause and
// not paused by the script, whose key begins the name pauses over 100 ms.
// Without one (null): every such channel resumes over 1000 ms.
void AdvBgvAutoPause(GameContext* ctx, const char* name);
// 1 when a channel holds a playing sound.
int AdvBgvIsPlaying(GameContext* ctx);

// bgv_play on channel -1 (the first free, else 0) or 0-7: the channel used;
// file receives the resolved name.
int32_t AdvBgvPlay(GameContext* ctx, int32_t channel, uint32_t name, uint32_t flags, int32_t fade, char file[32]);
// bgv_stop on -1 (all) or 0-7: the fade time used.
int32_t AdvBgvStop(GameContext* ctx, int32_t channel, int32_t fade);
// bgv_pause on -1 (all) or 0-7.
void AdvBgvPause(GameContext* ctx, int32_t channel, int32_t pause, int32_t fade);

// The per-frame part: a channel whose sound stopped and that neither waits
// for its automatic resume, nor is paused, nor loops, is released.
void AdvBgvUpdate(GameContext* ctx);

// The snapshot block: the 8 records, 92 bytes each. A load restarts the
// looping ones with a 2000 ms fade-in; one saved paused is paused again.
constexpr size_t kBgvBlockBytes = kBgvChannelCount * 92;
void AdvBgvSave(GameContext* ctx, host::ByteCursor& c);
void AdvBgvLoad(GameContext* ctx, host::ByteCursor& c);
bool AdvBgvCheck(const GameContext* ctx, host::ByteCursor& c);
