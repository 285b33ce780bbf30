// The per-frame callbacks of the screen transition kinds. Each measures
// t = min(now - start, time) from its first frame, cut to time by Space,
// Enter or the primary button when the transition takes input, and is done
// when t reaches time. A time of 0 draws the end state in its one frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "kuv/core/files/file_read.h"
#include "kuv/include/kuv.h"
#include "kuv/render/device.h"
#include "kuv/render/pixel/pixel.h"
#include "kuv/render/transition/transition.h"
#include "pixel/filters.h"

namespace kuv {

namespace {

constexpr uint32_t kCutShortKeys = 0x800006;  // Space, Enter, primary mouse button

struct Progress {
  uint32_t t;
  float x;  // t / time, 1 for a time of 0
  bool done;
};

Progress Advance(TransitionState& s) {
  const uint32_t now = KuvtimeGetTime();
  if (!s.started) {
    s.started = 1;
    s.start = now;
  }
  const uint32_t time = s.time.load();
  uint32_t t = std::min(now - s.start, time);
  SystemCore* core = Core();
  if (s.parameter && core && (core->input.pushed.load() & kCutShortKeys)) t = time;
  const float x = time ? static_cast<float>(t) / static_cast<float>(time) : 1.0f;
  return {t, x, t == time};
}

void WholeRect(const TransitionState& s, int32_t rect[4]) {
  rect[0] = rect[1] = 0;
  rect[2] = s.width;
  rect[3] = s.height;
}

// The capture's pixels for a callback's change, unlocked on leaving.
struct CaptureLock {
  explicit CaptureLock(TransitionState& s) : surface(TransitionCapture(s)), ops(CurrentDeviceOps()) {
    if (surface && ops) px = ops->lockSurface(CurrentDevice(), surface, &pitch, &rows);
  }
  ~CaptureLock() {
    if (px) ops->unlockSurface(CurrentDevice(), surface);
  }
  CaptureLock(const CaptureLock&) = delete;
  CaptureLock& operator=(const CaptureLock&) = delete;
  SpriteSurface* surface;
  const RenderDeviceOps* ops;
  uint32_t* px = nullptr;
  int pitch = 0, rows = 0;
};

// The old picture with alpha falling from 255 to 0.
int Fade(TransitionState& s, const Progress& p) {
  const uint32_t alpha = static_cast<uint32_t>(static_cast<int>((1.0f - p.x) * 255.0f));
  s.colour = (s.colour & 0x00FFFFFFu) | alpha << 24;
  int32_t rect[4];
  WholeRect(s, rect);
  TransitionDrawCapture(s, rect, 0, 0, s.colour);
  return p.done ? 1 : 0;
}

// Every b x b block of the width x height area takes its top-left pixel;
// columns and rows beyond the last whole block keep theirs.
void Mosaic(uint32_t* px, int pitch, int width, int height, int b) {
  if (b <= 1) return;
  const int bw = width / b, bh = height / b;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      uint32_t* block = px + static_cast<size_t>(by) * b * pitch + static_cast<size_t>(bx) * b;
      const uint32_t v = block[0];
      for (int y = 0; y < b; ++y) std::fill_n(block + static_cast<size_t>(y) * pitch, b, v);
    }
}

// The mask file's pixels scaled (nearest) to width x height; false when no
// file opens or it does not become a surface.
bool LoadMask(int number, int width, int height, std::vector<uint32_t>* out) {
  char name[32];
  std::snprintf(name, sizeof name, "Mask\\Mask%02d", number);
  std::vector<uint8_t> bytes;
  bool found = false;
  for (const char* ext : {".bmp", ".png", ".qim", ".tga"}) {
    const std::string file = std::string(name) + ext;
    if ((found = FileReadData(file.c_str(), &bytes))) break;
  }
  const RenderDeviceOps* ops = CurrentDeviceOps();
  if (!found || !ops || width <= 0 || height <= 0) return false;
  SpriteSurface* mask = ops->loadSurface(CurrentDevice(), name, bytes.data(), bytes.size());
  if (!mask) return false;
  int pitch = 0, rows = 0;
  const uint32_t* px = ops->peekSurface(CurrentDevice(), mask, &pitch, &rows);
  const int mw = std::min(mask->width, pitch), mh = std::min(mask->height, rows);
  const bool ok = px && mw > 0 && mh > 0;
  if (ok) {
    out->assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
      const uint32_t* src = px + static_cast<size_t>(int64_t{y} * mh / height) * pitch;
      uint32_t* dst = out->data() + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) dst[x] = src[int64_t{x} * mw / width];
    }
  }
  if (mask->slot) ops->releaseSurface(CurrentDevice(), mask->slot);
  KuvMemoryFree(mask);
  return ok;
}

}  // namespace

const std::array<float, 512>& MosaicSineTable() {
  static const std::array<float, 512> table = [] {
    std::array<float, 512> v{};
    for (int i = 0; i < 512; ++i)
      v[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / 512.0));
    v[256] = 0.000001f;
    return v;
  }();
  return table;
}

