// Sprite handles, creation and release, the draw callback, setters and
// getters, hit tests and pixel locks.
#include "kuv/sprite/sprite.h"

#include <cstring>
#include <mutex>
#include <new>

#include "host/clock.h"
#include "host/error.h"
#include "kuv/render/device.h"
#include "kuv/render/fx/fx.h"
#include "kuv/render/pixel/pixel.h"
#include "kuv/render/render_list.h"
#include "kuv/video/movie_sprite.h"
#include "host/thread.h"

namespace kuv {
namespace {

// Handles: the low 20 bits are the slot index + 1, the high 12 the slot's
// generation (never 0), so a released handle is not taken for its successor.
constexpr uint32_t kIndexBits = 20;
// The mask is 0xFFFFF. It also limits the table, since index + 1 has to fit in these bits.
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationMask = 0xFFFu;

// A null record marks a free slot. The generation outlives the record, which is how the next
// sprite in the slot gets a different handle.
struct HandleSlot {
  SpriteRecord* record = nullptr;
  uint32_t generation = 1;
};

// Guards the slot table and the free list together. It does not cover the fields of the records
// the slots point to.
std::mutex g_handleMutex;
std::vector<HandleSlot> g_slots;
std::vector<uint32_t> g_freeSlots;

// Takes the most recently freed slot before growing the table. Slot 0 in generation 1 gives the
// handle 0x00100001. Returns 0 when the table is full, which no live handle can equal.
KuvHandle HandleAdd(SpriteRecord* s) {
  std::lock_guard<std::mutex> guard(g_handleMutex);
  uint32_t index;
  if (!g_freeSlots.empty()) {
    index = g_freeSlots.back();
    g_freeSlots.pop_back();
  } else {
    if (g_slots.size() >= kIndexMask) return 0;
    index = static_cast<uint32_t>(g_slots.size());
    g_slots.emplace_back();
  }
  g_slots[index].record = s;
  return (g_slots[index].generation << kIndexBits) | (index + 1);
}

// Expects the handle of a live record: the generation is not compared here, only advanced.
void HandleRemove(KuvHandle h) {
  std::lock_guard<std::mutex> guard(g_handleMutex);
  // A handle of 0 wraps to 0xFFFFFFFF here and fails the bound check below.
  const uint32_t index = (h & kIndexMask) - 1;
  if (index >= g_slots.size()) return;
  HandleSlot& slot = g_slots[index];
  slot.record = nullptr;
  // Advancing the generation makes every copy of the old handle stale: after 0x00100001 is
  // released, slot 0 next gives 0x00200001. After 4095 the count wraps to 0, which is replaced by
  // 1.
  slot.generation = (slot.generation + 1) & kGenerationMask;
  if (slot.generation == 0) slot.generation = 1;
  g_freeSlots.push_back(index);
}

// Every surface operation goes to the device the system made.
const RenderDeviceOps* Ops() { return CurrentDeviceOps(); }

}  // namespace

// Holds the global node lock of the render lists for a scope.
struct NodeLockGuard {
  NodeLockGuard() { RenderNodeLock().Enter(); }
  ~NodeLockGuard() { RenderNodeLock().Leave(); }
  // A copied guard would leave the lock twice for one entry.
  NodeLockGuard(const NodeLockGuard&) = delete;
  NodeLockGuard& operator=(const NodeLockGuard&) = delete;
};

namespace {

// Nodes carry the handle rather than the record's address, so the draw can look it up and notice
// that a sprite has gone.
void* HandleObject(KuvHandle h) { return reinterpret_cast<void*>(static_cast<uintptr_t>(h)); }

// The sprite's node while its list lives; a list released before its
// sprites has freed their nodes with it.
RenderNode* LiveNode(SpriteRecord* s) {
  // The list handle is looked up before the node is used, since the pointer alone cannot show that
  // its memory was freed. Both callers hold the node lock.
  if (s->node && !RenderListFromHandle(s->list)) s->node = nullptr;
  return s->node;
}

// Takes the node lock itself. A sprite without a live node is left as it is, so setters also work
// on records that are in no list.
void MoveNode(SpriteRecord* s, int32_t priority) {
  NodeLockGuard guard;
  if (RenderNode* node = LiveNode(s)) RenderNodeSetPriority(node, priority);
}

// The fraction of z is cut off: priority 100 with z 2.9 gives 102. The sum goes to the node only,
// and the stored priority stays without z.
int32_t PriorityWithZ(const SpriteRecord* s) { return s->priority + static_cast<int32_t>(s->z); }

}  // namespace

// Refuses a handle whose slot is out of range, empty, or in another generation. The record is
// returned after the table lock is dropped, so the lock does not keep it alive for the caller.
SpriteRecord* SpriteFromHandle(KuvHandle h) {
  if (h == 0) return nullptr;
  std::lock_guard<std::mutex> guard(g_handleMutex);
  const uint32_t index = (h & kIndexMask) - 1;
  if (index >= g_slots.size()) return nullptr;
  const HandleSlot& slot = g_slots[index];
  if (!slot.record || slot.generation != (h >> kIndexBits)) return nullptr;
  return slot.record;
}

// On success the last error is left as it was.
SpriteRecord* SpriteOrError(KuvHandle h) {
  SpriteRecord* s = SpriteFromHandle(h);
  if (!s) host::SetLastError(host::kErrorInvalidHandle);
  return s;
}

SpriteRecord* SpriteNew(int32_t priority) {
  void* mem = KuvMemoryAlloc(sizeof(SpriteRecord), 1);
  if (!mem) return nullptr;
  // The empty parentheses matter: they zero the members first, so only fields whose starting value
  // is not zero are set below. The sprite stays hidden because visible remains 0.
  auto* s = new (mem) SpriteRecord();
  s->colour = 0xFFFFFFFF;
  s->scaleX = s->scaleY = 1.0f;
  s->rotateResolution = 512.0f;
  s->renderMode = 1;
  s->priority = priority;
  // Registered after the defaults are set, because from here on a lookup can find the record.
  s->handle = HandleAdd(s);
  if (!s->handle) {
    KuvMemoryFree(mem);
    return nullptr;
  }
  return s;
}

void SpriteFree(SpriteRecord* s) {
  if (!s) return;
  // The handle is retired before the memory goes, so a later lookup cannot reach a freed record.
  HandleRemove(s->handle);
  s->~SpriteRecord();
  KuvMemoryFree(s);
}

void SpriteSurfaceFree(SpriteSurface* surface) {
  if (!surface) return;
  // The slot can be given back only through a device. The surface record itself is freed either
  // way.
  if (const RenderDeviceOps* ops = Ops(); ops && surface->slot) ops->releaseSurface(CurrentDevice(), surface->slot);
  KuvMemoryFree(surface);
}

// On failure the record no longer exists, so the caller must not touch s after a false result. The
// node is created with the bare priority, without z.
bool SpriteAttach(SpriteRecord* s, KuvHandle list) {
  s->node = KuvRenderInsert(list, HandleObject(s->handle), SpriteDraw, s->priority);
  if (!s->node) {
    SpriteSurfaceFree(s->surface);
    SpriteFree(s);
    return false;
  }
  s->list = list;
  return true;
}

SpritePixels SpriteSurfacePixels(SpriteSurface* surface) {
  SpritePixels p;
  const RenderDeviceOps* ops = Ops();
  if (!surface || !ops) return p;
  p.pixels = ops->lockSurface(CurrentDevice(), surface, &p.pitch, &p.rows);
  // Drops any pitch or row count written by a failed lock, so callers see either a whole store or
  // an empty one.
  if (!p.pixels) p = SpritePixels{};
  return p;
}

SpritePixelsView SpriteSurfacePeek(SpriteSurface* surface) {
  SpritePixelsView p;
  const RenderDeviceOps* ops = Ops();
  if (!surface || !ops) return p;
  p.pixels = ops->peekSurface(CurrentDevice(), surface, &p.pitch, &p.rows);
  // As with the lock, a failed peek gives zero sizes along with the null pointer.
  if (!p.pixels) p = SpritePixelsView{};
  return p;
}

SpriteDrawParams SpriteDrawParamsOf(const SpriteRecord* s) {
  SpriteDrawParams p{};
  p.surface = s->surface;
  // The whole-pixel offset is added to the float position and the fraction is kept. The hit test,
  // in contrast, truncates the position before adding the offset.
  p.x = s->x + static_cast<float>(s->offsetX);
  p.y = s->y + static_cast<float>(s->offsetY);
  p.z = s->z;
  p.rotationX = s->rotationX;
  p.rotationY = s->rotationY;
  p.rotationZ = s->rotationZ;
  p.scaleX = s->scaleX;
  p.scaleY = s->scaleY;
  p.srcLeft = s->rect.left;
  p.srcTop = s->rect.top;
  p.srcRight = s->rect.right;
  p.srcBottom = s->rect.bottom;
  p.colour = s->colour;
  p.renderMode = s->renderMode;
  p.centreX = s->centreX;
  p.centreY = s->centreY;
  p.fxObject = nullptr;  // the sprite draw sets the running effect's
  p.addressMode = s->addressMode;
  p.skewX = s->skewX;
  p.skewY = s->skewY;
  p.perspective = s->perspective;
  p.rotateResolution = s->rotateResolution;
  return p;
}

// The object is the sprite's handle, not a pointer to it. A stale handle gives 0; a sprite that is
// skipped because it is hidden or in a cross-fade still gives 1.
int SpriteDraw(void* device, void* object) {
  SpriteRecord* s = SpriteFromHandle(static_cast<KuvHandle>(reinterpret_cast<uintptr_t>(object)));
  if (!s) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  // Hidden sprites are drawn only into the temporary target of the target
  // render list; sprites in a cross-fade are drawn by its node.
  if (s->transitionKind == 0 && (s->visible || DeviceDrawsHidden())) {
    while (s->locked.load() != 0) host::SleepMs(1);
    const RenderDeviceOps* ops = Ops();
    if (ops && s->surface) {
      SpriteDrawParams p = SpriteDrawParamsOf(s);
      // The effect's object is fetched at draw time, since SpriteDrawParamsOf leaves it null.
      p.fxObject = s->fxEffect ? const_cast<void*>(FxSpriteDrawObject(s->fxEffect)) : nullptr;
      ops->drawSprite(device, p);
    }
  }
  // Success is recorded even when nothing was drawn, replacing any earlier error.
  host::SetLastError(host::kErrorSuccess);
  return 1;
}

}  // namespace kuv

