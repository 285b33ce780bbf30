// Fx records, their per-frame update and the fx exports.
#include "kuv/render/fx/fx.h"

#include <cmath>
#include <cstring>

#include "host/error.h"
#include "kuv/core/system_core.h"
#include "kuv/render/render_list.h"
#include "kuv/sprite/sprite.h"

namespace kuv {

namespace {

// The raster phase every raster effect shares.
struct RasterPhase {
  uint32_t periodStart = 0;
  bool started = false;
};
// With one start time for all raster effects, waves of equal period stay in step, and any effect
// whose period has run out restarts it for the others too.
RasterPhase g_phase;

FxScreenBlock g_screen{};

// Turns NaN and infinities into 0 before they reach a device.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The pointers are nulled so that a stop followed by a start or a release doesn't free the blocks
// twice; FxUpdate returns null for such a record.
void FreeBlocks(FxRecord* r) {
  KuvMemoryFree(r->input);
  KuvMemoryFree(r->output);
  r->input = r->output = nullptr;
}

bool GpuDevice() {
  SystemCore* core = Core();
  return core && core->d3dDevice;
}

bool TransitionsEnabled() {
  SystemCore* core = Core();
  return core && core->transition.enabled.load() != 0;
}

// Commands 0-2 on a record; 1, or 0 when a start is refused or fails.
int Command(FxRecord* r, int32_t fxType, int command, uint32_t parameter, const void* block) {
  switch (command) {
    case 0:
      FxStop(r);
      return 1;
    case 1:
      // A fading record also refuses a start; it turns idle when FxUpdate sees the fade's end, or
      // at command 0.
      if (r->state != kFxIdle) return 0;
      return FxStart(r, fxType, parameter, block);
    case 2:
      // A fade needs the running effect's blocks.
      if (r->state != kFxRunning) return 1;
      // For this command the parameter is the fade-out time, and the clock restarts. With 400 ms,
      // the strength 100 ms later is 1 - 0.25 = 0.75. A record that is idle or already fading has
      // returned 1 above, unchanged.
      r->duration = parameter;
      r->state = kFxFading;
      r->start = KuvtimeGetTime();
      r->fading = 1;
      return 1;
    default:
      return 1;
  }
}

// The sprite's record, made at first use; null with ERROR_INVALID_HANDLE.
FxRecord* SpriteRecordOf(KuvHandle sprite, bool make) {
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s) return nullptr;
  // The zeroed memory is a valid idle record: state 0 and null blocks. Without make, a sprite that
  // has no record gives null and this function sets no error.
  if (!s->fxEffect && make) s->fxEffect = KuvMemoryAlloc(sizeof(FxRecord), 1);
  if (!s->fxEffect && make) host::SetLastError(host::kErrorInvalidHandle);
  return static_cast<FxRecord*>(s->fxEffect);
}

// The screen block, emptied when its list has gone away.
FxScreenBlock& LiveScreen() {
  // The node is dropped without a removal call, as its list can no longer be found.
  if (g_screen.list && !RenderListFromHandle(g_screen.list)) {
    FreeBlocks(&g_screen.record);
    g_screen = FxScreenBlock{};
  }
  return g_screen;
}

int ScreenCommand(const uint32_t* holder, uint32_t flags, int command, uint32_t parameter, const void* block) {
  FxScreenBlock& b = LiveScreen();
  // Clears the screen flag and the bits above it: 0x10000001 gives type 1, the radial blur.
  const int32_t fxType = static_cast<int32_t>(flags & 0x0FFFFFFFu);
  if (command == 1) {
    // A recorded node blocks a new start whatever the record's state, so there is at most one
    // screen node.
    if (b.node) return 0;
    RenderListRecord* active = ActiveRenderList();
    if (!active) {
      host::SetLastError(host::kErrorInvalidHandle);
      return 0;
    }
    // FxStart leaves the state alone when memory runs out; stopping first makes a failed start end
    // idle.
    FxStop(&b.record);
    if (!FxStart(&b.record, fxType, parameter, block)) return 0;
    // The node keeps a pointer to the record inside the static g_screen. For the screen, the
    // holder's value is no sprite handle but the last argument of the insert.
    b.node = KuvRenderInsert(active->handle, &b.record, FxScreenDraw, static_cast<int32_t>(*holder));
    if (!b.node) {
      FxStop(&b.record);
      return 0;
    }
    // Kept for LiveScreen, which checks that the list still exists, and for the node's removal at
    // release.
    b.list = active->handle;
    return 1;
  }
  return Command(&b.record, fxType, command, parameter, block);
}

}  // namespace