int MosaicBlock(int k) {
  const float s = MosaicSineTable()[static_cast<size_t>(std::clamp(k, 0, 256))];
  const int h = static_cast<uint8_t>(static_cast<int>((1.0f - s) * 255.0f));
  return ((256 - h) >> 1) + 1;
}

void MaskAlpha(uint32_t* capture, const uint32_t* mask, int width, int height, uint8_t level) {
  pixel::ThresholdAlpha(capture, mask, width, height, level);
}

int TransitionCrossfade(TransitionState& t) { return Fade(t, Advance(t)); }

int TransitionBlurFade(TransitionState& t) {
  const Progress p = Advance(t);
  {
    CaptureLock c(t);
    if (c.px) PixelSmooth5(c.px, std::min(t.width, c.pitch), std::min(t.height, c.rows), c.pitch);
  }
  return Fade(t, p);
}

int TransitionBoxIn(TransitionState& t) {
  const Progress p = Advance(t);
  SystemCore* core = Core();
  const int vw = core ? core->live.virtualWidth : 0, vh = core ? core->live.virtualHeight : 0;
  const int w = static_cast<int>((1.0f - p.x) * static_cast<float>(vw));
  const int h = vw ? static_cast<int>(int64_t{w} * vh / vw) : 0;
  t.rectX = (vw - w) >> 1;
  t.rectY = (vh - h) >> 1;
  const int32_t rect[4] = {t.rectX, t.rectY, t.rectX + w, t.rectY + h};
  TransitionDrawCapture(t, rect, t.rectX, t.rectY, t.colour);
  return p.done ? 1 : 0;
}

int TransitionWhiteOut(TransitionState& t) {
  const bool first = !t.started;
  const Progress p = Advance(t);
  if (first) {
    CaptureLock c(t);
    if (c.px) std::fill_n(c.px, static_cast<size_t>(c.pitch) * c.rows, 0xFFFFFFFFu);
  }
  const uint32_t alpha = static_cast<uint32_t>(static_cast<int>(p.x * 255.0f));
  t.colour = (t.colour & 0x00FFFFFFu) | alpha << 24;
  int32_t rect[4];
  WholeRect(t, rect);
  TransitionDrawCapture(t, rect, 0, 0, t.colour);
  return p.done ? 1 : 0;
}

int TransitionMosaic(TransitionState& t) {
  if (!t.started) t.switchFlag = static_cast<uint32_t*>(KuvMemoryAlloc(sizeof(uint32_t), 1));
  const Progress p = Advance(t);
  const uint32_t time = t.time.load();
  // From the half time on, the new scene of this frame breaks up instead.
  if (t.switchFlag && *t.switchFlag == 0 && (p.t > time / 2 || time == 0)) {
    TransitionCaptureScreen(t);
    *t.switchFlag = 1;
  }
  const int b = MosaicBlock(static_cast<int>(256.0f * p.x));
  {
    CaptureLock c(t);
    if (c.px) {
      const int w = std::min(t.width, c.pitch), h = std::min(t.height, c.rows);
      t.saved.assign(c.px, c.px + static_cast<size_t>(c.pitch) * c.rows);
      Mosaic(c.px, c.pitch, w, h, b);
    }
  }
  int32_t rect[4];
  WholeRect(t, rect);
  TransitionDrawCapture(t, rect, 0, 0, t.colour | 0xFF000000u);
  {
    CaptureLock c(t);
    if (c.px && t.saved.size() == static_cast<size_t>(c.pitch) * c.rows)
      std::copy(t.saved.begin(), t.saved.end(), c.px);
  }
  if (!p.done) return 0;
  KuvMemoryFree(t.switchFlag);
  t.switchFlag = nullptr;
  return 1;
}

int TransitionMask(TransitionState& t) {
  if (!t.started) {
    // A mask that is missing or does not load ends the transition at once.
    if (!LoadMask(t.kind - 10, t.width, t.height, &t.mask)) {
      t.started = 1;
      return 1;
    }
  }
  const Progress p = Advance(t);
  const uint8_t level = static_cast<uint8_t>(static_cast<int>((1.0f - p.x) * 255.0f));
  {
    CaptureLock c(t);
    if (c.px && t.mask.size() == static_cast<size_t>(t.width) * t.height)
      for (int y = 0; y < std::min(t.height, c.rows); ++y)
        MaskAlpha(c.px + static_cast<size_t>(y) * c.pitch, t.mask.data() + static_cast<size_t>(y) * t.width,
                  std::min(t.width, c.pitch), 1, level);
  }
  int32_t rect[4];
  WholeRect(t, rect);
  TransitionDrawCapture(t, rect, 0, 0, 0xFFFFFFFFu);
  if (p.done) std::vector<uint32_t>().swap(t.mask);
  return p.done ? 1 : 0;
}

}  // namespace kuv
