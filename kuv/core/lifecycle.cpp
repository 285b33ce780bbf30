// Life cycle of the platform library.
// For now this is the least that lets a host start and end: the window, the
// threads and the frame loop are not built yet, so KuvRun only calls the
// start callback once and returns.
#include <cstring>

#include "kuv.h"

namespace {
StartupParams g_live;
bool g_initialised = false;

// Stand-in until the window layer reports the real desktop.
constexpr int kDesktopWidth = 1920;
constexpr int kDesktopHeight = 1080;
}  // namespace

extern "C" void KuvDefaultCreate(StartupParams* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  out->title = "WindowTitle";
  out->className = "CLASS";
  out->style = 0x02CF0000;
  out->fps = 60;
  out->x = (kDesktopWidth - 1280) >> 1;
  out->y = (kDesktopHeight - 720) >> 1;
  out->width = 1280;
  out->height = 720;
  out->virtualWidth = 1280;
  out->virtualHeight = 720;
  out->surfaceCount = 256;
  out->reserved = 512;
  out->randomCount = 2048;
  out->flags = 0x441B;
  out->pacing = 2;
  out->aspect = 1;
  out->wmvFromFile = 1;
}

extern "C" int KuvInit(StartupParams* p) {
  if (!p || p->width == 0 || p->height == 0) return 0;
  g_live = *p;
  g_initialised = true;
  return 1;
}

extern "C" int KuvRun(void) {
  if (!g_initialised || !g_live.startCallback) return -1;
  g_live.startCallback();
  return 0;
}

extern "C" void KuvEnd(void) {}

extern "C" void KuvGetSystemParameters(StartupParams* out) {
  if (out && g_initialised) *out = g_live;
}

extern "C" int KuvUninit(void) {
  if (!g_initialised) return 0;
  g_initialised = false;
  return 1;
}

extern "C" int KuvDebugIs(void) { return g_initialised ? g_live.debug : 0; }
