/* The whole interface between the game program and the platform library:
 * plain C functions, plain records and 32-bit handles. */
#ifndef KUV_H
#define KUV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KUV_BUILDING_LIBRARY)
#define KUV_API __attribute__((visibility("default")))
#else
#define KUV_API
#endif

/* Handles are an index into the owning table plus a generation; 0 is none. */
typedef uint32_t KuvHandle;

typedef int (*StartCallback)(void);
typedef void (*EndCallback)(void* firstTaskData);
typedef void (*TaskFunc)(void* taskData);
typedef void (*ProcessFunc)(void* arg);

/* The start-up record: defaults from KuvDefaultCreate, filled by the host,
 * passed to KuvInit and read back with KuvGetSystemParameters. */
typedef struct StartupParams {
  uintptr_t instance;
  int32_t fullScreen;
  int32_t debug;
  const char* title;
  const char* className;
  uintptr_t icon;
  uintptr_t menu;
  const char* commandLine;
  uint32_t style;
  int32_t fps;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t virtualWidth;
  int32_t virtualHeight;
  int32_t surfaceCount;
  int32_t reserved;
  int32_t randomCount;
  StartCallback startCallback;
  EndCallback endCallback;
  int32_t deviceOption;
  uint32_t windowFlags;
  uint32_t flags;
  int32_t pacing;
  int32_t aspect;
  int32_t wmvFromFile;
} StartupParams;

#include "types/core.h"
#include "types/file.h"
#include "types/input.h"
#include "types/render.h"
#include "types/sprite.h"
#include "types/image.h"
#include "types/font.h"
#include "types/sound.h"
#include "types/video.h"

#define KUV_FN(ret, name, params, args) KUV_API ret name params;
#define KUV_FN_VARARGS(ret, name, params) KUV_API ret name params;
#include "kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS

#ifdef __cplusplus
}
#endif

#endif
