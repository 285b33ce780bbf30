// The GPU device's texture table: slots with a CPU store each, made empty
// or from image bytes, locked as plain memory and uploaded at draw time.
//
// Surfaces are locked and released from the work thread and movie workers
// while the device draws on another thread, so nothing here calls GL except
// the two functions that run on the thread holding the context (upload and
// the queued deletes).
#include "kuv/render/gl/gl_api.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kuv/core/debug/debugger.h"
#include "kuv/image/image.h"
#include "kuv/image/qim.h"
#include "kuv/render/gl/gl_device.h"

namespace kuv {

namespace {

GlDevice* Dev(void* device) { return static_cast<GlDevice*>(device); }

int NextPow2(int v) {
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

// Fills the slot from image bytes by their magic: QIM base images decode
// straight into the store at its pitch, everything else through a record.
bool FillFromBytes(GlDevice* d, TextureSlot* slot, const uint8_t* bytes, size_t count) {
  if (ImageFormatOf(bytes, count) == ImageFormat::kQim) {
    QimHeader h{};
    if (!QimReadHeader(bytes, count, &h) || !ImageSizeOk(h.width, h.height)) return false;
    if (!GlMakeTexture(d, slot, static_cast<int>(h.width), static_cast<int>(h.height))) return false;
    PixelView view{slot->store.data(), static_cast<int>(h.width), static_cast<int>(h.height), slot->texWidth};
    return QimDecode(bytes, count, view);
  }
  ImageRecord record;
  if (!ImageDecode(bytes, count, &record)) return false;
  if (!GlMakeTexture(d, slot, record.width, record.height)) return false;
  for (int y = 0; y < record.height; ++y)
    std::memcpy(&slot->store[static_cast<size_t>(y) * slot->texWidth], &record.pixels[static_cast<size_t>(y) * record.width],
                static_cast<size_t>(record.width) * 4);
  return true;
}

}  // namespace

int GlTableCreate(void* device, int count) {
  GlDevice* d = Dev(device);
  if (count < 0) return 0;
  d->slots.reset(new (std::nothrow) TextureSlot[static_cast<size_t>(count)]);
  if (!d->slots && count > 0) return 0;
  d->capacity = count;
  d->live.store(0);
  return 1;
}

void GlTableRelease(void* device) {
  GlDevice* d = Dev(device);
  std::lock_guard<std::mutex> lock(d->tableMutex);
  for (int i = 0; i < d->capacity; ++i)
    if (d->slots[i].texture) d->deadTextures.push_back(d->slots[i].texture);
  d->slots.reset();
  d->capacity = 0;
  d->live.store(0);
}

TextureSlot* GlSlotTake(GlDevice* d, const char* name) {
  std::lock_guard<std::mutex> lock(d->tableMutex);
  if (!d->slots || d->live.load() >= d->capacity) return nullptr;
  for (int i = 0; i < d->capacity; ++i) {
    TextureSlot& s = d->slots[i];
    if (s.useCount != 0) continue;
    s.useCount = 1;
    std::memset(s.name, 0, sizeof s.name);
    if (name) std::memcpy(s.name, name, strnlen(name, sizeof s.name));
    d->live.fetch_add(1);
    return &s;
  }
  return nullptr;
}

int GlSlotRelease(GlDevice* d, TextureSlot* slot) {
  std::lock_guard<std::mutex> lock(d->tableMutex);
  if (!d->slots || !slot || slot < &d->slots[0] || slot >= &d->slots[0] + d->capacity) return 0;
  if (slot->useCount <= 0) return 0;
  if (--slot->useCount > 0) return 1;
  std::memset(slot->name, 0, sizeof slot->name);
  d->live.fetch_sub(1);
  // The GL name goes on the GL thread.
  if (slot->texture) d->deadTextures.push_back(slot->texture);
  slot->texture = 0;
  std::vector<uint32_t>().swap(slot->store);
  slot->texWidth = slot->texHeight = slot->reqWidth = slot->reqHeight = 0;
  slot->dirty.store(false);
  return 1;
}

int GlMakeTexture(GlDevice* d, TextureSlot* slot, int width, int height) {
  // Sizes of 0 or less are refused as well as those above the maximum.
  if (!slot || width <= 0 || height <= 0) return 0;
  slot->reqWidth = width;
  slot->reqHeight = height;
  int tw = width, th = height;
  if (d->pow) {
    tw = NextPow2(tw);
    th = NextPow2(th);
  }
  if (tw > d->maxTexture || th > d->maxTexture || !ImageSizeOk(tw, th)) return 0;
  std::vector<uint32_t> store;
  try {
    store.assign(static_cast<size_t>(tw) * th, 0u);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(d->tableMutex);
  // A remade texture of another size gets a new GL name.
  if (slot->texture && (tw != slot->texWidth || th != slot->texHeight)) {
    d->deadTextures.push_back(slot->texture);
    slot->texture = 0;
  }
  slot->store.swap(store);
  slot->texWidth = tw;
  slot->texHeight = th;
  slot->dirty.store(true);
  return 1;
}

SpriteSurface* GlCreateSurface(void* device, int width, int height) {
  GlDevice* d = Dev(device);
  TextureSlot* slot = GlSlotTake(d, "&Texture");
  if (!slot) return nullptr;
  SpriteSurface* s = GlMakeTexture(d, slot, width, height) ? NewSpriteSurface(width, height, slot) : nullptr;
  if (!s) GlSlotRelease(d, slot);
  return s;
}

SpriteSurface* GlLoadSurface(void* device, const char* name, const uint8_t* bytes, size_t count) {
  GlDevice* d = Dev(device);
  TextureSlot* slot = GlSlotTake(d, name ? name : "");
  if (!slot) return nullptr;
  SpriteSurface* s = nullptr;
  if (bytes && FillFromBytes(d, slot, bytes, count)) s = NewSpriteSurface(slot->reqWidth, slot->reqHeight, slot);
  if (!s) {
    DebuggerWrite("error OlgLoad : LoadMemory \n");
    GlSlotRelease(d, slot);
  }
  return s;
}

void GlReleaseSurface(void* device, void* slot) { GlSlotRelease(Dev(device), static_cast<TextureSlot*>(slot)); }

// The store is handed out writable; whatever is written before the next
// draw reaches the texture, also from callers that never unlock.
uint32_t* GlLockSurface(void*, SpriteSurface* surface, int* pitch, int* height) {
  auto* slot = surface ? static_cast<TextureSlot*>(surface->slot) : nullptr;
  if (!slot || slot->store.empty()) return nullptr;
  if (pitch) *pitch = slot->texWidth;
  if (height) *height = slot->texHeight;
  slot->dirty.store(true);
  return slot->store.data();
}

const uint32_t* GlPeekSurface(void*, SpriteSurface* surface, int* pitch, int* height) {
  auto* slot = surface ? static_cast<TextureSlot*>(surface->slot) : nullptr;
  if (!slot || slot->store.empty()) return nullptr;
  if (pitch) *pitch = slot->texWidth;
  if (height) *height = slot->texHeight;
  return slot->store.data();
}

void GlUnlockSurface(void*, SpriteSurface* surface) {
  if (auto* slot = surface ? static_cast<TextureSlot*>(surface->slot) : nullptr) slot->dirty.store(true);
}

uint32_t GlSlotTexture(GlDevice* d, TextureSlot* slot) {
  if (slot->store.empty()) return 0;
  if (!slot->texture) {
    glGenTextures(1, &slot->texture);
    glBindTexture(GL_TEXTURE_2D, slot->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, slot->texWidth, slot->texHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 slot->store.data());
    slot->dirty.store(false);
    d->glTextures.fetch_add(1);
    return slot->texture;
  }
  glBindTexture(GL_TEXTURE_2D, slot->texture);
  if (slot->dirty.exchange(false))
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, slot->texWidth, slot->texHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    slot->store.data());
  return slot->texture;
}

void GlDeleteQueued(GlDevice* d) {
  std::vector<uint32_t> dead;
  {
    std::lock_guard<std::mutex> lock(d->tableMutex);
    dead.swap(d->deadTextures);
  }
  if (dead.empty()) return;
  glDeleteTextures(static_cast<GLsizei>(dead.size()), dead.data());
  d->glTextures.fetch_sub(static_cast<int>(dead.size()));
}

}  // namespace kuv
