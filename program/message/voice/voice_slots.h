// The 9 voice slots (0-7 voices, 8 the system voice): a voice or a voice set
// ("<name>.mix", up to 8 voices started together) loaded and started at
// once or prepared on the work thread and started later, the voice wait,
// the voice-call hooks and the release.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Voice flags.
constexpr uint32_t kVoiceLoop = 0x001;
constexpr uint32_t kVoiceWait = 0x002;
constexpr uint32_t kVoiceFade = 0x004;
constexpr uint32_t kVoiceNoSkipTest = 0x008;
constexpr uint32_t kVoiceNoBgmLower = 0x100;

// The skip bits under which no voice is loaded: skip on, Ctrl, fast-forward.
constexpr uint32_t kVoiceSkipBits = 0x35;

// The voice pack: names that begin with its prefix are dropped while the
// pack is missing.
bool AdvVoicePackDropped(const char* name);

// The job of a load on the work thread.
struct VoiceLoadContext {
  GameContext* ctx;
  int32_t slot;
  const char* name;
  uint32_t flags;
  int32_t fade;
  int32_t skipTest;
};

// 0 nothing played (empty name, failed load, a pack voice without the pack
// while skipping), 1 not played because skipping, 2 started. slot is 0-8.
int AdvVoicePlay(GameContext* ctx, int32_t slot, const char* name, uint32_t flags, int32_t fade, bool skipTest);
// On the work thread: what AdvVoicePlay loads, started by nothing; 2 when
// something was prepared, 0 when the single voice failed.
int32_t AdvVoiceRead(void* job);
// Starts every loaded slot 0-7 (fade-in with 0x004, loop with 0x001).
void AdvVoicePlayLoaded(GameContext* ctx, uint32_t flags, int32_t fade);
// 2 when nothing skips; else 0 for a dropped pack voice, 1 after the file check.
int AdvVoiceSkipTest(GameContext* ctx, const char* name);
// Releases slot 0-8, or 0-7 for -1, after the voice-call end; the
// background voices resume unless slot is 8.
void AdvVoiceStop(GameContext* ctx, int32_t slot);
// Releases slots 0-7 that hold a sound (records zeroed).
void AdvVoiceSlotsRelease(GameContext* ctx);
// 0 when no voice wait is pending; else 1 and the calling command does
// nothing more.
int AdvVoiceWaitUpdate(GameContext* ctx);

// The voice-call entry whose prefix begins the window's voice name, -1 none.
int AdvVoiceCallFind(GameContext* ctx);
// The hooks run the script at once from inside the calling command; one
// runs at a time, a nested one is skipped with a trace.
void AdvVoiceCallStart(GameContext* ctx);
void AdvVoiceCallEnd(GameContext* ctx);

// 1 when the master and voice volumes are on and a slot 0-7 holds a sound
// with a channel volume above 0.
int AdvVoiceAudibleIs(GameContext* ctx);
// 1 while a slot 0-7 plays and no voice is audible.
int AdvVoiceMutedIs(GameContext* ctx);
// Auto advance waits: a slot 0-7 plays and the voice is not muted.
int AdvVoiceWaitIs(GameContext* ctx);
// 1 when a slot 0-7 holds a playing sound.
int AdvVoicePlayingIs(GameContext* ctx);

// Only with voice checking on: mode 0 traces "voice file read : %s", mode 1
// reads the voice set file of the name.
void AdvVoiceFileCheck(GameContext* ctx, const char* name, int mode);

// Reset and exit: waits for a pending load job, then releases the
// background voices and the voice slots, clears the wait and the auto-pan
// table.
void AdvVoiceRelease(GameContext* ctx);

// The reset's part of the SoundState: the voice-call entries.
void AdvVoiceCallsClear(GameContext* ctx);

// The voice-load pending flag: set while the work thread fills the slots;
// the per-frame voice step stands aside meanwhile.
bool AdvVoiceLoadPendingIs();
void AdvVoiceLoadPendingSet(bool pending);
