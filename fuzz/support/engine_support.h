// The engine targets' game state: one block for the process, cleared before
// each input as the platform would hand it over, except for the action
// lists (most of its size), which the targets leave empty or reset first.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "program/engine/state/data_format.h"
#include "program/engine/state/game_state.h"

namespace fuzz {

inline GameState* FreshState() {
  static GameState* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  char* base = reinterpret_cast<char*>(gs);
  const size_t actions = offsetof(GameState, ctx) + offsetof(GameContext, actions);
  const size_t after = actions + sizeof(ActionEngine);
  std::memset(base, 0, actions);
  std::memset(base + after, 0, sizeof(GameState) - after);
  return gs;
}

// Writes File.dat, Text.dat, Mem.dat and Point.dat from the input: four
// 16-bit lengths, then the four files with plain payloads. A '$' at byte 0
// marks a scrambled table, and the payload is scrambled here as the builder
// does, so that mutations act on the plain bytes.
inline void WriteSideTables(Input& in) {
  static constexpr const char* kTables[] = {"File.dat", "Text.dat", "Mem.dat", "Point.dat"};
  uint16_t lengths[4];
  for (uint16_t& n : lengths) n = in.U16();
  for (int t = 0; t < 4; ++t) {
    std::string file(in.Take(lengths[t]));
    if (file.size() > kDataHeaderSize && uint8_t(file[0]) == kDataScrambledMark)
      AdvDataScramble(reinterpret_cast<uint8_t*>(file.data()) + kDataHeaderSize,
                      uint32_t(file.size() - kDataHeaderSize));
    Write(kTables[t], file);
  }
}

}  // namespace fuzz
