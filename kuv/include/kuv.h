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

#include "types/core.h"
#include "types/file.h"
#include "types/input.h"
#include "types/render.h"
#include "types/sprite.h"
#include "types/image.h"
#include "types/font.h"
#include "types/sound.h"
#include "types/video.h"
#include "types/anim.h"
#include "types/dialog.h"

#define KUV_FN(ret, name, params, args) KUV_API ret name params;
#define KUV_FN_VARARGS(ret, name, params) KUV_API ret name params;
#include "kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS

#ifdef __cplusplus
}
#endif

#endif
