/*
 * Turns an image name into a platform sprite by trying the known extensions in turn until one
 * loads, while a name starting with '#' makes a sprite of one colour. Both entry points read the
 * skip state once and hand it to the same inner Load, which creates info records in place of
 * sprites during a fast-forward. The locked variant differs only in giving up the render lock
 * around that work. When every extension fails, the files are looked at again to find out which
 * error to trace.
 */
#include "program/graphics/object/sprite_load.h"

#include <cstdio>
#include <cstring>

#include "host/file.h"
#include "program/engine/run/render_lock.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_load.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

// kMovieExtension is an index into this table, so .mpg must stay at position 1. When several files
// share a name, the earliest extension that loads wins.
const char* const kImageExtensions[kImageExtensionCount] = {".qim", ".mpg", ".tga", ".bmp", ".png", ".jpg"};

namespace {

constexpr int kMovieExtension = 1;

// Delta images name their base image in their head.
constexpr uint32_t kDeltaBaseNameAt = 14;
constexpr uint32_t kDeltaBaseNameSize = 32;

KuvHandle Load(int extension, KuvHandle list, const char* file, int priority) {
  if (extension == kMovieExtension) return AdvGraphicLater().movieLoad(list, file, priority);
  return Kuv().KuvSpriteLoad(list, file, priority);
}

KuvHandle InfoCreate(int extension, const char* file, int priority) {
  if (extension == kMovieExtension) return AdvGraphicLater().movieInfoCreate(file, 0, 0, priority);
  return Kuv().KuvSpriteInfoCreate(file, 0, 0, priority);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint32_t SkipState() {
  GameContext* ctx = AdvGraphicContext();
  return (ctx ? AdvSkipIs(ctx) : AdvSkipIs()) & kSkipFastForward;
}

// Why nothing loaded: a delta image whose base is missing names that base.
void TraceLoadError(const char* name) {
  KuvApi& kuv = Kuv();
  for (const char* ext : kImageExtensions) {
    char file[320];
    std::snprintf(file, sizeof file, "%s%s", name, ext);
    FileWindow window{};
    // The open serves only as an existence test: the handle is closed at once and the head is read
    // by file name.
    KuvFile h = kuv.KuvFileCreate(file, &window);
    if (h == KUV_INVALID_FILE) continue;
    host::CloseHandle(h);
    uint8_t head[kDeltaBaseNameAt + kDeltaBaseNameSize] = {};
    if (AdvPlatformFileBytes(file, 0, head, sizeof head) &&
        (std::memcmp(head, "QIM2", 4) == 0 || std::memcmp(head, "QIM3", 4) == 0)) {
      // One byte longer than the stored field and zeroed, so a name that fills all 32 bytes still
      // ends in a terminator.
      char base[kDeltaBaseNameSize + 1] = {};
      std::memcpy(base, head + kDeltaBaseNameAt, kDeltaBaseNameSize);
      kuv.KuvDebugPrintf(0, "", "sprite base load error [%s]", base);
      return;
    }
    break;  // only the first file that exists tells
  }
  kuv.KuvDebugPrintf(0, "", "sprite load error [%s]", name);
}

}  // namespace

// The first character is skipped unchecked. Digits shift in from the right until a character that
// is not hexadecimal, so a short name leaves the high bytes zero: "#FF00" gives 0x0000FF00, whose
// alpha is 0.
uint32_t AdvColourNameValue(const char* name) {
  const char* p = name + 1;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint32_t value = 0;
  for (int n = 0; n < 8; ++n, ++p) {
    int d = HexDigit(*p);
    if (d < 0) break;
    value = value << 4 | uint32_t(d);
  }
  return value;
}

namespace {

KuvHandle Load(const char* name, int width, int height, int priority, bool skipping) {
  // A null name gives 0 without a trace, and so does a colour sprite that cannot be created; only
  // a failed file search reaches TraceLoadError.
  if (!name) return 0;
  KuvApi& kuv = Kuv();
  const KuvHandle list = kuv.KuvRenderGetActive();

  if (name[0] == '#') {
    if (skipping) return kuv.KuvSpriteInfoCreate(nullptr, width, height, priority);
    KuvHandle sprite = kuv.KuvSpriteCreate(list, width, height, priority);
    if (sprite) kuv.KuvSpritePaint(sprite, nullptr, AdvColourNameValue(name));
    return sprite;
  }

  char file[320];
  if (skipping) {
    // The cache is asked for every extension before any file is tried, so a cached .jpg record is
    // taken ahead of a .qim that is not cached.
    if (kuv.KuvSpriteIsUseSpriteInfoCache()) {
      for (const char* ext : kImageExtensions) {
        std::snprintf(file, sizeof file, "%s%s", name, ext);
        if (KuvHandle h = kuv.KuvSpriteInfoCreateFromCache(file, 0, 0, priority)) return h;
      }
    }
    for (int e = 0; e < kImageExtensionCount; ++e) {
      std::snprintf(file, sizeof file, "%s%s", name, kImageExtensions[e]);
      if (KuvHandle h = InfoCreate(e, file, priority)) return h;
    }
  } else {
    for (int e = 0; e < kImageExtensionCount; ++e) {
      std::snprintf(file, sizeof file, "%s%s", name, kImageExtensions[e]);
      if (KuvHandle h = Load(e, list, file, priority)) return h;
    }
  }
  TraceLoadError(name);
  return 0;
}

}  // namespace

KuvHandle AdvSpriteLoad(const char* name, int width, int height, int priority) {
  return Load(name, width, height, priority, SkipState() != 0);
}

KuvHandle AdvSpriteLoadLocked(const char* name, int width, int height, int priority) {
  KuvApi& kuv = Kuv();
  // Only a lock this thread took itself can be given up and taken back.
  const bool yield = kuv.KuvIsWorkThreadId() && AdvRenderLockDepth() > 0;
  // The skip state is read while the lock is still held: it is the game's.
  const bool skipping = SkipState() != 0;
  // Leave and Enter hang on the same flag, evaluated once, so the lock is taken back exactly when
  // it was given up, also when Load returns 0.
  if (yield) kuv.KuvRenderLockLeave();
  KuvHandle sprite = Load(name, width, height, priority, skipping);
  if (yield) kuv.KuvRenderLockEnter();
  return sprite;
}