using kuv::SpriteOrError;
using kuv::SpriteRecord;

extern "C" KuvHandle KuvSpriteCreate(KuvHandle list, int width, int height, int priority) {
  // Checked first, so that a bad list costs no record or surface.
  if (!kuv::RenderListFromHandle(list)) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  SpriteRecord* s = kuv::SpriteNew(priority);
  if (!s) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  s->surface = ops ? ops->createSurface(kuv::CurrentDevice(), width, height) : nullptr;
  if (!s->surface) {
    // There is no node or surface yet, so freeing the record is enough.
    kuv::SpriteFree(s);
    return 0;
  }
  // The cell starts as large as the image, so the whole image is one cell until
  // KuvSpriteSetOffsetRect changes it.
  s->imageWidth = s->cellWidth = width;
  s->imageHeight = s->cellHeight = height;
  s->rect = {0, 0, width, height};
  // If attaching fails, s has already been freed, which is why its handle is read only on success.
  return kuv::SpriteAttach(s, list) ? s->handle : 0;
}

extern "C" int KuvSpriteRelease(KuvHandle list, KuvHandle sprite) {
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s) return 0;
  // Held for the whole teardown: LiveNode and the removal below both rely on it.
  kuv::NodeLockGuard guard;
  kuv::MovieSpriteRelease(s);  // its decoder is stopped and joined before the store goes
  (void)list;  // the node is removed from the list it was inserted into
  // The node goes before the effect, the surface and the record, because the draw reaches all
  // three through it. The handle must still be valid here, as it is the key the node is removed
  // by.
  if (kuv::LiveNode(s)) kuv::RenderNodeRemoveLocked(s->list, kuv::HandleObject(s->handle));
  s->node = nullptr;
  kuv::FxReleaseRecord(s->fxEffect);
  s->fxEffect = nullptr;
  KuvMemoryFree(s->backup);
  s->backup = nullptr;
  kuv::SpriteSurfaceFree(s->surface);
  s->surface = nullptr;
  // Last, since the steps above still read the record.
  kuv::SpriteFree(s);
  return 1;
}

