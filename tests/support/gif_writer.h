// GIF files for tests, written by giflib's encoder: one palette, frames
// placed on a logical screen, rows given top-down (interlaced frames are
// written in their pass order).
#pragma once
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gif_writer {

struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlace = false;
  std::vector<uint8_t> indices;  // width x height, top row first
};

inline int Append(GifFileType* gif, const GifByteType* data, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
  return count;
}

// palette: 0xRRGGBB entries, a power of two of them (2 to 256); background
// is a palette index. Empty when giflib refuses.
inline std::string Gif(int screenWidth, int screenHeight, const std::vector<uint32_t>& palette, int background,
                       const std::vector<Frame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Append, &error);
  if (!gif) return {};
  int bits = 1;
  while ((1 << bits) < static_cast<int>(palette.size())) ++bits;
  std::vector<GifColorType> colours;
  for (uint32_t c : palette)
    colours.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  bool ok = map && EGifPutScreenDesc(gif, screenWidth, screenHeight, bits, background, map) == GIF_OK;
  static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (const Frame& f : frames) {
    ok = ok && EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr) == GIF_OK;
    for (int pass = 0; ok && pass < (f.interlace ? 4 : 1); ++pass)
      for (int y = f.interlace ? kStart[pass] : 0; ok && y < f.height; y += f.interlace ? kStep[pass] : 1)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(f.indices.data() + static_cast<size_t>(y) * f.width),
                         f.width) == GIF_OK;
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? out : std::string();
}

}  // namespace gif_writer
