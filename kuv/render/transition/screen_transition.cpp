// The screen transition's record in the core: its capture surface, the
// start, the frame step and the end, and the effect exports.
#include <algorithm>

#include "host/error.h"
#include "kuv/include/kuv.h"
#include "kuv/render/device.h"
#include "kuv/render/dib/dib_device.h"
#include "kuv/render/gl/gl_device.h"
#include "kuv/render/pixel/pixel.h"
#include "kuv/render/transition/transition.h"

namespace kuv {

namespace {

// Smallest power of two not below v: 800 gives 1024, 1024 stays, and 0 or less gives 1. The cap at
// 2^30 keeps the shift from overflowing int.
int NextPow2(int v) {
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

// Takes the pointer by reference and clears it, so a second call does nothing. The device's slot
// is released before the record that names it is freed.
void FreeSurface(SpriteSurface*& s) {
  if (!s) return;
  if (const RenderDeviceOps* ops = CurrentDeviceOps(); ops && s->slot) ops->releaseSurface(CurrentDevice(), s->slot);
  KuvMemoryFree(s);
  s = nullptr;
}

int Init() {
  SystemCore* core = Core();
  if (!core) return 0;
  TransitionState& t = core->transition;
  t.enabled.store(1);
  // Must come before the surface is created: besides resetting the state it works out t.width and
  // t.height, which createSurface is given.
  TransitionEnd(t);
  const RenderDeviceOps* ops = CurrentDeviceOps();
  if (!ops) return 1;  // no device was made (a replaced factory): nothing to capture into
  SpriteSurface* s = ops->createSurface(CurrentDevice(), t.width, t.height);
  if (!s) return 0;
  (core->d3dDevice ? t.d3dCapture : t.softwareCapture) = s;
  return 1;
}

void Release() {
  SystemCore* core = Core();
  if (!core) return;
  TransitionState& t = core->transition;
  TransitionEnd(t);
  t.callback = nullptr;
  t.waitTask = 0;  // the task pool is gone by now
  FreeSurface(t.d3dCapture);
  FreeSurface(t.softwareCapture);
}

bool Running() {
  SystemCore* core = Core();
  return core && core->transition.running.load() != 0;
}

// KuvEffectEx stores its time in the same field, so a value set here lasts only until the next
// transition starts.
void SetTime(uint32_t ms) {
  if (SystemCore* core = Core()) core->transition.time.store(ms);
}

}  // namespace

void InstallTransitionSubsystems(Subsystems& s) {
  s.transitionInit = Init;
  s.transitionRelease = Release;
  s.transitionRunning = Running;
  s.transitionSetTime = SetTime;
}

// The virtual screen size, rounded up per side when the GL device has pow set: 1280 x 720 becomes
// 2048 x 1024. Without a core both are 0.
void TransitionCaptureSize(int* width, int* height) {
  SystemCore* core = Core();
  int w = core ? core->live.virtualWidth : 0, h = core ? core->live.virtualHeight : 0;
  if (core && core->d3dDevice && static_cast<GlDevice*>(core->d3dDevice)->pow) {
    w = NextPow2(w);
    h = NextPow2(h);
  }
  *width = w;
  *height = h;
}

// Puts the record back to idle, for Init, Release and the frame step alike. The callback, the wait
// task, the time and the enabled flag are left to the callers.
void TransitionEnd(TransitionState& t) {
  t.running.store(0);
  t.started = 0;
  t.parameter = 0;
  t.kind = -1;
  t.colour = 0xFFFFFFFF;
  t.rectX = t.rectY = 0;
  KuvMemoryFree(t.switchFlag);
  t.switchFlag = nullptr;
  // Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
  std::vector<uint32_t>().swap(t.mask);
  std::vector<uint32_t>().swap(t.saved);
  TransitionCaptureSize(&t.width, &t.height);
  // A new power-of-two rule gives the capture its new size.
  SpriteSurface* capture = t.d3dCapture ? t.d3dCapture : t.softwareCapture;
  const RenderDeviceOps* ops = CurrentDeviceOps();
  if (capture && ops && ops->remakeSurface && (capture->width != t.width || capture->height != t.height))
    ops->remakeSurface(CurrentDevice(), capture, t.width, t.height);
}

// Null also when the surface no longer has the size in the record, so capturing and drawing are
// skipped instead of working with the wrong dimensions.
SpriteSurface* TransitionCapture(TransitionState& t) {
  SpriteSurface* s = t.d3dCapture ? t.d3dCapture : t.softwareCapture;
  return s && s->width == t.width && s->height == t.height ? s : nullptr;
}

bool TransitionCaptureScreen(TransitionState& t) {
  SystemCore* core = Core();
  SpriteSurface* capture = TransitionCapture(t);
  const RenderDeviceOps* ops = CurrentDeviceOps();
  if (!core || !capture || !ops) return false;
  int pitch = 0, rows = 0;
  // From here on every path must reach unlockSurface, which is why failures below only leave ok
  // false.
  uint32_t* px = ops->lockSurface(CurrentDevice(), capture, &pitch, &rows);
  if (!px) return false;
  bool ok = false;
  if (core->d3dDevice) {
    // The read-back gets up to ten tries, one straight after another, and stops at the first that
    // returns 1.
    for (int i = 0; i < 10 && !ok; ++i) ok = DeviceReadBack(px, pitch, rows) == 1;
  } else if (auto* dib = static_cast<DibDevice*>(core->dibDevice)) {
    const DibRenderer& r = dib->renderer;
    // With equal row widths the target can be copied as one block, provided the capture has enough
    // rows. Otherwise PixelCopyRect cuts to the smaller width and height.
    if (pitch == r.width && rows >= r.height)
      ok = PixelCopyWords(px, r.target, r.width, r.height) == 1;
    else
      ok = PixelCopyRect(px, pitch, rows, pitch, r.target, 0, 0, r.width, r.height, r.width) == 1;
  }
  ops->unlockSurface(CurrentDevice(), capture);
  return ok;
}

// rect holds left, top, right and bottom within the capture, right and bottom exclusive. The part
// is drawn unscaled at (x, y), and an empty rect draws nothing.
void TransitionDrawCapture(TransitionState& t, const int32_t rect[4], int x, int y, uint32_t colour) {
  SpriteSurface* capture = TransitionCapture(t);
  const RenderDeviceOps* ops = CurrentDeviceOps();
  if (!capture || !ops || rect[2] <= rect[0] || rect[3] <= rect[1]) return;
  SpriteDrawParams p{};
  p.surface = capture;
  p.x = static_cast<float>(x);
  p.y = static_cast<float>(y);
  p.scaleX = p.scaleY = 1.0f;
  p.srcLeft = rect[0];
  p.srcTop = rect[1];
  p.srcRight = rect[2];
  p.srcBottom = rect[3];
  p.colour = colour;
  p.renderMode = 1;
  p.rotateResolution = 512.0f;
  ops->drawSprite(CurrentDevice(), p);
}

// Kinds without an effect, such as 4, 7 to 9 or a negative one, give null. The transition then
// still starts, and the next TransitionFrameStep ends it.
TransitionFunc TransitionCallbackFor(int kind) {
  switch (kind) {
    case 1:
      return TransitionCrossfade;
    case 2:
      return TransitionBlurFade;
    case 3:
      return TransitionBoxIn;
    case 5:
      return TransitionWhiteOut;
    case 6:
      return TransitionMosaic;
    default:
      return kind >= 10 && kind <= 99 ? TransitionMask : nullptr;
  }
}

void TransitionFrameStep() {
  SystemCore* core = Core();
  if (!core) return;
  TransitionState& t = core->transition;
  if (!t.running.load()) return;
  if (t.callback) {
    // A nonzero result only drops the callback. running stays set until the next frame comes past
    // this block and ends the transition, so a finished effect still counts as running for one
    // more frame.
    if (t.callback(t)) t.callback = nullptr;
    return;
  }
  TransitionEnd(t);
  // running is already 0 when the task is freed, and clearing the handle afterwards keeps it from
  // being freed twice.
  if (t.waitTask) KuvTaskFree(t.waitTask);
  t.waitTask = 0;
}

}  // namespace kuv

extern "C" int KuvEffectEx(int kind, uint32_t time, int parameter, int wait) {
  kuv::SystemCore* core = kuv::Core();
  if (!core) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  kuv::TransitionState& t = core->transition;
  // Disabled transitions and kind 0 count as success although nothing starts. A kind above 99 or a
  // transition still running is refused with 0.
  if (!t.enabled.load() || kind == 0) return 1;
  if (kind > 99 || t.running.load()) return 0;
  // A capture that cannot be read leaves the old one; the transition runs.
  kuv::TransitionCaptureScreen(t);
  t.callback = kuv::TransitionCallbackFor(kind);
  t.parameter = parameter;
  t.kind = kind;
  t.time.store(time);
  t.started = 0;
  // Stored after the callback, kind and time, because TransitionFrameStep tests this flag before
  // it uses them: a frame must not meet a half-filled record.
  t.running.store(1);
  KuvUpdateTime();
  // The task is kept in the record so that the frame step can free it when the transition ends.
  if (wait) t.waitTask = KuvWait(-1);
  return 1;
}

extern "C" int KuvEffect(int kind, uint32_t time) { return KuvEffectEx(kind, time, 0, 1); }

// Only later KuvEffectEx calls look at this flag. A transition already running goes on to its end.
extern "C" void KuvEffectEnable(int flag) {
  if (kuv::SystemCore* core = kuv::Core()) core->transition.enabled.store(flag);
}

extern "C" int KuvEffectEnableIs(void) {
  kuv::SystemCore* core = kuv::Core();
  return core ? core->transition.enabled.load() : 0;
}

extern "C" int KuvEffectIs(void) {
  kuv::SystemCore* core = kuv::Core();
  return core ? core->transition.running.load() : 0;
}