// Returns 0 when every release worked and 1 when one failed, the reverse of KuvSpriteRelease. A
// null array also gives 0.
extern "C" int KuvSpriteReleaseArray(KuvHandle list, KuvHandle* sprites, int count) {
  if (!sprites) return 0;
  int failed = 0;
  // Runs from the last entry to the first and skips empty ones. An entry is zeroed even if its
  // release failed, so a second call does not try it again.
  for (int i = count - 1; i >= 0; --i) {
    if (!sprites[i]) continue;
    if (!KuvSpriteRelease(list, sprites[i])) failed = 1;
    sprites[i] = 0;
  }
  return failed;
}

// Setters that only store a field: 1, or 0 with ERROR_INVALID_HANDLE.
#define KUV_SPRITE_SET(name, params, ...)      \
  extern "C" int name params {                 \
    SpriteRecord* s = SpriteOrError(sprite);   \
    if (!s) return 0;                          \
    __VA_ARGS__;                               \
    return 1;                                  \
  }

// The statements go in the macro's variadic part, so commas inside them survive, as in the braces
// of KuvSpriteSetRect. The handle parameter must be called sprite, because the macro body uses
// that name.
KUV_SPRITE_SET(KuvSpriteViewCtrl, (KuvHandle sprite, int flag), s->visible = static_cast<uint32_t>(flag))
KUV_SPRITE_SET(KuvSpriteSetColor, (KuvHandle sprite, uint32_t colour), s->colour = colour)
KUV_SPRITE_SET(KuvSpriteSetOffsetPos, (KuvHandle sprite, int x, int y), s->offsetX = x; s->offsetY = y)
KUV_SPRITE_SET(KuvSpriteMoveOffsetPos, (KuvHandle sprite, int dx, int dy), s->offsetX += dx; s->offsetY += dy)
KUV_SPRITE_SET(KuvSpriteSetScale, (KuvHandle sprite, float sx, float sy), s->scaleX = sx; s->scaleY = sy)
KUV_SPRITE_SET(KuvSpriteSetRotate, (KuvHandle sprite, int angle), s->rotationZ = static_cast<float>(angle))
KUV_SPRITE_SET(KuvSpriteSetRotateFloat, (KuvHandle sprite, float angle), s->rotationZ = angle)
KUV_SPRITE_SET(KuvSpriteSetRotateEx, (KuvHandle sprite, int x, int y, int z),
               s->rotationX = static_cast<float>(x); s->rotationY = static_cast<float>(y);
               s->rotationZ = static_cast<float>(z))
