/* Records of this family of exports. */
#pragma once

/* A sprite's settings in one record (KuvSpriteGetInfo / KuvSpriteSetInfo).
 * Centre offsets are stored negated; surface width and height are the size
 * of the surface's pixel store, written by get only. */
typedef struct SpriteInfo {
  uint32_t visible;
  uint32_t colour; /* 0xAARRGGBB */
  float x, y, z;
  int32_t offsetX, offsetY;
  int32_t imageWidth, imageHeight;
  int32_t cellWidth, cellHeight;
  int32_t centreX, centreY;
  int32_t priority;
  float scaleX, scaleY;
  float rotationX, rotationY, rotationZ;
  int32_t renderMode;
  int32_t layer;
  char name[260];
  int32_t surfaceWidth, surfaceHeight;
  int32_t addressMode;
  float skewX, skewY;
  uint32_t perspective;
  float rotateResolution;
} SpriteInfo;

#ifdef __cplusplus
static_assert(sizeof(SpriteInfo) == 28 * 4 + 260, "SpriteInfo layout");
#endif

/* The mask of KuvSpriteMaskAlpha and KuvSpriteMaskAlpha2, owned by the
 * caller: width x height pixels, rows packed; the blue byte is the mask. */
typedef struct MaskImage {
  int32_t width;
  int32_t height;
  const uint32_t* pixels;
} MaskImage;

/* The arguments of KuvMixSpriteToSpriteEx: the block of width x height
 * pixels at (sx, sy) of the source laid over (x, y) of the destination. */
typedef struct SpriteMixRecord {
  KuvHandle destination;
  int32_t x, y, width, height;
  KuvHandle source;
  int32_t sx, sy;
} SpriteMixRecord;

/* The arguments of StretchImage: the whole source store scaled to the whole
 * destination store by mode 0 (nearest), 1 (bilinear per byte) or 2
 * (bilinear). */
typedef struct StretchImageRecord {
  KuvHandle destination;
  KuvHandle source;
  int32_t mode;
} StretchImageRecord;

#ifdef __cplusplus
static_assert(sizeof(MaskImage) == 8 + sizeof(void*), "MaskImage layout");
static_assert(sizeof(SpriteMixRecord) == 32, "SpriteMixRecord layout");
static_assert(sizeof(StretchImageRecord) == 12, "StretchImageRecord layout");
#endif
