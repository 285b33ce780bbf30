// The mouse cursor: a system cursor or one made from a 32-bit TGA file, its
// visibility and the auto-hide timer. KuvSetCursor may be called from any
// thread; SDL's cursor calls are made on the UI thread when the window
// handles KUV_MSG_APPLY_CURSOR.
#include <SDL.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "host/file.h"
#include "kuv/core/files/file_read.h"
#include "kuv/core/input/input_state.h"
#include "kuv/include/kuv.h"
#include "kuv/core/messages.h"
#include "kuv/core/window/sdl_display.h"
#include "kuv/core/window/window.h"

namespace kuv {

namespace {

enum class Pending { None, System, Image, Default };

struct CursorRequest {
  Pending kind = Pending::None;
  int systemId = 0;
  std::vector<uint32_t> pixels;  // top-down, 0xAARRGGBB
  int width = 0, height = 0, hotX = 0, hotY = 0;
  bool releaseOwn = false;
};

std::mutex g_mutex;
CursorRequest g_request;
// UI thread only. The own cursor's image is kept with it: a driver without
// cursors (offscreen) makes no SDL cursor of it.
SDL_Cursor* g_own = nullptr;
std::vector<uint32_t> g_ownPixels;
int g_ownWidth = 0;
bool g_ownActive = false;
SDL_Cursor* g_system[SDL_NUM_SYSTEM_CURSORS] = {};

constexpr int kIdcArrow = 32512;
constexpr uint32_t kTgaHeader = 18;

SDL_SystemCursor SystemCursorOf(int id) {
  switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

SDL_Cursor* g_standIn = nullptr;  // where a driver has neither arrow nor default

// The arrow, else SDL's default cursor, else a transparent stand-in: a cursor
// that is being freed is never left as SDL's current one.
SDL_Cursor* Arrow() {
  SDL_Cursor*& arrow = g_system[SDL_SYSTEM_CURSOR_ARROW];
  if (!arrow) arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (arrow) return arrow;
  if (SDL_Cursor* d = SDL_GetDefaultCursor()) return d;
  if (!g_standIn) {
    static uint32_t clear = 0;
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(&clear, 1, 1, 32, 4, SDL_PIXELFORMAT_ARGB8888)) {
      g_standIn = SDL_CreateColorCursor(s, 0, 0);
      SDL_FreeSurface(s);
    }
  }
  return g_standIn;
}

void FreeOwn() {
  g_ownActive = false;
  g_ownPixels.clear();
  if (!g_own) return;
  if (SDL_GetCursor() == g_own) SDL_SetCursor(Arrow());
  SDL_FreeCursor(g_own);
  g_own = nullptr;
}

// Carries out what KuvSetCursor, KuvReleaseCursor and KuvDeleteCursor asked.
void ApplyPending() {
  CursorRequest r;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    r = std::move(g_request);
    g_request = CursorRequest{};
  }
  if (!display::IsOpen()) return;
  if (r.releaseOwn) FreeOwn();
  switch (r.kind) {
    case Pending::System: {
      SDL_SystemCursor which = SystemCursorOf(r.systemId);
      if (!g_system[which]) g_system[which] = SDL_CreateSystemCursor(which);
      SDL_SetCursor(g_system[which] ? g_system[which] : Arrow());
      break;
    }
    case Pending::Image: {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(r.pixels.data(), r.width, r.height, 32, r.width * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
      if (!s) break;
      FreeOwn();
      g_own = SDL_CreateColorCursor(s, r.hotX, r.hotY);
      SDL_FreeSurface(s);
      if (g_own) SDL_SetCursor(g_own);
      g_ownActive = true;
      g_ownWidth = r.width;
      g_ownPixels = std::move(r.pixels);
      break;
    }
    case Pending::Default:
      SDL_SetCursor(Arrow());
      break;
    case Pending::None:
      SDL_SetCursor(nullptr);  // shows the current cursor again
      break;
  }
}

void Request(CursorRequest r) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The newest ask wins; a release asked before it still happens.
    bool release = g_request.releaseOwn || r.releaseOwn;
    g_request = std::move(r);
    g_request.releaseOwn = release;
  }
  if (IsUiThread())
    ApplyPending();
  else
    PostToWindow(KUV_MSG_APPLY_CURSOR);
}

