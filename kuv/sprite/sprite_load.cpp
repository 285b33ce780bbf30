// Sprites from image bytes, files and other sprites, and saving a sprite's
// pixels as JPEG or PNG.
#include <cstring>
#include <new>
#include <string>

#include "host/error.h"
#include "host/file.h"
#include "kuv/core/files/file_read.h"
#include "kuv/image/image.h"
#include "kuv/image/qim.h"
#include "kuv/render/device.h"
#include "kuv/render/pixel/pixel.h"
#include "kuv/render/render_list.h"
#include "kuv/sprite/sprite.h"

namespace kuv {

namespace {

// The record keeps its position as floats, so SpritePixelPos turns it into the whole pixels the
// cache holds.
SpriteGeometry GeometryOf(const SpriteRecord* s) {
  return {SpritePixelPos(s->x), SpritePixelPos(s->y), s->imageWidth, s->imageHeight, s->cellWidth,
          s->cellHeight};
}

}  // namespace
}  // namespace kuv

using kuv::SpriteRecord;

// Decodes image bytes through the current device into a new surface, takes the sizes from that
// surface and attaches the sprite to the list. The list, the device and the input are checked
// before a record is made, so those failures have nothing to free.
extern "C" KuvHandle KuvSpriteLoadMemory(KuvHandle list, const char* name, const void* bytes, int count,
                                         int priority) {
  if (!kuv::RenderListFromHandle(list)) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  if (!ops || !bytes || count <= 0) return 0;
  const auto* data = static_cast<const uint8_t*>(bytes);
  const size_t size = static_cast<size_t>(count);
  SpriteRecord* s = kuv::SpriteNew(priority);
  if (!s) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  s->surface = ops->loadSurface(kuv::CurrentDevice(), name ? name : "", data, size);
  if (!s->surface) {
    kuv::SpriteFree(s);
    return 0;
  }
  s->imageWidth = s->surface->width;
  s->imageHeight = s->surface->height;
  kuv::QimHeader qim{};
  // A QIM base header brings its own position and cell size. Other images count as a single cell
  // of the full image size and keep the position SpriteNew gave them.
  if (kuv::QimIsBase(data, size) && kuv::QimReadHeader(data, size, &qim)) {
    s->x = static_cast<float>(qim.x);
    s->y = static_cast<float>(qim.y);
    s->cellWidth = static_cast<int32_t>(qim.cellWidth);
    s->cellHeight = static_cast<int32_t>(qim.cellHeight);
  } else {
    s->cellWidth = s->imageWidth;
    s->cellHeight = s->imageHeight;
  }
  s->rect = {0, 0, s->cellWidth, s->cellHeight};
  return kuv::SpriteAttach(s, list) ? s->handle : 0;
}

