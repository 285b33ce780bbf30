// Laying an image file over a sprite.
#include <vector>

#include "kuv/core/files/file_read.h"
#include "kuv/image/image.h"
#include "kuv/sprite/pixel_ops/blend.h"
#include "kuv/sprite/sprite_pixels.h"

// The file is found through the file layer and decoded by the image
// decoders (every QIM method, PNG, JPEG, BMP and TGA in their own row
// order); the block from (sx, sy), cut to the picture and the sprite, is
// laid over the sprite by its alpha, the sprite's alpha kept.
extern "C" int KuvCopyFileToSpriteRGB(KuvHandle sprite, int x, int y, const char* name, int sx, int sy, int width,
                                      int height) {
  if (!kuv::SpriteOrError(sprite) || !name) return 0;
  kuv::ImageRecord picture;
  {
    std::vector<uint8_t> file;
    if (!kuv::FileReadData(name, &file) || !kuv::ImageDecode(file.data(), file.size(), &picture)) return 0;
  }
  if (sx < 0 || sx > picture.width || sy < 0 || sy > picture.height) return 0;
  const int64_t w = width >= 0 && width <= picture.width ? width : picture.width;
  const int64_t h = height >= 0 && height <= picture.height ? height : picture.height;
  kuv::LockedStore store(sprite);
  if (!store.ok()) return 0;
  kuv::Span s{x, y, sx, sy, w, h};
  if (kuv::ClipSpan(&s, store.pitch, store.rows, picture.width, picture.height)) {
    for (int64_t i = 0; i < s.h; ++i)
      kuv::MixRowOver(store.Row(s.y + i) + s.x, picture.pixels.data() + (s.sy + i) * picture.width + s.sx, s.w);
  }
  return 1;
}
