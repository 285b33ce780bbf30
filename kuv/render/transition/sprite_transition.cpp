// Sprite cross-fades: a handle per fade, a node just in front of its
// sprites whose callback draws the two mixed by the elapsed fraction while
// their own draws draw nothing, and the cancel that releases the old sprite.
//
// The handle keeps the sprites' 32-bit handles, so a sprite released while
// the fade runs reads as absent: the other one is drawn, or nothing.
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "host/error.h"
#include "kuv/include/kuv.h"
#include "kuv/render/device.h"
#include "kuv/render/render_list.h"
#include "kuv/render/transition/transition.h"
#include "kuv/sprite/sprite.h"

namespace kuv {

namespace {

constexpr int32_t kKindCrossFade = 1;
enum : int32_t { kIdle = 0, kRunning = 1, kFinished = 2 };

// Zero at allocation (counted memory).
struct TransitionRecord {
  int32_t kind;
  int32_t state;
  KuvHandle list;
  KuvHandle incoming;
  KuvHandle outgoing;
  uint32_t reserved;
  uint32_t duration;
  uint32_t start;
  RenderNode* node;
  KuvHandle self;
};

// Handles: index + 1 in the low 12 bits, the slot's generation (never 0) in
// the 8 above, so a released handle is not taken for its successor. They
// stay below 2^20, apart from every sprite handle, because both kinds are
// the objects of nodes in one list.
constexpr uint32_t kIndexBits = 12;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
struct Slot {
  TransitionRecord* record = nullptr;
  uint32_t generation = 1;
};
std::mutex g_mutex;
std::vector<Slot> g_slots;

KuvHandle Add(TransitionRecord* r) {
  std::lock_guard<std::mutex> guard(g_mutex);
  size_t i = 0;
  while (i < g_slots.size() && g_slots[i].record) ++i;
  if (i == g_slots.size()) {
    if (g_slots.size() >= kIndexMask) return 0;
    g_slots.emplace_back();
  }
  g_slots[i].record = r;
  return g_slots[i].generation << kIndexBits | static_cast<uint32_t>(i + 1);
}

void Remove(KuvHandle h) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const size_t i = (h & kIndexMask) - 1;
  if (i >= g_slots.size()) return;
  g_slots[i].record = nullptr;
  g_slots[i].generation = g_slots[i].generation % 255 + 1;
}

TransitionRecord* Find(KuvHandle h) {
  if (h == 0 || (h >> (kIndexBits + 8)) != 0) return nullptr;
  std::lock_guard<std::mutex> guard(g_mutex);
  const size_t i = (h & kIndexMask) - 1;
  if (i >= g_slots.size() || !g_slots[i].record || g_slots[i].generation != (h >> kIndexBits)) return nullptr;
  return g_slots[i].record;
}

void* ObjectOf(KuvHandle h) { return reinterpret_cast<void*>(static_cast<uintptr_t>(h)); }

void SetKind(KuvHandle sprite, uint32_t kind) {
  if (SpriteRecord* s = SpriteFromHandle(sprite)) s->transitionKind = kind;
}

// The cancel without its checks: the incoming sprite drawn by itself again,
// the outgoing one released, the node gone, the record zeroed.
void Cancel(TransitionRecord* r) {
  SetKind(r->incoming, 0);
  if (r->outgoing) KuvSpriteRelease(r->list, r->outgoing);
  if (r->node) {
    host::RecursiveLock& lock = RenderNodeLock();
    lock.Enter();
    RenderNodeRemoveNode(r->list, r->node);
    lock.Leave();
  }
  const KuvHandle self = r->self;
  *r = TransitionRecord{};
  r->self = self;
}

// What the fade hands the device for a sprite: its own draw's settings less
// fx, address mode, skew and perspective, with the alpha of the fade.
SpriteDrawParams FadeParams(const SpriteRecord* s, uint32_t alpha) {
  SpriteDrawParams p = SpriteDrawParamsOf(s);
  p.fxObject = nullptr;
  p.addressMode = 0;
  p.skewX = p.skewY = 0;
  p.perspective = 0;
  p.colour = (p.colour & 0x00FFFFFFu) | (alpha & 0xFFu) << 24;
  return p;
}

}  // namespace