KUV_SPRITE_SET(KuvSpriteSetRotateExFloat, (KuvHandle sprite, float x, float y, float z),
               s->rotationX = x; s->rotationY = y; s->rotationZ = z)
KUV_SPRITE_SET(KuvSpriteSetRenderMode, (KuvHandle sprite, int mode), s->renderMode = mode)
KUV_SPRITE_SET(KuvSpriteSetLayer, (KuvHandle sprite, int layer), s->layer = layer)
KUV_SPRITE_SET(KuvSpriteSetOffsetRect, (KuvHandle sprite, int w, int h), s->cellWidth = w; s->cellHeight = h)
KUV_SPRITE_SET(KuvSpriteSetPos, (KuvHandle sprite, float x, float y, float z),
               s->x = x; s->y = y; s->z = z; kuv::MoveNode(s, kuv::PriorityWithZ(s)))
KUV_SPRITE_SET(KuvSpriteMovePos, (KuvHandle sprite, float dx, float dy, float dz),
               s->x += dx; s->y += dy; s->z += dz; kuv::MoveNode(s, kuv::PriorityWithZ(s)))
KUV_SPRITE_SET(KuvSpriteChangePriority, (KuvHandle sprite, int priority),
               s->priority = priority; kuv::MoveNode(s, priority))
KUV_SPRITE_SET(KuvSpriteSetRect, (KuvHandle sprite, const KuvRect* rect),
               s->rect = rect ? *rect : KuvRect{0, 0, s->imageWidth, s->imageHeight})

extern "C" int KuvSpriteViewIs(KuvHandle sprite) {
  SpriteRecord* s = SpriteOrError(sprite);
  // A bad handle reads the same as a hidden sprite; only the last error tells them apart.
  return s ? static_cast<int>(s->visible) : 0;
}

// The centre is stored negated: passing 16 stores -16, and KuvSpriteGetInfo reports that -16. A
// bad handle is ignored without setting the last error.
extern "C" void KuvSpriteSetCenterOffset(KuvHandle sprite, int cx, int cy) {
  if (SpriteRecord* s = kuv::SpriteFromHandle(sprite)) {
    s->centreX = -cx;
    s->centreY = -cy;
  }
}

