// The .ani player: small byte-code programs that animate one graphic object
// (moves, turns, scales, fades, cells, waits, jumps, child programs). 128
// player slots numbered 1-128; an object that has a program holds its slot
// number. What a running step does goes into the object's step channels,
// what a finished step did into its .ani channel, which is folded into the
// kept offsets (keep flag 0) or dropped when the player is released.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

struct GraphicObject;
struct AniPlayer;

constexpr int kAniSlots = 128;
constexpr int kAniChildren = 8;
// Opcodes one player may run in one frame; past it the frame's interpretation
// ends as after a yield, so a loop without a wait is sliced across frames.
constexpr int kAniOpcodeBudget = 4096;
// Live steps per player; further step opcodes create nothing.
constexpr int kAniStepLimit = 1024;

enum AniState : int32_t {
  kAniChildNew = 0,
  kAniPrologue = 1,
  kAniRunning = 2,
  kAniWaiting = 3,
  kAniLoaded = 4,
};

// Loads "<name>.ani" into the lowest free slot for object; 1 on success (the
// object then holds the slot number), 0 on failure (the object holds 0).
int AdvAnimLoad(const char* name, GraphicObject* object);
// Starts a loaded player (state 4); 0 for a slot above 128, else 1.
int AdvAnimPlayerStart(int32_t slot);
// Releases the player of a slot in use.
void AdvAnimUnload(int32_t slot);
// One frame of a player: 0 when it is not in use or its program ended.
int AdvAnimUpdate(AniPlayer* player);
void AdvAnimRelease(AniPlayer* player);
void AdvAnimReleaseAll();
// The per-frame pass over the loaded players, newest first: children, then
// the player.
void AdvAnimPass();

// Queries for tests and tools.
AniPlayer* AdvAnimSlot(int32_t slot);  // null above 128 or for 0
int32_t AdvAnimState(int32_t slot);    // -1 for a slot not in use
int AdvAnimStepCount(int32_t slot);    // the player's live steps
int AdvAnimLoadedCount();              // players in the list
bool AdvAnimChildLive(int32_t slot, int child);

// Sets the graphics module's later entries and the engine's animation hooks.
struct EngineHooks;
void AdvAnimHooksInstall(EngineHooks& hooks);