int TransitionSpriteDraw(void* device, void* object) {
  TransitionRecord* r = Find(static_cast<KuvHandle>(reinterpret_cast<uintptr_t>(object)));
  if (!r) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  host::SetLastError(host::kErrorSuccess);
  if (r->kind != kKindCrossFade) return 1;
  const uint32_t elapsed = std::min(r->duration, KuvtimeGetTime() - r->start);
  if (elapsed >= r->duration) r->state = kFinished;
  const float x = r->duration ? static_cast<float>(elapsed) / static_cast<float>(r->duration) : 1.0f;
  SpriteRecord* in = SpriteFromHandle(r->incoming);
  SpriteRecord* out = SpriteFromHandle(r->outgoing);
  if ((in && !in->visible) || (out && !out->visible)) return 1;
  if (in && !in->surface) in = nullptr;
  if (out && !out->surface) out = nullptr;
  const RenderDeviceOps* ops = CurrentDeviceOps();
  if (!ops) return 1;
  if (in && out) {
    const uint32_t ai = in->colour >> 24;
    const uint32_t inAlpha = static_cast<uint32_t>(static_cast<int>(static_cast<float>(ai) * x));
    const SpriteDrawParams pi = FadeParams(in, inAlpha);
    // The outgoing sprite turns with the incoming one and is centred on its rect.
    SpriteDrawParams po = FadeParams(out, ai - inAlpha);
    po.z = pi.z;
    po.centreX = pi.centreX;
    po.centreY = pi.centreY;
    po.rotationX = pi.rotationX;
    po.rotationY = pi.rotationY;
    po.rotationZ = pi.rotationZ;
    const int64_t inW = int64_t{in->rect.right} - in->rect.left, inH = int64_t{in->rect.bottom} - in->rect.top;
    const int64_t outW = int64_t{out->rect.right} - out->rect.left, outH = int64_t{out->rect.bottom} - out->rect.top;
    po.x = pi.x + static_cast<float>((inW - outW) >> 1);
    po.y = pi.y + static_cast<float>((inH - outH) >> 1);
    if (ops->drawCrossFade) ops->drawCrossFade(device, pi, po, x);
  } else if (in) {
    const uint32_t ai = in->colour >> 24;
    ops->drawSprite(device, FadeParams(in, static_cast<uint32_t>(static_cast<int>(static_cast<float>(ai) * x))));
  } else if (out) {
    const uint32_t ao = out->colour >> 24;
    ops->drawSprite(device,
                    FadeParams(out, static_cast<uint32_t>(static_cast<int>(static_cast<float>(ao) * (1.0f - x)))));
  }
  host::SetLastError(host::kErrorSuccess);
  return 1;
}

}  // namespace kuv

using kuv::TransitionRecord;

extern "C" KuvHandle KuvSpriteCreateTransitionHandle(void) {
  auto* r = static_cast<TransitionRecord*>(KuvMemoryAlloc(sizeof(TransitionRecord), 1));
  if (!r) {
    host::SetLastError(host::kErrorAccessDenied);
    return 0;
  }
  r->self = kuv::Add(r);
  if (!r->self) {
    KuvMemoryFree(r);
    host::SetLastError(host::kErrorAccessDenied);
    return 0;
  }
  host::SetLastError(host::kErrorSuccess);
  return r->self;
}

extern "C" int KuvSpriteReleaseTransitionHandle(KuvHandle handle) {
  TransitionRecord* r = kuv::Find(handle);
  if (!r) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (r->state != kuv::kIdle) kuv::Cancel(r);
  kuv::Remove(handle);
  KuvMemoryFree(r);
  return 1;
}

extern "C" int KuvSpriteSetTransition(KuvHandle list, KuvHandle incoming, KuvHandle outgoing, int kind, uint32_t start,
                                      uint32_t duration, KuvHandle handle) {
  TransitionRecord* r = kuv::Find(handle);
  if (!r) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (r->state != kuv::kIdle) kuv::Cancel(r);
  r->kind = kind;
  r->state = kuv::kRunning;
  r->list = list;
  r->incoming = incoming;
  r->outgoing = outgoing;
  r->reserved = 0xFFFFFFFF;
  r->duration = duration;
  r->start = start;
  kuv::SpriteRecord* in = kuv::SpriteFromHandle(incoming);
  kuv::SpriteRecord* out = kuv::SpriteFromHandle(outgoing);
  if (!in && !out) {
    host::SetLastError(host::kErrorInvalidFunction);
    return 0;
  }
  const uint32_t k = static_cast<uint32_t>(kind);
  void* object = kuv::ObjectOf(handle);
  {
    host::RecursiveLock& lock = kuv::RenderNodeLock();
    lock.Enter();
    if (in) {
      in->transitionKind = k;
      if (out) {
        r->node = KuvRenderInsertNext(list, object, kuv::TransitionSpriteDraw, in->priority, kuv::ObjectOf(incoming));
        out->transitionKind = k;
      } else {
        r->node = KuvRenderInsert(list, object, kuv::TransitionSpriteDraw, in->priority);
      }
    } else {
      r->node = KuvRenderInsertNext(list, object, kuv::TransitionSpriteDraw, out->priority, kuv::ObjectOf(outgoing));
      out->transitionKind = k;
    }
    lock.Leave();
  }
  host::SetLastError(host::kErrorSuccess);
  return 1;
}

extern "C" int KuvSpriteGetTransitionState(KuvHandle handle) {
  TransitionRecord* r = kuv::Find(handle);
  return r ? r->state : 3;
}

extern "C" int KuvSpriteCancelTransition(KuvHandle handle) {
  TransitionRecord* r = kuv::Find(handle);
  if (!r || !r->list) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  kuv::Cancel(r);
  host::SetLastError(host::kErrorSuccess);
  return 1;
}
