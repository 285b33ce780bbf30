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
