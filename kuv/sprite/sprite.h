// The sprite record, its handle table and what the sprite files share.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pixel/pixel_math.h"
#include "kuv/include/kuv.h"

namespace kuv {

constexpr size_t kSpriteNameBytes = 260;

// One sprite, or a size-only record (no surface, no node). Allocated from
// counted memory; every field is plain so that zero is its empty value.
struct SpriteRecord {
  SpriteSurface* surface;
  uint32_t* backup;
  uint32_t backupBytes;
  int32_t backupWidth, backupHeight;
  void* movie;
  uint32_t transitionKind;
  void* fxEffect;
  RenderNode* node;
  std::atomic<uint32_t> locked;  // the draw waits while this is 1
  uint32_t visible;
  KuvRect rect;
  uint32_t colour;
  float x, y, z;
  int32_t offsetX, offsetY;
  int32_t imageWidth, imageHeight;
  int32_t cellWidth, cellHeight;
  int32_t centreX, centreY;
  int32_t priority;
  float scaleX, scaleY;
  float rotationX, rotationY, rotationZ;
  int32_t renderMode;
  int32_t option;
  int32_t addressMode;
  float skewX, skewY;
  uint32_t perspective;
  float rotateResolution;
  int32_t layer;
  char name[kSpriteNameBytes];

  KuvHandle handle;  // this record's own handle
  KuvHandle list;    // the render list its node is in, 0 when none
};

// A position as whole pixels: truncated like a cast, held inside the int
// range (positions come from files and scripts), 0 for NaN.
inline int32_t SpritePixelPos(float v) { return pixel::SaturateToInt32(v); }

// The live record behind a handle; null (no last error) for 0 or a stale one.
SpriteRecord* SpriteFromHandle(KuvHandle sprite);
// As above, with ERROR_INVALID_HANDLE when there is none.
SpriteRecord* SpriteOrError(KuvHandle sprite);

// A zero-filled record set up as at creation (hidden, opaque white, scale 1,
// resolution 512, render mode 1) with a handle; null when memory is short.
SpriteRecord* SpriteNew(int32_t priority);
// Frees the record and retires its handle (the surface and node must be gone).
void SpriteFree(SpriteRecord* s);
// Inserts the sprite's node with the sprite draw; false (the record and its
// surface freed) when the list refuses it.
bool SpriteAttach(SpriteRecord* s, KuvHandle list);
// Releases the surface's slot and the surface record.
void SpriteSurfaceFree(SpriteSurface* surface);

// The render list callback of every sprite node.
int SpriteDraw(void* device, void* object);
// What the sprite draw hands the device for this sprite.
SpriteDrawParams SpriteDrawParamsOf(const SpriteRecord* s);

// The pixel store of a sprite's surface: pointer, row length, rows.
struct SpritePixels {
  uint32_t* pixels = nullptr;
  int pitch = 0;
  int rows = 0;
};
SpritePixels SpriteSurfacePixels(SpriteSurface* surface);
// The same for reading only: the device keeps its copy of the pixels.
struct SpritePixelsView {
  const uint32_t* pixels = nullptr;
  int pitch = 0;
  int rows = 0;
};
SpritePixelsView SpriteSurfacePeek(SpriteSurface* surface);

// Geometry kept by the sprite info cache, in its stored 16-bit form.
struct SpriteGeometry {
  int32_t x = 0, y = 0, width = 0, height = 0, cellWidth = 0, cellHeight = 0;
};
// Empty names and names beginning with '#' are never stored or found.
void SpriteCacheStore(std::string_view name, const SpriteGeometry& g);
bool SpriteCacheFind(std::string_view name, SpriteGeometry* out);
// 32-bit FNV-1a over the upper-cased name.
uint32_t SpriteCacheHash(std::string_view name);


}  // namespace kuv
