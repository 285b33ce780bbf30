#include "host/display_query.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace host {

namespace {

constexpr SDL_Rect kStandIn{0, 0, 1920, 1080};

bool HeadlessDriver(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// SDL video, taken once on first use (SDL counts it) unless the driver has
// no display.
bool VideoReady() {
  static std::mutex m;
  static bool held = false;
  std::lock_guard<std::mutex> lock(m);
  if (SDL_WasInit(SDL_INIT_VIDEO)) return !HeadlessDriver(SDL_GetCurrentVideoDriver());
  // Reached when video is down after the one attempt, whether that failed or video was shut down
  // since; no second start is made.
  if (held) return false;
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if (HeadlessDriver(wanted)) return false;
  held = true;  // one attempt
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  return !HeadlessDriver(SDL_GetCurrentVideoDriver());
}

std::vector<SDL_Rect> Displays() {
  std::vector<SDL_Rect> out;
  if (VideoReady()) {
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back(r);
    }
  }
  if (out.empty()) out.push_back(kStandIn);
  return out;
}

// Right and bottom are exclusive: a 1280 wide display at x 1920 gives left 1920 and right 3200.
MonitorRect RectOf(const SDL_Rect& r) { return MonitorRect{r.x, r.y, r.x + r.w, r.y + r.h}; }

}  // namespace

MonitorRect MonitorNearest(int32_t x, int32_t y) {
  if (!VideoReady()) return RectOf(kStandIn);
  const SDL_Point p{x, y};
  SDL_Rect r;
  const int index = SDL_GetPointDisplayIndex(&p);
  if (index >= 0 && SDL_GetDisplayBounds(index, &r) == 0) return RectOf(r);
  return RectOf(Displays().front());
}

int32_t SystemMetric(int32_t index) {
  const std::vector<SDL_Rect> displays = Displays();
  const SDL_Rect& primary = displays.front();
  switch (index) {
    case 0: return primary.w;
    case 1: return primary.h;
    case 16:
    case 17: {
      SDL_Rect usable = primary;
      if (VideoReady() && SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = primary;
      return index == 16 ? usable.w : usable.h;
    }
    case 43: return 3;
    case 76:
    case 77:
    case 78:
    case 79: {
      int32_t left = primary.x, top = primary.y, right = primary.x + primary.w, bottom = primary.y + primary.h;
      for (const SDL_Rect& r : displays) {
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.w);
        bottom = std::max(bottom, r.y + r.h);
      }
      // A 1920 x 1080 primary at the origin with a 1280 x 1024 display at x -1280 gives {-1280, 0,
      // 3200, 1080}, so index 78 returns 3200.
      const int32_t values[4] = {left, top, right - left, bottom - top};
      return values[index - 76];
    }
    case 80: return int32_t(displays.size());
    default: return 0;
  }
}

}  // namespace host
