/* Records of the frame animation family. */
#pragma once

/* One entry of a table animation's frame table (owned by the caller, who
 * keeps it alive while the animation runs): the source rectangle in the
 * sprite's image, how long it shows (ms), and the index of the entry that
 * follows (-1: stop on this one). */
typedef struct AnimationFrame {
  KuvRect rect;
  uint32_t duration;
  int32_t next;
} AnimationFrame;

#ifdef __cplusplus
static_assert(sizeof(AnimationFrame) == 24, "AnimationFrame layout");
#endif