// Unlike the macro setters, a bad handle gives 0 without setting the last error.
extern "C" int KuvSpriteSetRotateResolution(KuvHandle sprite, int unitsPerTurn) {
  SpriteRecord* s = kuv::SpriteFromHandle(sprite);
  if (!s) return 0;
  s->rotateResolution = static_cast<float>(unitsPerTurn);
  return 1;
}

extern "C" void KuvSpriteSetAddressUV(KuvHandle sprite, int mode) {
  if (SpriteRecord* s = kuv::SpriteFromHandle(sprite)) s->addressMode = mode;
}

extern "C" int KuvSpriteGetRect(KuvHandle sprite, KuvRect* out) {
  SpriteRecord* s = kuv::SpriteFromHandle(sprite);
  if (!s || !out) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  *out = s->rect;
  return 1;
}

extern "C" int KuvSpriteRectSetPos(KuvHandle sprite, int column, int row) {
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s) return 0;
  // Unsigned arithmetic as the cell rule is written; a zero cell side has no
  // cells, and selects nothing.
  auto axis = [](int index, int32_t whole, int32_t cell) -> int32_t {
    // With an image side of 100 and a cell of 32 there are 3 whole cells: index 1 starts at 32,
    // and index 5 falls back to 100 - 32 = 68. A negative index becomes a huge unsigned number and
    // takes the same fallback.
    const uint32_t W = static_cast<uint32_t>(whole), w = static_cast<uint32_t>(cell);
    // Also keeps the division below from dividing by zero.
    if (w == 0) return 0;
    const uint32_t n = W / w;
    if (static_cast<uint32_t>(index) < n) return static_cast<int32_t>(static_cast<uint32_t>(index) * w);
    // One spare pixel is left out, and the last whole cell is used: a side of 97 with a cell of 32
    // gives 64, not 65.
    if (W % w == 1) return static_cast<int32_t>(w * (n - 1));
    return static_cast<int32_t>(W - w);
  };
  const int32_t x = axis(column, s->imageWidth, s->cellWidth);
  const int32_t y = axis(row, s->imageHeight, s->cellHeight);
  s->rect = {x, y, x + s->cellWidth, y + s->cellHeight};
  return 1;
}

// A bad handle gives 0 and leaves the last error alone, so 0 does not by itself tell a missing
// sprite from an empty one.
extern "C" int KuvSpriteGetWidth(KuvHandle sprite) {
  SpriteRecord* s = kuv::SpriteFromHandle(sprite);
  return s ? s->imageWidth : 0;
}

extern "C" int KuvSpriteGetHeight(KuvHandle sprite) {
  SpriteRecord* s = kuv::SpriteFromHandle(sprite);
  return s ? s->imageHeight : 0;
}

extern "C" int KuvSpriteGetInfo(KuvHandle sprite, SpriteInfo* out) {
  // These three values are refused before the table is searched. They are reported by a debug
  // message and not through the last error.
  if (sprite == 0xCCCCCCCCu || sprite == 0xDDDDDDDDu || sprite == 0xEEEEEEEEu) {
    KuvDebugPrintf(0, "", "error KuvSpriteGetInfo hSprite is Bad Pointer");
    return 0;
  }
  SpriteRecord* s = kuv::SpriteFromHandle(sprite);
  if (!s || !out) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  out->visible = s->visible;
  out->colour = s->colour;
  out->x = s->x;
  out->y = s->y;
  out->z = s->z;
  out->offsetX = s->offsetX;
  out->offsetY = s->offsetY;
  out->imageWidth = s->imageWidth;
  out->imageHeight = s->imageHeight;
  out->cellWidth = s->cellWidth;
  out->cellHeight = s->cellHeight;
  out->centreX = s->centreX;
  out->centreY = s->centreY;
  out->priority = s->priority;
  out->scaleX = s->scaleX;
  out->scaleY = s->scaleY;
  out->rotationX = s->rotationX;
  out->rotationY = s->rotationY;
  out->rotationZ = s->rotationZ;
  out->renderMode = s->renderMode;
  out->layer = s->layer;
  std::memcpy(out->name, s->name, sizeof out->name);
  // Without a surface the two surface sizes are not written, so the caller's struct keeps what it
  // held. Peeking is enough here because only the sizes are wanted.
  if (s->surface) {
    kuv::SpritePixelsView px = kuv::SpriteSurfacePeek(s->surface);
    out->surfaceWidth = px.pitch;
    out->surfaceHeight = px.rows;
  }
  out->addressMode = s->addressMode;
  out->skewX = s->skewX;
  out->skewY = s->skewY;
  out->perspective = s->perspective;
  out->rotateResolution = s->rotateResolution;
  return 1;
}

