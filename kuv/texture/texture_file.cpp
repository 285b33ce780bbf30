/*
 * Moves pictures between files, the screen and the CPU stores of sprites. Loading reads the file,
 * decodes it by its format and remakes the sprite's surface at the picture's size. Saving locks
 * the store, passes a view of it to an encoder and returns the encoder's result. The screen copies
 * lock a sprite or a bare surface and let the device read back into it.
 */
#include "kuv/texture/texture_file.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "host/path.h"
#include "kuv/image/image.h"
#include "kuv/render/device.h"
#include "kuv/render/pixel/pixel.h"
#include "kuv/sprite/sprite.h"

namespace {

using namespace kuv;

bool IsGif(const uint8_t* data, size_t size) {
  return size >= 6 && (std::string_view(reinterpret_cast<const char*>(data), 6) == "GIF87a" ||
                       std::string_view(reinterpret_cast<const char*>(data), 6) == "GIF89a");
}

// A plain path: absolute as given, relative from the program folder (never
// the process's working folder).
std::string PlainPath(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return name;
  // A name such as "save/a.png" becomes the program folder, a slash and that name.
  return host::SjisPath(host::ProgramFolder()) + "/" + name;
}

// The whole file, refused above the size cap; false when it cannot be read.
bool ReadPictureFile(const std::string& sjisPath, std::vector<uint8_t>* out) {
  host::FileHandle f = host::CreateFile(sjisPath, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0);
  if (f == host::kInvalidFile) return false;
  const int64_t size = host::GetFileSize(f);
  // The size is checked before the buffer is made, so an empty or oversized file costs no memory.
  bool ok = size > 0 && static_cast<uint64_t>(size) <= kPictureFileMaxBytes;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    uint32_t read = 0;
    // A short read counts as a failure, so the decoders are not given a buffer whose tail was not
    // filled.
    ok = host::ReadFile(f, out->data(), static_cast<uint32_t>(size), &read) && read == size;
  }
  host::CloseHandle(f);
  return ok;
}

// The sprite's pixels at the picture's requested size, locked for the call.
template <typename Save>
int SaveSprite(KuvHandle sprite, const char* name, Save save) {
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s || !s->surface || !name || !*name) return 0;
  int pitch = 0, rows = 0;
  uint32_t* px = KuvSpriteLock(sprite, &pitch, &rows);
  if (!px) return 0;
  // The store may be wider or taller than the surface's requested size. The view is cut to the
  // smaller of the two, so padding is not saved, while rows are still stepped by the full pitch.
  const PixelView view{px, std::min(s->surface->width, pitch), std::min(s->surface->height, rows), pitch};
  const bool ok = save(view, PlainPath(name));
  KuvSpriteUnlock(sprite);
  return ok ? 1 : 0;
}

// The picture laid on black: each colour times alpha / 255, alpha dropped.
bool SavePng24(const PixelView& v, const std::string& path) {
  // The result goes into a separate, tightly packed buffer, so the sprite's own pixels keep their
  // alpha.
  std::vector<uint32_t> flat(static_cast<size_t>(v.width) * v.height);
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      const uint32_t p = v.pixels[static_cast<size_t>(y) * v.pitch + x], a = p >> 24;
      uint32_t out = 0xFF000000u;
      // A colour value of 200 with alpha 128 gives 200 * 128 / 255 = 100; alpha 0 gives black and
      // alpha 255 leaves the colour as it is.
      for (int shift = 0; shift < 24; shift += 8) out |= (((p >> shift) & 0xFF) * a / 255) << shift;
      flat[static_cast<size_t>(y) * v.width + x] = out;
    }
  return ImageSavePng(path, PixelView{flat.data(), v.width, v.height, v.width}, false);
}

}  // namespace

