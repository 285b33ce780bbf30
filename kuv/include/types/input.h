/* Records of the input, cursor and touch family. */
#pragma once

/* The gesture block: the first word holds what KuvSetGesture stored, the
 * rest stays 0. */
typedef struct GestureInfo {
  int32_t words[12];
} GestureInfo;

/* This port's addition: the record of an ended touch gesture, laid out as
 * the system's gesture information (48 bytes). Ids: 3 zoom, 4 pan,
 * 5 rotate, 6 two-finger tap, 7 press and tap. */
typedef struct KuvGestureRecord {
  uint32_t size;
  uint32_t flags;
  uint32_t id;
  uint32_t target;   /* the game window's handle */
  int16_t x, y;      /* screen point */
  uint32_t instance;
  uint32_t sequence;
  uint32_t pad0;
  uint64_t argument; /* zoom: finger distance; rotate: angle; press and tap: packed x/y delta */
  uint32_t extraSize;
  uint32_t pad1;
} KuvGestureRecord;

/* Called on the game thread, once per ended gesture. */
typedef void (*KuvGestureCallback)(const KuvGestureRecord* record, void* user);
