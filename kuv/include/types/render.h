/* Records of this family of exports. */
#pragma once

/* The drawn objects of a render list. A node's callback gets the active
 * device record (KuvGetCore) and the node's object; a result of 0 removes
 * and frees the node. */
typedef int (*RenderFunc)(void* device, void* object);

/* One node of a render list; opaque to callers. */
typedef struct RenderNode RenderNode;

/* A sprite's device surface: the requested picture size and the device's
 * slot (an image slot of the software device). */
typedef struct SpriteSurface {
  int32_t width;
  int32_t height;
  void* slot;
} SpriteSurface;

/* What a sprite draw hands to the device's sprite draw. Rotations are in
 * 1/rotateResolution of a turn, skews in 1/512 turn. */
typedef struct SpriteDrawParams {
  SpriteSurface* surface;
  float x, y;
  float z;
  float rotationX, rotationY, rotationZ;
  float scaleX, scaleY;
  int32_t srcLeft, srcTop, srcRight, srcBottom;
  uint32_t colour;     /* 0xAARRGGBB */
  int32_t renderMode;  /* 2 add, 3 multiply, else alpha */
  int32_t centreX, centreY;
  void* fxObject;      /* a running fx effect's drawing object, or null */
  int32_t addressMode; /* 1 wrap, else clamp */
  float skewX, skewY;
  uint32_t perspective;
  float rotateResolution;
} SpriteDrawParams;

/* This port's addition: what the active render device can do, for the
 * script's device queries. The software device answers 0 throughout. */
typedef struct KuvDeviceCaps {
  int32_t maxTextureWidth;
  int32_t maxTextureHeight;
  int32_t pow2Only;         /* 1: texture sides must be powers of two */
  int32_t textureMemoryMiB; /* available texture memory */
} KuvDeviceCaps;

/* This port's addition: a display's current mode. */
typedef struct KuvDisplayMode {
  int32_t width, height, refreshRate;
} KuvDisplayMode;