// Loads a picture file as a sprite. A QIM delta is built by loading its base file as the sprite
// and changing those pixels in place; other files go straight to KuvSpriteLoadMemory.
extern "C" KuvHandle KuvSpriteLoad(KuvHandle list, const char* name, int priority) {
  std::vector<uint8_t> file;
  if (!kuv::FileReadData(name, &file)) return 0;
  KuvHandle result = 0;
  if (!kuv::QimIsBase(file.data(), file.size()) && kuv::QimIsDelta(file.data(), file.size())) {
    KuvHandle base = 0;
    // QimApplyDelta calls back with the base file's name. The callback loads that file, keeps the
    // handle in base and passes out the locked pixels for the delta to work on.
    const bool ok = kuv::QimApplyDelta(file.data(), file.size(), [&](std::string_view baseName, kuv::PixelView* out) {
      const std::string baseFile(baseName);
      std::vector<uint8_t> bytes;
      // KuvSpriteLoadMemory takes the byte count as an int, so a larger file is refused before the
      // cast.
      if (!kuv::FileReadData(baseFile.c_str(), &bytes) || bytes.size() > INT32_MAX) return false;
      // Under an empty name: the sprite's pixels will not be the base file's.
      base = KuvSpriteLoadMemory(list, "", bytes.data(), static_cast<int>(bytes.size()), priority);
      if (!base) return false;
      int pitch = 0, rows = 0;
      uint32_t* px = KuvSpriteLock(base, &pitch, &rows);
      if (!px) return false;
      // The delta sees the pixel store, so its rectangle is checked against it.
      *out = kuv::PixelView{px, pitch, rows, pitch};
      return true;
    });
    // The lock taken in the callback has to last until the delta has been applied, so it is given
    // back here and not inside the callback.
    if (base) KuvSpriteUnlock(base);
    if (!ok) {
      // By now the base sprite is attached to the list, so it has to be released through the list,
      // or a half-changed picture would stay there.
      if (base) KuvSpriteRelease(list, base);
      return 0;
    }
    result = base;
  } else {
    if (file.size() > INT32_MAX) return 0;
    result = KuvSpriteLoadMemory(list, name, file.data(), static_cast<int>(file.size()), priority);
  }
  // The geometry is stored under the name the caller asked for, so a delta file is found by its
  // own name and not by that of its base.
  if (SpriteRecord* s = kuv::SpriteFromHandle(result)) kuv::SpriteCacheStore(name, kuv::GeometryOf(s));
  return result;
}

// Makes a new sprite from a block of another one, scaled from the size of srcRect to the size of
// dstRect. Only the width and height of dstRect count; its position is not used.
extern "C" KuvHandle KuvSpriteCopy(KuvHandle list, KuvHandle source, const KuvRect* srcRect, const KuvRect* dstRect,
                                   int priority) {
  SpriteRecord* src = kuv::SpriteOrError(source);
  if (!src || !srcRect || !dstRect) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  const int32_t sw = srcRect->right - srcRect->left, sh = srcRect->bottom - srcRect->top;
  const int32_t dw = dstRect->right - dstRect->left, dh = dstRect->bottom - dstRect->top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !kuv::ImageSizeOk(sw, sh)) return 0;
  KuvHandle copy = KuvSpriteCreate(list, dw, dh, priority);
  SpriteRecord* d = kuv::SpriteFromHandle(copy);
  if (!d) return 0;
  // The factors scale the pixels and the cell size alike. A block 100 wide copied to 50 gives 0.5,
  // so a source cell 65 wide becomes 32, with the fraction cut off.
  const float fx = static_cast<float>(dw) / static_cast<float>(sw);
  const float fy = static_cast<float>(dh) / static_cast<float>(sh);
  d->x = src->x;
  d->y = src->y;
  d->z = src->z;
  d->rotateResolution = src->rotateResolution;
  d->scaleX = fx;
  d->scaleY = fy;
  d->cellWidth = static_cast<int32_t>(static_cast<float>(src->cellWidth) * fx);
  d->cellHeight = static_cast<int32_t>(static_cast<float>(src->cellHeight) * fy);
  d->rect = {0, 0, d->cellWidth, d->cellHeight};
  d->imageWidth = d->imageHeight = 0;

  // The block is cut from the source store into a buffer of this call;
  // PixelCopyRect keeps every read inside the store.
  std::vector<uint32_t> block;
  try {
    // The block starts as zeros, so whatever part of srcRect lies outside the source store comes
    // out fully transparent. When memory is short, the sprite just made is released again.
    block.assign(static_cast<size_t>(sw) * static_cast<size_t>(sh), 0);
  } catch (const std::bad_alloc&) {
    KuvSpriteRelease(list, copy);
    return 0;
  }
  int spitch = 0, srows = 0;
  if (uint32_t* spx = KuvSpriteLock(source, &spitch, &srows)) {
    // A rectangle that starts outside the store copies nothing, and one that runs past the edge is
    // shortened: with a pitch of 256, left 200 and width 100, 56 pixels per row are copied.
    if (srcRect->left >= 0 && srcRect->top >= 0 && srcRect->left < spitch && srcRect->top < srows) {
      kuv::PixelCopyRect(block.data(), sw, sh, sw, spx + static_cast<size_t>(srcRect->top) * spitch,
                         srcRect->left, 0, std::min(sw, spitch - srcRect->left), std::min(sh, srows - srcRect->top),
                         spitch);
    }
    // The source is unlocked before the copy is locked, so the two locks are not held together;
    // the block carries the pixels between them.
    KuvSpriteUnlock(source);
  }
  int dpitch = 0, drows = 0;
  if (uint32_t* dpx = KuvSpriteLock(copy, &dpitch, &drows)) {
    if (fx != 1.0f || fy != 1.0f) {
      // PixelScaleBilinear is given no row pitch, so it fills a tightly packed dw x dh buffer
      // first. PixelCopyRect then spreads the rows over the store, whose pitch can be larger than
      // dw.
      std::vector<uint32_t> scaled(static_cast<size_t>(dw) * dh, 0);
      kuv::PixelScaleBilinear(scaled.data(), dw, dh, block.data(), sw, sh, fx, fy);
      kuv::PixelCopyRect(dpx, dpitch, drows, dpitch, scaled.data(), 0, 0, dw, dh, dw);
    } else {
      kuv::PixelCopyRect(dpx, dpitch, drows, dpitch, block.data(), 0, 0, sw, sh, sw);
    }
    KuvSpriteUnlock(copy);
  }
  return copy;
}

