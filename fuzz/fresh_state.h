// The game state of the engine fuzzers: one block for every input, cleared
// as the platform would hand it over except for the action lists (most of
// its size), which neither the VM nor a snapshot restore touches yet.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "program/engine/state/game_state.h"

inline GameState* FuzzFreshState() {
  static GameState* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  char* base = reinterpret_cast<char*>(gs);
  size_t actions = offsetof(GameState, ctx) + offsetof(GameContext, actions);
  size_t after = actions + sizeof(ActionEngine);
  std::memset(base, 0, actions);
  std::memset(base + after, 0, sizeof(GameState) - after);
  return gs;
}
