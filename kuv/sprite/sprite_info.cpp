// Size-only sprite records read from image headers, and the sprite info
// cache of every name that was loaded or measured.
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/error.h"
#include "host/file.h"
#include "kuv/core/files/file_read.h"
#include "kuv/image/image.h"
#include "kuv/image/qim.h"
#include "host/sjis.h"
#include "kuv/sprite/sprite.h"

namespace kuv {
namespace {

// The six slots are x, y, width, height, cell width and cell height, in that order;
// SpriteCacheStore and SpriteCacheFind both rely on it.
struct CachedGeometry {
  int16_t v[6];
};

// Builds the cache key. Storing, finding and hashing all pass through here, so names that differ
// only in letter case share one entry.
std::string UpperName(std::string_view name) {
  std::string out(name);
  host::UpperCaseName(out);
  return out;
}

struct FnvHash {
  size_t operator()(const std::string& upper) const {
    uint32_t h = 0x811C9DC5u;
    // The cast to an unsigned byte matters for double-byte names: where char is signed, a byte
    // such as 0x83 would otherwise spread its sign into the upper 24 bits and change the hash.
    for (char c : upper) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
  }
};

// The work thread loads sprites too, so the map has its own lock.
std::mutex g_cacheMutex;
std::unordered_map<std::string, CachedGeometry, FnvHash>& Cache() {
  // Made on first use and not destroyed at exit, so a thread still running then finds a valid map.
  // Callers must hold g_cacheMutex while they use the reference.
  static auto* cache = new std::unordered_map<std::string, CachedGeometry, FnvHash>();
  return *cache;
}

bool Cacheable(std::string_view name) { return !name.empty() && name[0] != '#'; }

}  // namespace

uint32_t SpriteCacheHash(std::string_view name) { return static_cast<uint32_t>(FnvHash{}(UpperName(name))); }

void SpriteCacheStore(std::string_view name, const SpriteGeometry& g) {
  if (!Cacheable(name)) return;
  CachedGeometry c{{static_cast<int16_t>(g.x), static_cast<int16_t>(g.y), static_cast<int16_t>(g.width),
                    static_cast<int16_t>(g.height), static_cast<int16_t>(g.cellWidth),
                    static_cast<int16_t>(g.cellHeight)}};
  std::lock_guard<std::mutex> guard(g_cacheMutex);
  // A second store under the same name replaces the first, so the latest load or measurement wins.
  Cache()[UpperName(name)] = c;
}

bool SpriteCacheFind(std::string_view name, SpriteGeometry* out) {
  if (!Cacheable(name)) return false;
  std::lock_guard<std::mutex> guard(g_cacheMutex);
  auto it = Cache().find(UpperName(name));
  if (it == Cache().end()) return false;
  // The pointer leads into the map entry, so the values are copied out while the guard is still
  // held.
  const int16_t* v = it->second.v;
  *out = {v[0], v[1], v[2], v[3], v[4], v[5]};
  return true;
}

namespace {

// The geometry from a file's header; false when it cannot be read.
bool HeaderGeometry(const char* name, ImageGeometry* g) {
  std::vector<uint8_t> head;
  if (!FileReadData(name, &head, kImageHeaderProbeBytes)) return false;
  std::string baseName;
  switch (ImageReadGeometry(head.data(), head.size(), g, &baseName)) {
    case HeaderResult::kOk:
      return true;
    // A delta file names its base picture, and the geometry is taken from the header of that base
    // file.
    case HeaderResult::kDelta: {
      std::vector<uint8_t> base;
      return FileReadData(baseName.c_str(), &base, kQimHeaderBytes) && QimReadGeometry(base.data(), base.size(), g);
    }
    case HeaderResult::kJpegWalkFailed:
      KuvDebugPrintf(0, "", "JPEG header analyze fail: %s", name);
      return false;
    case HeaderResult::kFailed:
      break;
  }
  return false;
}

void SetGeometry(SpriteRecord* s, int x, int y, int w, int h, int cw, int ch) {
  s->x = static_cast<float>(x);
  s->y = static_cast<float>(y);
  s->imageWidth = w;
  s->imageHeight = h;
  s->cellWidth = cw;
  s->cellHeight = ch;
}

// Cuts a long name to kSpriteNameBytes - 1 bytes and ends it with a zero. The cache key is made
// from the full name, not from this shortened copy.
void SetName(SpriteRecord* s, const char* name) {
  const size_t n = strnlen(name, kSpriteNameBytes - 1);
  std::memcpy(s->name, name, n);
  s->name[n] = '\0';
}

}  // namespace
}  // namespace kuv

using kuv::SpriteRecord;

// With a name, the size comes from the file header and width and height are ignored; without one,
// the given size serves as both image and cell.
extern "C" KuvHandle KuvSpriteInfoCreate(const char* name, int width, int height, int priority) {
  SpriteRecord* s = kuv::SpriteNew(priority);
  if (!s) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (name) {
    kuv::ImageGeometry g;
    if (!kuv::HeaderGeometry(name, &g)) {
      kuv::SpriteFree(s);
      return 0;
    }
    kuv::SetGeometry(s, g.x, g.y, g.width, g.height, g.cellWidth, g.cellHeight);
    kuv::SetName(s, name);
    // Stored under the name so that KuvSpriteInfoCreateFromCache can later answer without reading
    // the file.
    kuv::SpriteCacheStore(name, {g.x, g.y, g.width, g.height, g.cellWidth, g.cellHeight});
  } else {
    kuv::SetGeometry(s, 0, 0, width, height, width, height);
  }
  s->rect = {0, 0, s->cellWidth, s->cellHeight};
  return s->handle;
}

extern "C" KuvHandle KuvSpriteInfoCreateFromCache(const char* name, int, int, int priority) {
  if (!name) return 0;
  SpriteRecord* s = kuv::SpriteNew(priority);
  if (!s) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  kuv::SpriteGeometry g;
  if (!kuv::SpriteCacheFind(name, &g)) {
    kuv::SpriteFree(s);
    return 0;
  }
  kuv::SetGeometry(s, g.x, g.y, g.width, g.height, g.cellWidth, g.cellHeight);
  kuv::SetName(s, name);
  // The rectangle spans the whole image here, while KuvSpriteInfoCreate uses one cell: for a 256 x
  // 64 image with 64 x 64 cells that is 256 x 64 against 64 x 64.
  s->rect = {0, 0, s->imageWidth, s->imageHeight};
  return s->handle;
}

extern "C" int KuvSpriteIsUseSpriteInfoCache(void) { return 1; }
