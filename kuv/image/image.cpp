/*
 * Tells image formats apart by their leading bytes and, on that choice, either passes the whole
 * data to a decoder or reads just the dimensions from the header. ImageReadGeometry tests for QIM
 * base and delta images first and leaves the rest to ImageFormatOf. A delta yields only the name
 * of its base, whose header the caller then reads with QimReadGeometry. No state is kept between
 * calls.
 */
#include "kuv/image/image.h"

#include <cstring>

#include "host/bytes.h"
#include "kuv/image/qim.h"

namespace kuv {

namespace {

// C4, C8 and CC lie inside the range but are not frame headers, so they hold no dimensions.
bool IsStartOfFrame(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Sizes that must fit the record's signed fields.
int Clip(uint32_t v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(v); }

}  // namespace

ImageFormat ImageFormatOf(const uint8_t* data, size_t size) {
  // The first byte lands in the low half: 'G' 'E' (47 45) loads as 0x4547. TGA has no magic and is
  // therefore what remains, even for empty data.
  if (size >= 2 && host::LoadLe16(data) == 0x4547) return ImageFormat::kQim;
  if (size >= 4 && host::LoadLe32(data) == 0x474E5089u) return ImageFormat::kPng;
  if (size >= 2 && host::LoadLe16(data) == 0xD8FF) return ImageFormat::kJpeg;
  if (size >= 2 && host::LoadLe16(data) == 0x4D42) return ImageFormat::kBmp;
  return ImageFormat::kTga;
}

bool ImageDecode(const uint8_t* data, size_t size, ImageRecord* out) {
  switch (ImageFormatOf(data, size)) {
    case ImageFormat::kQim:
      return QimDecodeToRecord(data, size, out);
    case ImageFormat::kPng:
      return PngDecode(data, size, out);
    case ImageFormat::kJpeg:
      return JpegDecode(data, size, out);
    default:
      return TgaBmpRead(out, data, size);
  }
}

bool QimReadGeometry(const uint8_t* data, size_t size, ImageGeometry* out) {
  if (size < 28) return false;
  out->x = static_cast<int32_t>(host::LoadLe32(data + 4));
  out->y = static_cast<int32_t>(host::LoadLe32(data + 8));
  out->width = Clip(host::LoadLe32(data + 12));
  out->height = Clip(host::LoadLe32(data + 16));
  out->cellWidth = Clip(host::LoadLe32(data + 20));
  out->cellHeight = Clip(host::LoadLe32(data + 24));
  return true;
}

HeaderResult ImageReadGeometry(const uint8_t* data, size_t size, ImageGeometry* out, std::string* baseName) {
  *out = ImageGeometry{};
  // With this cap, passing the whole file gives the same answer as passing its first 2052 bytes.
  if (size > kImageHeaderProbeBytes) size = kImageHeaderProbeBytes;
  if (QimIsBase(data, size)) return QimReadGeometry(data, size, out) ? HeaderResult::kOk : HeaderResult::kFailed;
  // Both delta magics name their base alike.
  if (QimIsDelta(data, size)) {
    if (size < 48) return HeaderResult::kFailed;
    const char* name = reinterpret_cast<const char*>(data + 14);
    // The name may fill its field without a NUL.
    if (baseName) baseName->assign(name, strnlen(name, kQimDeltaNameBytes));
    return HeaderResult::kDelta;
  }
  switch (ImageFormatOf(data, size)) {
    case ImageFormat::kPng:
      if (size < 33) return HeaderResult::kFailed;
      out->width = Clip(host::LoadBe32(data + 16));
      out->height = Clip(host::LoadBe32(data + 20));
      break;
    case ImageFormat::kJpeg: {
      if (size < 6) return HeaderResult::kJpegWalkFailed;
      // Steps over the start marker and the first segment: with a length of 16, pos becomes 20.
      size_t pos = 4 + host::LoadBe16(data + 4);
      for (;;) {
        // The size < 11 test must come first, or size - 11 would wrap. Past it, reads up to pos +
        // 8 stay inside the data.
        if (size < 11 || pos >= size - 11 || data[pos] != 0xFF) return HeaderResult::kJpegWalkFailed;
        if (IsStartOfFrame(data[pos + 1])) break;
        // The length counts its own two bytes but not the marker's. Even a length of 0 moves pos
        // by 2, so the walk ends.
        pos += 2 + host::LoadBe16(data + pos + 2);
      }
      out->height = static_cast<int>(host::LoadBe16(data + pos + 5));
      out->width = static_cast<int>(host::LoadBe16(data + pos + 7));
      break;
    }
    case ImageFormat::kBmp: {
      if (size < 54) return HeaderResult::kFailed;
      const int32_t w = static_cast<int32_t>(host::LoadLe32(data + 18)), h = static_cast<int32_t>(host::LoadLe32(data + 22));
      out->width = w;
      out->height = h < 0 && h != INT32_MIN ? -h : h;  // top-down files decode to the same size
      break;
    }
    default:
      if (size < 18) return HeaderResult::kFailed;
      out->width = host::LoadLe16(data + 12);
      out->height = host::LoadLe16(data + 14);
      break;
  }
  out->cellWidth = out->width;
  out->cellHeight = out->height;
  return HeaderResult::kOk;
}

}  // namespace kuv
