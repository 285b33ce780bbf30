/*
 * Hands out numeric windows that stand for a layer's pixel bytes and turns a pointer into such a
 * window back into a locked buffer. Starting a token measures the sprite and reserves a range of
 * numbers, one token per layer. An access checks the number against that range and the layer's
 * current sprite before it locks, and the destructor unlocks.
 */
#include "program/graphics/pixel/lock_tokens.h"

#include <algorithm>

#include "program/engine/state/game_state.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

namespace {

// Windows start at 64 KiB and are 64 KiB aligned, so small negative or
// stray values never land in one.
constexpr uint64_t kSpaceStart = 0x10000;
constexpr uint64_t kSpaceEnd = 0x100000000ull;
constexpr uint64_t kAlign = 0x10000;

struct Token {
  bool live = false;
  uint32_t base = 0;
  uint64_t size = 0;
  KuvHandle sprite = 0;
};
Token g_tokens[kLayerCount];
uint64_t g_next = kSpaceStart;

bool Overlaps(uint64_t base, uint64_t size) {
  for (const Token& t : g_tokens)
    if (t.live && base < t.base + t.size && t.base < base + size) return true;
  return false;
}

// A free window of size bytes: after the last one given, from the start of
// the space again when that runs out.
uint32_t Place(uint64_t size) {
  // Rounded up to 64 KiB plus a spare 64 KiB, so at placing time a gap follows the window: 100000
  // bytes take 196608.
  const uint64_t span = (size + kAlign - 1) / kAlign * kAlign + kAlign;
  for (int round = 0; round < 2; ++round) {
    // Searching onward from the last window, not from the first free one, delays the reuse of
    // ended bases.
    for (uint64_t base = g_next; base + span <= kSpaceEnd; base += kAlign) {
      if (Overlaps(base, span)) continue;
      g_next = base + span;
      return uint32_t(base);
    }
    g_next = kSpaceStart;
  }
  return 0;
}

}  // namespace

uint32_t AdvLockTokenStart(int32_t layer, KuvHandle sprite, int32_t* pitch) {
  *pitch = 0;
  if (layer < 0 || layer >= kLayerCount) return 0;
  // Ended first, so the old window cannot block the search and a failed start leaves no token.
  AdvLockTokenEnd(layer);
  KuvApi& kuv = Kuv();
  int p = 0, h = 0;
  // Locked only to learn the size.
  if (!kuv.KuvSpriteLock(sprite, &p, &h)) return 0;
  kuv.KuvSpriteUnlock(sprite);
  if (p <= 0 || h <= 0) return 0;
  const uint64_t size = uint64_t(p) * uint64_t(h) * 4;
  const uint32_t base = Place(size);
  if (!base) return 0;
  g_tokens[layer] = Token{true, base, size, sprite};
  *pitch = p;
  return base;
}

void AdvLockTokenEnd(int32_t layer) {
  if (layer >= 0 && layer < kLayerCount) g_tokens[layer] = Token{};
}

void AdvLockTokensReset() {
  for (Token& t : g_tokens) t = Token{};
  g_next = kSpaceStart;
}

LockedBytes::LockedBytes(GameContext* ctx, int32_t layer, uint32_t pointer) {
  if (layer < 0 || layer >= kLayerCount || pointer == 0) return;
  Token& t = g_tokens[layer];
  if (!t.live || pointer < t.base || pointer >= t.base + t.size) return;
  // A clear of the layer or a new image ends the token.
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  // The token ends for good here, even if the old sprite returns later.
  if (!o || o->hSprite != t.sprite) {
    t = Token{};
    return;
  }
  int p = 0, h = 0;
  uint32_t* pixels = Kuv().KuvSpriteLock(t.sprite, &p, &h);
  if (!pixels) return;
  locked_ = true;
  sprite_ = t.sprite;
  // The smaller of the two sizes holds if the lock now reports fewer bytes.
  size_ = int64_t(std::min<uint64_t>(t.size, uint64_t(std::max(p, 0)) * uint64_t(std::max(h, 0)) * 4));
  base_ = t.base;
  start_ = int64_t(pointer - t.base);
  if (start_ < size_) bytes_ = reinterpret_cast<uint8_t*>(pixels);
}

LockedBytes::~LockedBytes() {
  if (locked_) Kuv().KuvSpriteUnlock(sprite_);
}

int64_t LockedBytes::At(int64_t offset, int64_t count) const {
  // A negative offset is refused even where the sum would fall inside. From start 256, offset 4
  // and count 4 need a size of at least 264.
  if (!bytes_ || offset < 0 || count < 0) return -1;
  const int64_t at = start_ + offset;
  return at + count <= size_ ? at : -1;
}
