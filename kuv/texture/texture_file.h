// Screen copies into sprites and picture files in and out of sprites, on
// either device: every step works on the sprite's CPU store.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kuv/image/image_record.h"
#include "kuv/include/kuv.h"

namespace kuv {

// Files above this size are not read (the decoders' own cap).
constexpr uint64_t kPictureFileMaxBytes = kImageMaxBytes;

// What the picture file loader reads: BMP, JPEG, GIF (first frame) and PNG;
// false for anything else (icons, metafiles, TGA, QIM).
bool PictureDecode(const uint8_t* data, size_t size, ImageRecord* out);

// Reads the presented screen into a surface whose requested size holds the
// virtual screen (the capture of a screen transition); 1, or 0 when it is
// smaller or the read fails.
int DeviceReadBackSurface(SpriteSurface* surface);

}  // namespace kuv
