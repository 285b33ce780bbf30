// Script access to a layer's pixels. A script never sees an address: a lock
// gives it a token, the base of a window over the layer's pixel bytes in a
// 32-bit space of the game's own (0 is never valid; windows of live locks
// never overlap), and every access checks that pointer + offset lies inside
// a live window of the layer it names. A token holds no platform lock: each
// access locks and unlocks the sprite, so frames keep drawing meanwhile.
#pragma once
#include <cstdint>

#include "kuv/include/kuv.h"

struct GameContext;

// Starts a token over layer's sprite (replacing the layer's earlier one);
// the token (0 when the sprite does not lock) and the pitch in pixels.
uint32_t AdvLockTokenStart(int32_t layer, KuvHandle sprite, int32_t* pitch);
// Ends the layer's token.
void AdvLockTokenEnd(int32_t layer);
// Every token ended.
void AdvLockTokensReset();

// The pixel bytes behind a layer's token, locked for one access: valid()
// when pointer names the layer's live window (the layer still shows the
// sprite it locked) and pointer - base + offset .. + count stays inside.
class LockedBytes {
 public:
  LockedBytes(GameContext* ctx, int32_t layer, uint32_t pointer);
  ~LockedBytes();
  LockedBytes(const LockedBytes&) = delete;
  LockedBytes& operator=(const LockedBytes&) = delete;
  bool valid() const { return bytes_ != nullptr; }
  // Byte position of pointer + offset in the window, or -1 when fewer than
  // count bytes from there are inside.
  int64_t At(int64_t offset, int64_t count) const;
  // Position of pointer itself in the window.
  int64_t Start() const { return start_; }
  // Position of another pointer into the same window, or -1 outside it.
  int64_t StartOf(uint32_t pointer) const {
    const int64_t at = int64_t(pointer) - int64_t(base_);
    return bytes_ && at >= 0 && at < size_ ? at : -1;
  }
  int64_t size() const { return size_; }
  uint8_t* bytes() const { return bytes_; }

 private:
  KuvHandle sprite_ = 0;
  uint8_t* bytes_ = nullptr;
  int64_t size_ = 0;
  int64_t start_ = 0;
  uint32_t base_ = 0;
  bool locked_ = false;
};
