#include "kuv/core/input/gesture.h"

#include <cmath>
#include <deque>
#include <mutex>

namespace kuv {

namespace {

// Thresholds on SDL's normalised units (1 = the touch surface's size) and
// radians.
constexpr float kZoomMin = 0.02f, kRotateMin = 0.1f, kPanMin = 0.02f;
constexpr size_t kPendingMax = 16;

std::mutex g_mutex;
KuvGestureCallback g_callback = nullptr;
void* g_user = nullptr;
bool g_running = false;
float g_distance = 0, g_angle = 0, g_startX = 0, g_startY = 0, g_lastX = 0, g_lastY = 0;
int32_t g_screenX = 0, g_screenY = 0;
uint32_t g_sequence = 0;
std::deque<KuvGestureRecord> g_pending;

}  // namespace

uint32_t GestureClassify(float distance, float angle, float moved) {
  if (std::fabs(distance) >= kZoomMin && std::fabs(distance) >= std::fabs(angle) / 5) return 3;
  if (std::fabs(angle) >= kRotateMin) return 5;
  if (moved >= kPanMin) return 4;
  return 6;
}

void GestureFeed(const SDL_MultiGestureEvent& e, int32_t screenX, int32_t screenY) {
  if (e.numFingers < 2) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_running) {
    g_running = true;
    g_distance = g_angle = 0;
    g_startX = e.x;
    g_startY = e.y;
  }
  g_distance += e.dDist;
  g_angle += e.dTheta;
  g_lastX = e.x;
  g_lastY = e.y;
  g_screenX = screenX;
  g_screenY = screenY;
}

void GestureFingerUp(int fingersLeft) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_running || fingersLeft >= 2) return;
  g_running = false;
  const float moved = std::hypot(g_lastX - g_startX, g_lastY - g_startY);
  KuvGestureRecord r{};
  r.size = sizeof r;
  r.flags = 4;  // the gesture's end
  r.id = GestureClassify(g_distance, g_angle, moved);
  r.x = int16_t(g_screenX);
  r.y = int16_t(g_screenY);
  r.sequence = ++g_sequence;
  // Zoom: the distance in thousandths of the surface; rotate: the angle in
  // the system's 16-bit form; pan and tap: the point.
  if (r.id == 3)
    r.argument = uint64_t(uint32_t(int32_t(std::fabs(g_distance) * 1000)));
  else if (r.id == 5)
    r.argument = uint64_t(uint32_t(int32_t((g_angle + 2 * M_PI) / (4 * M_PI) * 65535)));
  else
    r.argument = uint64_t(uint32_t(g_screenX));
  if (g_callback && g_pending.size() < kPendingMax) g_pending.push_back(r);
}

void GestureDeliver() {
  for (;;) {
    KuvGestureRecord r;
    KuvGestureCallback fn;
    void* user;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      if (g_pending.empty() || !g_callback) return;
      r = g_pending.front();
      g_pending.pop_front();
      fn = g_callback;
      user = g_user;
    }
    fn(&r, user);
  }
}

}  // namespace kuv

extern "C" void KuvSetGestureCallback(KuvGestureCallback fn, void* user) {
  std::lock_guard<std::mutex> lock(kuv::g_mutex);
  kuv::g_callback = fn;
  kuv::g_user = user;
  if (!fn) kuv::g_pending.clear();
}
