// Live states of started sections: zero-filled counted blocks behind 32-bit
// ids (a slot and its generation), so that action lines hold no address and
// an id that outlived its block finds nothing.
#pragma once
#include <cstddef>
#include <cstdint>

// A started section whose kind keeps no block.
constexpr uint32_t kActionMarker = 0xFFFFFFFFu;

// A new zero-filled block of bytes; 0 when no memory or no slot is left.
uint32_t AdvActionStateNew(size_t bytes);
// The block of an id; null for 0, the marker and ids no longer live.
void* AdvActionStateGet(uint32_t id);
template <typename T>
T* AdvActionStateOf(uint32_t id) {
  return static_cast<T*>(AdvActionStateGet(id));
}
// Frees the block of a live id; anything else is left alone.
void AdvActionStateFree(uint32_t id);
// Blocks live now.
int AdvActionStateCount();