namespace {

// Shared frame of the save functions: it locks the sprite, hands the whole store to the encoder as
// a view and unlocks. The view spans the full pitch and rows, not the sprite's image size, and is
// valid only during the call.
template <typename Save>
int SaveSprite(KuvHandle sprite, const char* name, Save save) {
  SpriteRecord* s = kuv::SpriteOrError(sprite);
  if (!s || !name) return 0;
  int pitch = 0, rows = 0;
  uint32_t* px = KuvSpriteLock(sprite, &pitch, &rows);
  if (!px) return 0;
  save(kuv::PixelView{px, pitch, rows, pitch}, std::string_view(name));
  KuvSpriteUnlock(sprite);
  // Failures of the encoder are not reported to the caller.
  return 1;
}

}  // namespace

extern "C" int KuvSpriteSaveTextureToFile(KuvHandle sprite, const char* name) {
  return SaveSprite(sprite, name, [](const kuv::PixelView& v, std::string_view path) { kuv::GdipSaveJpeg(v, path); });
}

extern "C" int KuvSpriteSaveTextureToPngFile(KuvHandle sprite, const char* name) {
  return SaveSprite(sprite, name,
                    [](const kuv::PixelView& v, std::string_view path) { kuv::ImageSavePng(path, v, true); });
}

// This port's additions: the 24-bit PNG save and the load of an image file
// into a sprite's pixels (the part that fits, from the top left).
extern "C" int KuvSpriteSaveTextureToPng24File(KuvHandle sprite, const char* name) {
  return SaveSprite(sprite, name,
                    [](const kuv::PixelView& v, std::string_view path) { kuv::ImageSavePng(path, v, false); });
}

extern "C" int KuvSpriteLoadTextureToFile(KuvHandle sprite, const char* name) {
  if (!kuv::SpriteOrError(sprite) || !name) return 0;
  std::string bytes;
  kuv::ImageRecord image;
  // The file is read and decoded before the sprite is locked, so a bad file leaves the pixels as
  // they were and the lock is held only for the copy.
  if (!host::ReadWholeFile(name, bytes) ||
      !kuv::ImageDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image))
    return 0;
  int pitch = 0, rows = 0;
  uint32_t* px = KuvSpriteLock(sprite, &pitch, &rows);
  if (!px) return 0;
  kuv::PixelCopyRect(px, pitch, rows, pitch, image.pixels.data(), 0, 0, image.width, image.height, image.width);
  KuvSpriteUnlock(sprite);
  return 1;
}
