// GIF through giflib's memory reader: the first frame only.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kuv/image/image.h"

namespace kuv {

namespace {

// Read position over the caller's bytes, reached through giflib's UserData. ReadBytes moves pos by
// no more than what is left, so size - pos cannot wrap.
struct MemoryIn {
  const uint8_t* data;
  size_t size, pos;
};

int ReadBytes(GifFileType* gif, GifByteType* buf, int count) {
  auto* in = static_cast<MemoryIn*>(gif->UserData);
  // A request past the end is cut to the bytes that remain; giflib takes the short count as a read
  // error, so truncated input fails there.
  const size_t n = std::min(static_cast<size_t>(count < 0 ? 0 : count), in->size - in->pos);
  std::memcpy(buf, in->data + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

uint32_t Colour(const ColorMapObject* map, int index) {
  // An index outside the map, or a frame with no map at all, gives opaque black.
  if (!map || index < 0 || index >= map->ColorCount) return 0xFF000000u;
  const GifColorType& c = map->Colors[index];
  return 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
}

bool SkipExtension(GifFileType* gif) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  // An extension is a chain of sub-blocks ended by a null block. The chain has to be read to its
  // end before the next record type can be read.
  while (block)
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  return true;
}

// Reads the frame whose descriptor was just read onto the canvas, clipped.
bool ReadFrame(GifFileType* gif, ImageRecord* out) {
  const GifImageDesc& desc = gif->Image;
  if (desc.Width <= 0 || desc.Height <= 0 || !ImageSizeOk(desc.Width, desc.Height)) return false;
  // The frame's own colour map goes before the screen's; both may be null.
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  // Interlaced rows come in four passes: every 8th from 0, every 8th from 4,
  // every 4th from 2, every 2nd from 1.
  static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  // For an interlaced frame of 10 rows the passes give rows 0, 8, then 4, then 2, 6, then 1, 3, 5,
  // 7, 9.
  for (int pass = 0; pass < passes; ++pass) {
    const int start = desc.Interlace ? kStart[pass] : 0, step = desc.Interlace ? kStep[pass] : 1;
    for (int row = start; row < desc.Height; row += step) {
      if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) return false;
      const int y = desc.Top + row;
      // Tested only after the line was read: rows off the canvas must still be decoded to keep the
      // stream in step.
      if (y < 0 || y >= out->height) continue;
      uint32_t* o = out->pixels.data() + static_cast<size_t>(y) * out->width;
      for (int x = 0; x < desc.Width; ++x) {
        const int cx = desc.Left + x;
        if (cx >= 0 && cx < out->width) o[cx] = Colour(map, line[static_cast<size_t>(x)]);
      }
    }
  }
  return true;
}

bool ReadFirstFrame(GifFileType* gif, ImageRecord* out) {
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || !ImageRecordAlloc(out, gif->SWidth, gif->SHeight)) return false;
  // Pixels the frame does not cover keep this colour.
  std::fill(out->pixels.begin(), out->pixels.end(), Colour(gif->SColorMap, gif->SBackGroundColor));
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        return DGifGetImageDesc(gif) == GIF_OK && ReadFrame(gif, out);
      case EXTENSION_RECORD_TYPE:
        if (!SkipExtension(gif)) return false;
        break;
      default:
        return false;  // the end before any frame
    }
  }
}

}  // namespace

bool GifDecode(const uint8_t* data, size_t size, ImageRecord* out) {
  ImageRecordFree(out);
  if (!data || size < 6) return false;
  MemoryIn in{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, ReadBytes, &error);
  if (!gif) return false;
  bool ok = ReadFirstFrame(gif, out);
  DGifCloseFile(gif, &error);
  // A frame that broke off midway is dropped, not returned in part.
  if (!ok) ImageRecordFree(out);
  return ok;
}

}  // namespace kuv