// Reads a 32-bit TGA (pixels from byte 18, bottom row first) into top-down
// pixels; false when the file is shorter than its header says.
bool ReadTga(const char* name, CursorRequest& r) {
  std::vector<uint8_t> data;
  if (!FileReadData(name, &data)) return false;
  const size_t got = data.size();
  if (got < kTgaHeader) return false;
  int w = data[12] | data[13] << 8;
  int hgt = data[14] | data[15] << 8;
  uint64_t need = kTgaHeader + static_cast<uint64_t>(w) * static_cast<uint64_t>(hgt) * 4;
  if (w == 0 || hgt == 0 || need > got) return false;
  r.width = w;
  r.height = hgt;
  r.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(hgt));
  for (int y = 0; y < hgt; ++y) {
    const uint8_t* row = data.data() + kTgaHeader + static_cast<size_t>(hgt - 1 - y) * static_cast<size_t>(w) * 4;
    std::memcpy(&r.pixels[static_cast<size_t>(y) * static_cast<size_t>(w)], row, static_cast<size_t>(w) * 4);
  }
  return true;
}

}  // namespace

intptr_t CursorMessage(uint32_t message, uintptr_t wParam) {
  if (message == KUV_MSG_APPLY_CURSOR) {
    ApplyPending();
  } else if (wParam) {
    CursorShow();
  } else {
    CursorHide();
  }
  return 0;
}

void CursorSetArrow() { KuvSetCursor(reinterpret_cast<const char*>(static_cast<uintptr_t>(kIdcArrow)), 1, 0, 0); }

void CursorRelease() { KuvReleaseCursor(); }

void CursorForgetAll() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_request = CursorRequest{};
  }
  // SDL frees them all with its video; only the pointers are forgotten.
  g_own = nullptr;
  g_ownActive = false;
  g_ownPixels.clear();
  g_standIn = nullptr;
  for (SDL_Cursor*& c : g_system) c = nullptr;
  if (display::IsOpen()) SDL_ShowCursor(SDL_ENABLE);
}

const std::vector<uint32_t>* OwnCursorImage(int* width) {
  if (!g_ownActive) return nullptr;
  if (width) *width = g_ownWidth;
  return &g_ownPixels;
}

void CursorShow() { display::ShowCursor(true); }

void CursorHide() {
  SystemCore* core = Core();
  if (core && core->closing.load()) return;
  display::ShowCursor(false);
}

void CursorRestartAutoHide() {
  SystemCore* core = Core();
  if (!core || !core->cursorAutoHide.load()) return;
  uint32_t ms = core->cursorAutoHideMs.load();
  if (ms)
    display::SetTimer(kAutoHideTimer, ms);
  else
    display::KillTimer(kAutoHideTimer);
}

}  // namespace kuv

extern "C" int KuvSetCursor(const char* name, int kind, int hotspotX, int hotspotY) {
  kuv::CursorRequest r;
  if ((kind & 0xFFFF) == 1) {
    r.kind = kuv::Pending::System;
    r.systemId = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    kuv::Request(std::move(r));
    return 1;
  }
  // The previous own cursor goes first, whether or not the file is found.
  r.releaseOwn = true;
  r.kind = kuv::Pending::Image;
  r.hotX = hotspotX;
  r.hotY = hotspotY;
  if (!name || !kuv::ReadTga(name, r)) {
    kuv::CursorRequest release;
    release.releaseOwn = true;
    release.kind = kuv::Pending::Default;
    kuv::Request(std::move(release));
    return 0;
  }
  kuv::Request(std::move(r));
  return 1;
}

extern "C" void KuvReleaseCursor(void) {
  kuv::CursorRequest r;
  r.releaseOwn = true;
  r.kind = kuv::Pending::Default;
  kuv::Request(std::move(r));
}

extern "C" void KuvDeleteCursor(void) {
  kuv::CursorRequest r;
  r.kind = kuv::Pending::Default;
  kuv::Request(std::move(r));
}

extern "C" void KuvCursorSetAutoHideTime(uint32_t ms) {
  kuv::SystemCore* core = kuv::Core();
  if (!core) return;
  core->cursorAutoHideMs.store(ms);
  if (ms) core->cursorAutoHide.store(1);
  if (ms)
    kuv::display::SetTimer(kuv::kAutoHideTimer, ms);
  else
    kuv::display::KillTimer(kuv::kAutoHideTimer);
}