// Stores the fields only. The source rect, the surface and the node's place in its list stay as
// they were, and the surface sizes in the struct are not read.
extern "C" int KuvSpriteSetInfo(KuvHandle sprite, const SpriteInfo* in) {
  SpriteRecord* s = kuv::SpriteFromHandle(sprite);
  if (!s || !in) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  s->visible = in->visible;
  s->colour = in->colour;
  s->x = in->x;
  s->y = in->y;
  s->z = in->z;
  s->offsetX = in->offsetX;
  s->offsetY = in->offsetY;
  s->imageWidth = in->imageWidth;
  s->imageHeight = in->imageHeight;
  s->cellWidth = in->cellWidth;
  s->cellHeight = in->cellHeight;
  s->centreX = in->centreX;
  s->centreY = in->centreY;
  s->priority = in->priority;
  s->scaleX = in->scaleX;
  s->scaleY = in->scaleY;
  s->rotationX = in->rotationX;
  s->rotationY = in->rotationY;
  s->rotationZ = in->rotationZ;
  s->renderMode = in->renderMode;
  s->layer = in->layer;
  // At most 259 bytes are taken and the rest is zeroed, so the stored name is always terminated
  // even if the incoming one is not.
  const size_t n = strnlen(in->name, kuv::kSpriteNameBytes - 1);
  std::memcpy(s->name, in->name, n);
  std::memset(s->name + n, 0, kuv::kSpriteNameBytes - n);
  s->addressMode = in->addressMode;
  s->skewX = in->skewX;
  s->skewY = in->skewY;
  s->perspective = in->perspective;
  s->rotateResolution = in->rotateResolution;
  return 1;
}

namespace kuv {
namespace {

// Tests the unscaled, unrotated source rect placed at the sprite's position plus offset. Scale,
// rotation and centre play no part.
int Hit(SpriteRecord* s, int x, int y, int alphaTest) {
  if (!s->visible) return 0;
  // Worked in 64 bits so that extreme positions and offsets cannot overflow. With x = 10.7 and an
  // offset of 5 the left edge is at 15, so a point at 15 gives px = 0.
  const int64_t px = int64_t{x} - (int64_t{SpritePixelPos(s->x)} + s->offsetX);
  const int64_t py = int64_t{y} - (int64_t{SpritePixelPos(s->y)} + s->offsetY);
  const int64_t w = int64_t{s->rect.right} - s->rect.left, h = int64_t{s->rect.bottom} - s->rect.top;
  // The right and bottom edges are outside. An empty or inverted rect has no width or height above
  // 0 and is never hit.
  if (px < 0 || px >= w || py < 0 || py >= h) return 0;
  if (!alphaTest) return 1;
  // The pixel is read only inside the store, whatever the rect says.
  SpritePixelsView store = SpriteSurfacePeek(s->surface);
  const int64_t sx = px + s->rect.left, sy = py + s->rect.top;
  // Where there is no pixel to test, the rect alone decides and the point counts as a hit.
  if (!store.pixels || sx < 0 || sy < 0 || sx >= store.pitch || sy >= store.rows) return 1;
  // The pitch counts pixels, not bytes. Any alpha above 0 is a hit, however faint.
  return (store.pixels[sy * store.pitch + sx] >> 24) != 0 ? 1 : 0;
}

}  // namespace
}  // namespace kuv

extern "C" int KuvSpriteHit(KuvHandle sprite, int x, int y, int alphaTest) {
  SpriteRecord* s = SpriteOrError(sprite);
  return s ? kuv::Hit(s, x, y, alphaTest) : 0;
}

extern "C" KuvHandle KuvSpriteGetForeground(int x, int y, int alphaTest) {
  kuv::RenderListRecord* list = kuv::ActiveRenderList();
  if (!list) return 0;
  // Keeps the list's nodes in place for the whole walk.
  kuv::NodeLockGuard guard;
  KuvHandle best = 0;
  int32_t bestPriority = 0;
  for (RenderNode* n = list->head.next; n; n = n->next) {
    // Nodes with another draw callback may carry something other than a sprite handle, so they are
    // passed over before the object is read as one.
    if (n->draw != kuv::SpriteDraw) continue;
    SpriteRecord* s = kuv::SpriteFromHandle(static_cast<KuvHandle>(reinterpret_cast<uintptr_t>(n->object)));
    if (!s || !kuv::Hit(s, x, y, alphaTest)) continue;
    // The lowest stored priority wins, and on a tie the later node does: with hits at 10, 5 and 5,
    // the third is returned. The z added for the node's order is not counted.
    if (!best || s->priority <= bestPriority) {
      best = s->handle;
      bestPriority = s->priority;
    }
  }
  return best;
}

