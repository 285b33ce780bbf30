// The one sound loader, the pan mappings and the volume conventions that
// every sound command shares.
//
// Script volumes are 0..100, stored x 100; getters give stored x 100 / 10000.
// A platform type volume is a volume word times its 0/1 on-factor.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Platform sound types of the three SE kinds; also the index of the kind's
// seVolume / seOn words.
constexpr int kSeKindType[kSeKindCount] = {5, 4, 6};

// Loads name (no extension) into a free platform channel of the type,
// trying ".ogg" then ".wav"; a type-4 load with a gain above 1 has every
// sample amplified by it. While fast-forwarding nothing is loaded: a BGM
// (type 3) gets a reserved silent channel, everything else 0. A failure
// traces "sound load error [%s]" (window 0) for every type but voices (1).
SoundHandle AdvSoundLoad(GameContext* ctx, const char* name, int type, float gain, const SoundLoopInfo* loop);
// The same without the fast-forward test: reads no game state, so the work
// thread may call it.
SoundHandle AdvSoundFileLoad(const char* name, int type, float gain, const SoundLoopInfo* loop);

// Button input locked with no end (a wait on a sound begins), and the lock
// ended.
void AdvSoundInputLockEndless(GameContext* ctx);
void AdvSoundInputLockEnd(GameContext* ctx);

// Pans in platform units: the screen's left edge -panAmplitude, its centre
// 0, its right edge +panAmplitude; a position index 0..20 (10 the centre).
int32_t AdvPanFromX(const GameContext* ctx, int32_t x);
int32_t AdvPanFromIndex(const GameContext* ctx, int32_t index);

// A platform volume of a script's 0..100 (x 100, held to 0..10000).
int AdvSoundChannelVolume(int64_t percent);
// Sets a platform type volume from a volume word and its on-factor.
void AdvSoundTypeVolumeSet(int type, int32_t volume, int32_t on);
// The master volume word and its factor to the platform's primary volume.
void AdvSoundPrimaryVolumeSet(const SoundState& s);
// A script volume 0..100 as stored (x 100), formed without overflow.
int32_t AdvSoundScriptVolume(int32_t volume);
// A stored volume as a getter gives it (x 100 / 10000).
int32_t AdvSoundVolumeGet(int32_t stored);

// A float made int as the platform takes it: truncated, held to the int range.
int32_t AdvSoundFloatToInt(float v);

// The name of a file-name operand (marking the file seen); for a string
// variable the name is also kept in keep (32 bytes), since string variables
// change before a save is loaded.
void AdvSoundNameResolve(GameContext* ctx, uint32_t operand, char name[32], char keep[32]);
// The name of a record read back from a snapshot: the kept name for a
// string-variable operand, else the operand resolved (marking it seen).
void AdvSoundNameRestore(GameContext* ctx, uint32_t operand, char keep[32], char name[32]);
