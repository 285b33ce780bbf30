/*
 * Opens the five FFmpeg libraries through SDL's loader and fills g_api with their functions,
 * looked up by name. LoadAll runs once under g_once: the first missing library or function ends
 * it, leaving the reason in g_error and g_loaded false. FfmpegLoad gives that same answer on later
 * calls without trying again. Ff returns the table unchecked, so a successful FfmpegLoad has to
 * come first.
 */
#include "kuv/video/ffmpeg_api.h"

#include <SDL.h>

#include <mutex>

namespace kuv::video {

namespace {

enum Lib { avutil, avcodec, avformat, swscale, swresample, kLibCount };

// The names the system's loader knows, built from the headers' major
// versions, in the order of their dependencies.
#if defined(_WIN32)
#define KUV_FFMPEG_LIBNAME(name, major) #name "-" AV_STRINGIFY(major) ".dll"
#elif defined(__APPLE__)
#define KUV_FFMPEG_LIBNAME(name, major) "lib" #name "." AV_STRINGIFY(major) ".dylib"
#else
#define KUV_FFMPEG_LIBNAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)
#endif
// Indexed by Lib, so the entries must keep the enum's order. With major version 59, avutil becomes
// avutil-59.dll on Windows, libavutil.59.dylib on macOS and libavutil.so.59 elsewhere.
const char* const kLibNames[kLibCount] = {
    KUV_FFMPEG_LIBNAME(avutil, LIBAVUTIL_VERSION_MAJOR),         KUV_FFMPEG_LIBNAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    KUV_FFMPEG_LIBNAME(avformat, LIBAVFORMAT_VERSION_MAJOR),     KUV_FFMPEG_LIBNAME(swscale, LIBSWSCALE_VERSION_MAJOR),
    KUV_FFMPEG_LIBNAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
};

std::once_flag g_once;
FfmpegApi g_api;
bool g_loaded = false;
std::string g_error;

void LoadAll() {
  void* libs[kLibCount] = {};
  for (int i = 0; i < kLibCount; ++i) {
    // Kept for the life of the process: players may run until the end.
    libs[i] = SDL_LoadObject(kLibNames[i]);
    if (!libs[i]) {
      g_error = std::string("cannot load ") + kLibNames[i];
      return;
    }
  }
#define KUV_FFMPEG_RESOLVE(lib, fn)                                               \
  g_api.fn = reinterpret_cast<decltype(&::fn)>(SDL_LoadFunction(libs[lib], #fn)); \
  if (!g_api.fn) {                                                                \
    g_error = std::string(kLibNames[lib]) + " has no " #fn;                       \
    return;                                                                       \
  }
  KUV_FFMPEG_FUNCTIONS(KUV_FFMPEG_RESOLVE)
#undef KUV_FFMPEG_RESOLVE
  g_loaded = true;
}

}  // namespace

const FfmpegApi* FfmpegLoad(std::string* error) {
  std::call_once(g_once, LoadAll);
  if (!g_loaded) {
    if (error) *error = g_error;
    return nullptr;
  }
  return &g_api;
}

const FfmpegApi& Ff() { return g_api; }

}  // namespace kuv::video
