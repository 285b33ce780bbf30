// The game's one platform task, "StartFunc", whose data is the GameState:
// the start callback creates it, its init runs in the first frame, its update
// in every later frame (the modules in a fixed order, then the scheduler
// decides whether and how the script runs), its release at the end on the UI
// thread during KuvUninit.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

constexpr int32_t kMainInitFailed = int32_t(0x80004005u);

// The StartCallback: 1 = go on, 0 = no task (the platform ends).
int AdvStartCallback();

// The task functions (the data is the GameState).
void AdvStartTaskInit(void* gameState);
void AdvStartTaskUpdate(void* gameState);
void AdvStartTaskRelease(void* gameState);

// 0, or kMainInitFailed after a trace to window 0 and KuvEnd.
int AdvMainInit(GameContext* ctx);
void AdvMainUpdate(GameContext* ctx);
void AdvScheduler(GameContext* ctx);
void AdvMainRelease(GameContext* ctx);

// Globals of the voice commands set once by the init.
struct VoiceGlobals {
  int32_t packed;        // the voice pack opens
  int32_t prefixLength;  // of the voice-pack prefix
  int32_t direct3D;      // Kuv3DIs at init
};
VoiceGlobals& AdvVoiceGlobals();

// The frame rate asked for while nothing skips.
constexpr int kGameFps = 60;