namespace kuv {

bool PictureDecode(const uint8_t* data, size_t size, ImageRecord* out) {
  // GIF is recognised by its six-byte signature first and has its own decoder; the other formats
  // are told apart by ImageFormatOf.
  if (IsGif(data, size)) return GifDecode(data, size, out);
  switch (ImageFormatOf(data, size)) {
    case ImageFormat::kBmp:
      return TgaBmpRead(out, data, size);
    case ImageFormat::kPng:
      return PngDecode(data, size, out);
    case ImageFormat::kJpeg:
      return JpegDecode(data, size, out);
    default:
      // Clears the output record, so a refused format does not leave an earlier picture in it.
      ImageRecordFree(out);
      return false;
  }
}

int DeviceReadBackSurface(SpriteSurface* surface) {
  const RenderDeviceOps* ops = CurrentDeviceOps();
  DeviceGeometry g;
  if (!surface || !ops || !CurrentDeviceGeometry(&g)) return 0;
  // Compares the requested size, not the pitch or rows, and does so before locking, so a surface
  // that is too small is not touched.
  if (surface->width < g.virtualWidth || surface->height < g.virtualHeight) return 0;
  int pitch = 0, rows = 0;
  uint32_t* px = ops->lockSurface(CurrentDevice(), surface, &pitch, &rows);
  if (!px) return 0;
  // The result is kept until after the unlock, so a failed read gives the lock back too.
  const int ok = DeviceReadBack(px, pitch, rows);
  ops->unlockSurface(CurrentDevice(), surface);
  return ok;
}

}  // namespace kuv


// Reads into the sprite's whole store; a store smaller than the virtual
// screen is left as it is.
extern "C" int KuvSpriteBackBafferCopy(KuvHandle sprite) {
  // Only an invalid sprite gives 0. The result of the lock and of the read back is not passed on,
  // so 1 does not prove that the pixels changed.
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s) return 0;
  int pitch = 0, rows = 0;
  if (uint32_t* px = KuvSpriteLock(sprite, &pitch, &rows)) {
    kuv::DeviceReadBack(px, pitch, rows);
    KuvSpriteUnlock(sprite);
  }
  return 1;
}

extern "C" int KuvSpriteRenderCopy(KuvHandle sprite) {
  SpriteRecord* s = SpriteOrError(sprite);
  if (!s) return 0;
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  // A device without readBackTemp is no error: the call returns 1 and the sprite stays as it was.
  if (!ops || !ops->readBackTemp) return 1;
  int pitch = 0, rows = 0;
  if (uint32_t* px = KuvSpriteLock(sprite, &pitch, &rows)) {
    kuv::DeviceReadBackTemp(px, pitch, rows);
    KuvSpriteUnlock(sprite);
  }
  return 1;
}

// The picture replaces the sprite's store with one of its own size; the
// sprite's size fields stay.
extern "C" int KuvSpriteLoadTextureToFile(KuvHandle sprite, const char* name) {
  SpriteRecord* s = SpriteOrError(sprite);
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  if (!s || !s->surface || !name || !*name || !ops || !ops->remakeSurface) return 0;
  std::vector<uint8_t> bytes;
  kuv::ImageRecord picture;
  // Reading and decoding come before the surface is remade, so a missing or unreadable picture
  // leaves the old store in place.
  if (!ReadPictureFile(PlainPath(name), &bytes) || !kuv::PictureDecode(bytes.data(), bytes.size(), &picture))
    return 0;
  bytes = {};
  if (!KuvSpriteLock(sprite, nullptr, nullptr)) return 0;
  int ok = ops->remakeSurface(kuv::CurrentDevice(), s->surface, picture.width, picture.height);
  // The pixels are asked for again after the remake, because the address, pitch and rows from
  // before it belong to the old store.
  int pitch = 0, rows = 0;
  uint32_t* px = ok ? KuvSpriteLock(sprite, &pitch, &rows) : nullptr;
  if (px)
    kuv::PixelCopyRect(px, pitch, rows, pitch, picture.pixels.data(), 0, 0, picture.width, picture.height,
                       picture.width);
  KuvSpriteUnlock(sprite);
  return px ? 1 : 0;
}

extern "C" int KuvSpriteSaveTextureToFile(KuvHandle sprite, const char* name) {
  return SaveSprite(sprite, name, [](const kuv::PixelView& v, const std::string& path) {
    return kuv::ImageSaveJpeg(path, v, kuv::kJpegDefaultQuality);
  });
}

extern "C" int KuvSpriteSaveTextureToPngFile(KuvHandle sprite, const char* name) {
  return SaveSprite(sprite, name,
                    [](const kuv::PixelView& v, const std::string& path) { return kuv::ImageSavePng(path, v, true); });
}

extern "C" int KuvSpriteSaveTextureToPng24File(KuvHandle sprite, const char* name) {
  // SavePng24 blends the pixels onto black before encoding, so half-transparent parts come out
  // darker, where the other PNG save passes the pixels on unblended.
  return SaveSprite(sprite, name, SavePng24);
}