// A successful lock must be paired with KuvSpriteUnlock, because the draw of a sprite it would
// show waits until then.
extern "C" uint32_t* KuvSpriteLock(KuvHandle sprite, int* pitch, int* height) {
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s || !s->surface) return nullptr;
  kuv::SpritePixels px = kuv::SpriteSurfacePixels(s->surface);
  if (!px.pixels) return nullptr;
  // Set only once the pixels are in hand, so a failed lock does not hold up the draw. It is a flag
  // and not a count: one unlock ends any number of locks.
  s->locked.store(1);
  if (pitch) *pitch = px.pitch;
  if (height) *height = px.rows;
  return px.pixels;
}

// 1, or 0 for a null handle (the call's "null").
extern "C" int KuvSpriteUnlock(KuvHandle sprite) {
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s) return 0;
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  // The surface is handed back before the flag is cleared, so a waiting draw does not go on while
  // it is still locked.
  if (ops && s->surface) ops->unlockSurface(kuv::CurrentDevice(), s->surface);
  s->locked.store(0);
  return 1;
}

extern "C" int KuvSpritePaint(KuvHandle sprite, const KuvRect* rect, uint32_t colour) {
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s) return 0;
  // A sprite without a surface gives an empty store here and ends with 0.
  kuv::SpritePixels px = kuv::SpriteSurfacePixels(s->surface);
  if (!px.pixels) return 0;
  // Used when no rect is given: it covers the store's own size, which is not taken from the image
  // size in the record.
  const KuvRect whole{0, 0, px.pitch, px.rows};
  const KuvRect& r = rect ? *rect : whole;
  kuv::PixelFillRect(kuv::PixelRect{r.left, r.top, r.right, r.bottom}, px.pixels, colour, px.pitch, px.rows);
  return 1;
}

// Rewrites the stored position, so a second call shifts it again. The node is not moved, as z and
// the priority do not change.
extern "C" void KuvSpriteConvertAspectPosition(KuvHandle sprite, int type) {
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s || type == 0) return;
  kuv::DeviceGeometry geometry;
  const kuv::DeviceGeometry* d = &geometry;
  // Positions change only in full screen with aspect mode 3; otherwise they are left alone.
  if (!kuv::CurrentDeviceGeometry(&geometry) || d->windowed || d->aspectMode != 3) return;
  const int32_t* m = d->monitorRect;
  const int32_t* a = d->aspectRect;
  const int aw = a[2] - a[0], ah = a[3] - a[1];
  // Both sides are divisors below.
  if (aw == 0 || ah == 0) return;
  const float sx = static_cast<float>(m[2] - m[0]) / static_cast<float>(aw);
  const float sy = static_cast<float>(m[3] - m[1]) / static_cast<float>(ah);
  const int cx = d->virtualWidth / 2, cy = d->virtualHeight / 2;
  // The gap is negative when the monitor is larger than the aspect rect. With widths of 1920 and
  // 1440 and a virtual width of 640, sx is 1.333 and gx is 320 - 426 = -106.
  const float gx = static_cast<float>(cx - static_cast<int>(static_cast<float>(cx) * sx));
  const float gy = static_cast<float>(cy - static_cast<int>(static_cast<float>(cy) * sy));
  const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy);
  switch (type) {
    case 1:
    case 2:
      // With gx = -106, a sprite right of the centre moves 106 to the right and the others 106 to
      // the left, so both go outward. Type 1 also shifts y by the vertical gap; type 2 leaves y
      // alone.
      s->x = s->x > fcx ? s->x - gx : s->x + gx;
      if (type == 1) s->y -= gy;
      break;
    case 3:
      s->y -= gy;
      break;
    case 4:
      // Scales the distance from the centre instead of adding a fixed gap: with a centre of 320
      // and sx = 1.333, x = 480 becomes about 533.
      s->x = (s->x - fcx) * sx + fcx;
      s->y = (s->y - fcy) * sy + fcy;
      break;
    default:
      break;
  }
}