int FxStart(FxRecord* r, int32_t fxType, uint32_t duration, const void* parameters) {
  // Frees the blocks of an earlier run, so a restart doesn't leak them.
  FreeBlocks(r);
  r->output = KuvMemoryAlloc(12, 1);
  r->input = KuvMemoryAlloc(12, 1);
  if (!r->output || !r->input) {
    FreeBlocks(r);
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  // Without parameters the input stays zero: a raster then has period 0 and no amplitude.
  if (parameters) std::memcpy(r->input, parameters, 12);
  r->duration = duration;
  r->fading = 0;
  r->fxType = fxType;
  r->state = kFxRunning;
  r->start = KuvtimeGetTime();
  return 1;
}

void FxStop(FxRecord* r) {
  FreeBlocks(r);
  r->state = kFxIdle;
}

const FxDrawObject* FxUpdate(FxRecord* r) {
  if (!r || r->state == kFxIdle || !r->input || !r->output) return nullptr;
  const uint32_t now = KuvtimeGetTime();
  // Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10 give 32
  // ms.
  const uint32_t t = now - r->start;
  // A duration of 0 takes the 1.0 branch, so there is no division by zero.
  float f = t < r->duration ? static_cast<float>(t) / static_cast<float>(r->duration) : 1.0f;
  if (r->fading) f = 1.0f - f;
  int32_t kind = kFxKindPlain;
  if (r->fxType == kFxRaster) {
    const auto* in = static_cast<const FxRasterInput*>(r->input);
    auto* out = static_cast<FxRasterOutput*>(r->output);
    if (!g_phase.started) {
      g_phase.periodStart = now;
      g_phase.started = true;
    }
    // With a period of 1000, 250 ms gives phase 0.25; the first frame at 1000 ms or later gives
    // 1.0 and begins the next period.
    const uint32_t since = now - g_phase.periodStart;
    // A period of 0 or less gives phase 1 in every frame.
    if (in->period > 0 && since < static_cast<uint32_t>(in->period)) {
      out->phase = static_cast<float>(since) / static_cast<float>(in->period);
    } else {
      g_phase.periodStart = now;
      out->phase = 1.0f;
    }
    out->amplitudeX = Finite(in->amplitudeX) * f;
    out->amplitudeY = Finite(in->amplitudeY) * f;
    kind = kFxKindRaster;
  } else if (r->fxType == kFxRadialBlur) {
    auto* out = static_cast<FxRadialBlurParams*>(r->output);
    // Copied first, so that the input block keeps the caller's values and only the output is
    // changed.
    std::memcpy(out, r->input, sizeof *out);
    out->level = Finite(out->level);
    out->offsetX = Finite(out->offsetX);
    out->offsetY = Finite(out->offsetY);
    // Without a Direct3D device the blur is drawn as plain.
    kind = GpuDevice() ? kFxKindRadialBlur : kFxKindPlain;
  }
  // The object points into the record's output block and is valid until the blocks are freed.
  r->draw = {kind, r->output};
  // The frame that ends a fade still returns its object, at f = 0; the next call returns null. The
  // blocks stay allocated until the next start, stop or release.
  if (r->fading && t >= r->duration) r->state = kFxIdle;
  // Tested last, so that the clock, the shared phase and the end of a fade go on while transitions
  // are disabled.
  if (!TransitionsEnabled()) return nullptr;
  return &r->draw;
}

void FxReleaseRecord(void* record) {
  auto* r = static_cast<FxRecord*>(record);
  if (!r) return;
  FreeBlocks(r);
  KuvMemoryFree(r);
}

const void* FxSpriteDrawObject(void* record) { return FxUpdate(static_cast<FxRecord*>(record)); }

void FxRasterPhaseReset() { g_phase = RasterPhase{}; }

FxScreenBlock& FxScreen() { return g_screen; }

}  // namespace kuv

using kuv::FxRecord;

extern "C" int KuvSetFxEffect(const uint32_t* holder, uint32_t flags, int command, uint32_t parameter,
                              const void* block) {
  if (!holder) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (flags & kuv::kFxScreenFlag) return kuv::ScreenCommand(holder, flags, command, parameter, block);
  return KuvSpriteSetFxEffect(*holder, static_cast<int>(flags & 0x0FFFFFFFu), command, parameter, block);
}

extern "C" int KuvGetFxEffectState(const uint32_t* holder, uint32_t flags) {
  if (!holder) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  // Reading the state doesn't advance it: a fade that has run out still reads as fading until
  // FxUpdate runs.
  if (flags & kuv::kFxScreenFlag) return kuv::LiveScreen().record.state;
  return KuvSpriteGetFxEffectState(*holder);
}

extern "C" int KuvReleaseFxEffect(const uint32_t* holder, uint32_t flags) {
  if (!holder) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (flags & kuv::kFxScreenFlag) {
    kuv::FxScreenBlock& b = kuv::LiveScreen();
    kuv::FreeBlocks(&b.record);
    if (b.node) {
      // The node is removed under the node lock, and before the block is cleared, since the
      // removal needs b.list and b.node.
      host::RecursiveLock& lock = kuv::RenderNodeLock();
      lock.Enter();
      kuv::RenderNodeRemoveNode(b.list, b.node);
      lock.Leave();
    }
    b = kuv::FxScreenBlock{};
    return 1;
  }
  kuv::SpriteRecord* s = kuv::SpriteOrError(*holder);
  if (!s || !s->fxEffect) return 0;
  kuv::FxReleaseRecord(s->fxEffect);
  // Cleared so that the freed record isn't used again; the next KuvSpriteSetFxEffect makes a new
  // one.
  s->fxEffect = nullptr;
  return 1;
}

extern "C" int KuvSpriteSetFxEffect(KuvHandle sprite, int fxType, int command, uint32_t parameter, const void* block) {
  // Any command makes the record if the sprite has none, even a stop.
  FxRecord* r = kuv::SpriteRecordOf(sprite, true);
  if (!r) return 0;
  return kuv::Command(r, fxType, command, parameter, block);
}

extern "C" int KuvSpriteGetFxEffectState(KuvHandle sprite) {
  FxRecord* r = kuv::SpriteRecordOf(sprite, false);
  return r ? r->state : 0;
}
