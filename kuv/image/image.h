// Image files in memory: recognition by their first bytes, the size-only
// header reader, the uncompressed TGA/BMP reader, PNG and JPEG through
// libpng and libjpeg-turbo, and the PNG and JPEG writers. Every decoder
// yields 32-bit pixels (bytes B, G, R, A), top row first; none trusts a
// size or offset from the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kuv/image/image_record.h"

namespace kuv {

// Recognised in this order: "GE", 0x89 "PNG", 0xFF 0xD8, "BM", else TGA.
enum class ImageFormat { kQim, kPng, kJpeg, kBmp, kTga };
ImageFormat ImageFormatOf(const uint8_t* data, size_t size);

// Debugger-output lines of the TGA/BMP reader.
inline constexpr const char* kTgaIndexColourError = "err : match / tga index color";
inline constexpr const char* kTgaBmpBrokenError = "err : load memory / bloken?";

// Uncompressed BMP ("BM") or TGA: 8-bit (BMP palette, TGA grey), 24-bit and
// 32-bit rows, stored bottom-up; a BMP with a negative height is top-down.
// False (record emptied, a debugger line written) on anything else.
bool TgaBmpRead(ImageRecord* record, const uint8_t* data, size_t size);

// PNG and JPEG into straight B, G, R, A; alpha 255 where the file has none.
bool PngDecode(const uint8_t* data, size_t size, ImageRecord* out);
bool JpegDecode(const uint8_t* data, size_t size, ImageRecord* out);
// The first frame of a GIF on its logical screen (the background colour
// around it), alpha 255 everywhere: transparency is not kept.
bool GifDecode(const uint8_t* data, size_t size, ImageRecord* out);
// Any recognised format into a record (QIM base images too).
bool ImageDecode(const uint8_t* data, size_t size, ImageRecord* out);

// Encoders into memory. PNG with alpha is 32-bit RGBA; without, 24-bit RGB
// (alpha dropped). JPEG drops alpha; quality 1-100.
constexpr int kJpegDefaultQuality = 75;
bool PngEncode(const PixelView& image, bool withAlpha, std::string* out);
bool JpegEncode(const PixelView& image, int quality, std::string* out);
// The same written to a Shift-JIS path through a temporary file renamed over
// it; false (the old file kept) when encoding or writing fails.
bool ImageSavePng(std::string_view sjisPath, const PixelView& image, bool withAlpha);
bool ImageSaveJpeg(std::string_view sjisPath, const PixelView& image, int quality = kJpegDefaultQuality);
// The software device's JPEG save: 1, or 0 when it failed.
int GdipSaveJpeg(const PixelView& image, std::string_view sjisPath);

// Geometry of an image from its first bytes, without decoding.
struct ImageGeometry {
  int x = 0, y = 0;
  int width = 0, height = 0;
  int cellWidth = 0, cellHeight = 0;
};
// How many leading bytes the header reader looks at, at most.
constexpr size_t kImageHeaderProbeBytes = 2052;
enum class HeaderResult {
  kOk,
  kDelta,            // a delta image: read the named base with QimReadGeometry
  kFailed,           // too few bytes for the header
  kJpegWalkFailed,   // the caller traces "JPEG header analyze fail: %s"
};
// data holds the file's first bytes (up to kImageHeaderProbeBytes). For a
// delta, *baseName gets the base image's name.
HeaderResult ImageReadGeometry(const uint8_t* data, size_t size, ImageGeometry* out, std::string* baseName);
// The 28 geometry bytes of a QIM base header; the magic is not tested.
bool QimReadGeometry(const uint8_t* data, size_t size, ImageGeometry* out);

}  // namespace kuv
