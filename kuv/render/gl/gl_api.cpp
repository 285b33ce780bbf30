/*
 * Fills the GL table once, by looking up each listed name in libepoxy, and answers from it whether
 * GL can be used, its version and its extensions.
 */
#include "kuv/render/gl/gl_api.h"

#include <SDL.h>

namespace kuv::gl {

namespace {

Api Load() {
  Api api;
  // Already loaded when GL was, so this only finds it; never unloaded.
  void* lib = SDL_LoadObject("libepoxy.so.0");
  if (!lib) return api;
  bool all = true;
  auto find = [&](const char* symbol) {
    void* at = SDL_LoadFunction(lib, symbol);
    // One missing symbol keeps this false for good, though the search goes on.
    all = all && at;
    return at;
  };
#define KUV_GL_FIND(name) api.fn_##name = reinterpret_cast<decltype(api.fn_##name)>(find("epoxy_" #name));
  KUV_GL_NAMES(KUV_GL_FIND)
#undef KUV_GL_FIND
  api.version = reinterpret_cast<decltype(api.version)>(find("epoxy_gl_version"));
  api.hasExtension = reinterpret_cast<decltype(api.hasExtension)>(find("epoxy_has_gl_extension"));
  api.loaded = all;
  return api;
}

}  // namespace

const Api& Table() {
  // A function-local static is initialised once, even when threads race here.
  static const Api api = Load();
  return api;
}

bool Available() { return Table().loaded; }

int Version() { return Available() ? Table().version() : 0; }

bool HasExtension(const char* name) { return Available() && Table().hasExtension(name); }

}  // namespace kuv::gl
