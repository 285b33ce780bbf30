// Per-character voice volumes and voice auto-pan: both chosen by the
// beginning of a voice file's name.
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

// name begins with prefix, without letter case, over the prefix's length
// (at most 31 bytes); an empty prefix matches every name.
bool AdvVoicePrefixIs(const char* prefix, const char* name);

// The character entry of a voice name: the first used entry of 0-63 whose
// prefix begins it, else null.
const VoiceCharEntry* AdvVoiceCharFind(const GameContext* ctx, const char* name);

// The channel volume of a voice just loaded: 10000 unless charVolumeOn is
// set and the name is a character voice name ("vo" in either case, at least
// 4 bytes, the third at or above '0'); then the matching entry, or the
// default one, gives enabled ? volume x 100 : 0.
void AdvVoiceVolumeApply(GameContext* ctx, SoundHandle handle, const char* name);

// Fills state from the first auto-pan entry with a non-empty prefix that
// begins the name (mode 2); 0 with the state cleared when none does.
int AdvAutoPanLookup(const GameContext* ctx, const char* name, AutoPanState* state);

// The pan of a managed voice: a fixed position, or the horizontal centre of
// the object's sprite; the platform is called only when the pan changes. An
// object that is missing, not allocated or without a sprite leaves it.
void AdvVoiceAutoPan(GameContext* ctx, SoundHandle handle, AutoPanState* state);

// Both settings for a voice just loaded, as the voice flags allow (0x040 no
// per-character volume, 0x080 no auto-pan). Without objectPan (the work
// thread, which must not read the object pool) an object's pan is left to
// the per-frame step.
void AdvVoiceSettingsApply(GameContext* ctx, SoundHandle handle, const char* name, uint32_t flags, AutoPanState* state,
                           bool objectPan = true);

// The snapshot block: the 16 auto-pan entries, 40 bytes each.
constexpr size_t kAutoPanBlockBytes = kAutoPanCount * 40;
void AdvAutoPanSave(GameContext* ctx, host::ByteCursor& c);
void AdvAutoPanLoad(GameContext* ctx, host::ByteCursor& c);
bool AdvAutoPanCheck(const GameContext* ctx, host::ByteCursor& c);
