/* Records of the font family. */
#pragma once

/* The box of the last glyph, space or sheet glyph that KuvFontDrawText drew,
 * and the value that goes with it (an advance or a black-box width). */
typedef struct DrawTextRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t extra;
} DrawTextRect;
