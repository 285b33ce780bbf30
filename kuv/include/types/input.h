/* Records of the input, cursor and touch family. */
#pragma once

/* The gesture block: the first word holds what KuvSetGesture stored, the
 * rest stays 0. */
typedef struct GestureInfo {
  int32_t words[12];
} GestureInfo;
