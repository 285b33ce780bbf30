#include "kuv/core/input/gesture.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace kuv {

namespace {

// Thresholds on SDL's normalised units (1 = the touch surface's size) and
// radians.
constexpr float kZoomMin = 0.02f, kRotateMin = 0.1f, kPanMin = 0.02f;
constexpr size_t kPendingMax = 16;
// Press and tap: the held finger was down this long before the tap, stayed
// within this many pixels, and the tap lasted no longer than this.
constexpr uint32_t kHoldMinMs = 150, kTapMaxMs = 400;
constexpr int32_t kStillPixels = 12;

struct Finger {
  bool down = false;
  uint32_t downAt = 0;
  int32_t x = 0, y = 0, startX = 0, startY = 0;
};
Finger g_fingers[2];
int g_holder = -1;  // the held finger of a press and tap in the making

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

void GestureFingerDown(int slot, int32_t x, int32_t y, uint32_t now) {
  if (slot < 0 || slot > 1) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fingers[slot] = Finger{true, now, x, y, x, y};
  const Finger& other = g_fingers[1 - slot];
  g_holder = other.down && now - other.downAt >= kHoldMinMs ? 1 - slot : -1;
}

void GestureFingerMove(int slot, int32_t x, int32_t y) {
  if (slot < 0 || slot > 1) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fingers[slot].x = x;
  g_fingers[slot].y = y;
}

namespace {

void Push(const KuvGestureRecord& r) {
  if (g_callback && g_pending.size() < kPendingMax) g_pending.push_back(r);
}

// The tap of a press and tap has ended: the record, when the held finger
// stayed still and the tap was short.
bool PressAndTap(int slot, int32_t x, int32_t y, uint32_t now) {
  const int holder = g_holder;
  g_holder = -1;
  if (holder < 0 || holder == slot || !g_fingers[holder].down) return false;
  const Finger& h = g_fingers[holder];
  const Finger& t = g_fingers[slot];
  if (std::abs(h.x - h.startX) > kStillPixels || std::abs(h.y - h.startY) > kStillPixels) return false;
  if (now - t.downAt > kTapMaxMs) return false;
  KuvGestureRecord r{};
  r.size = sizeof r;
  r.flags = 4;
  r.id = 7;
  r.x = int16_t(h.x);
  r.y = int16_t(h.y);
  r.sequence = ++g_sequence;
  // The tap's offset from the held finger, x in the low and y in the high
  // 16 bits, as the system packs it.
  const uint32_t dx = uint16_t(int16_t(x - h.x)), dy = uint16_t(int16_t(y - h.y));
  r.argument = uint64_t(dx | (dy << 16));
  Push(r);
  return true;
}

}  // namespace

void GestureFingerUp(int slot, int fingersLeft, int32_t x, int32_t y, uint32_t now) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (slot >= 0 && slot <= 1) {
    g_fingers[slot].x = x;
    g_fingers[slot].y = y;
    const bool pressAndTap = PressAndTap(slot, x, y, now);
    g_fingers[slot].down = false;
    if (pressAndTap) {
      g_running = false;  // the fingers' steps were the tap's, not a gesture of their own
      return;
    }
  }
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
  Push(r);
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
  for (kuv::Finger& f : kuv::g_fingers) f = kuv::Finger{};
  kuv::g_holder = -1;
  kuv::g_running = false;
}
