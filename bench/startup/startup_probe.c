/* Loaded ahead of SDL into a program under measurement: notes the time of
 * each of the first window-surface presents and whether the frame shows
 * anything but black, one line each, in the file $KUV_STARTUP_PROBE. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* The head of SDL_Surface, as SDL 2 lays it out. */
typedef struct {
  uint32_t flags;
  void* format;
  int w, h;
  int pitch;
  void* pixels;
} SurfaceHead;

enum { kMaxNoted = 64 };

static int Shows(const SurfaceHead* s) {
  if (!s || !s->pixels) return 0;
  for (int y = 0; y < s->h; ++y) {
    const uint32_t* row = (const uint32_t*)((const uint8_t*)s->pixels + (size_t)y * (size_t)s->pitch);
    for (int x = 0; x < s->w; ++x)
      if (row[x] & 0x00FFFFFFu) return 1;
  }
  return 0;
}

__attribute__((visibility("default"))) int SDL_UpdateWindowSurface(void* window) {
  static int (*real)(void*);
  static void* (*surfaceOf)(void*);
  static int noted, fd = -2, shown;
  if (!real) {
    real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    surfaceOf = (void* (*)(void*))dlsym(RTLD_NEXT, "SDL_GetWindowSurface");
  }
  if (fd == -2) {
    const char* path = getenv("KUV_STARTUP_PROBE");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  if (fd >= 0 && noted < kMaxNoted) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const SurfaceHead* s = surfaceOf ? (const SurfaceHead*)surfaceOf(window) : NULL;
    /* Once a frame has shown something the rest are not scanned. */
    if (!shown) shown = Shows(s);
    char line[128];
    int n = snprintf(line, sizeof line, "present %d %lld %d %d %d\n", noted,
                     (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec, s ? s->w : 0, s ? s->h : 0, shown);
    if (n > 0 && write(fd, line, (size_t)n) < 0) fd = -1;
    ++noted;
  }
  return real ? real(window) : -1;
}
