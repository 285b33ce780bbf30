// QIM images: a base image ("GE") holds one 32-bit picture coded by one of
// four methods behind an LZ stage; a delta image ("QIM2"/"QIM3") names a
// base image and XORs one rectangle of it. All values are little-endian.
// Every size and offset in a file is checked against the bytes and the
// destination, so a damaged file is refused, never read past.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "kuv/image/image_record.h"

namespace kuv {

constexpr uint16_t kQimMagic = 0x4547;  // "GE"
constexpr size_t kQimHeaderBytes = 30;  // fields up to and with the method
constexpr size_t kQimDataHeadBytes = 8;  // unpacked size, packed size
constexpr size_t kQimDeltaHeaderBytes = 56;
constexpr size_t kQimDeltaNameBytes = 34;
constexpr size_t kQimRowsSubHeaderBytes = 8;

enum QimMethod : uint16_t { kQimPlanes = 1, kQimColourDiff = 2, kQimRowPrediction = 3 };
// Row predictor flags of method 3 and deltas.
enum : uint8_t { kQimRowLeft = 1, kQimRowUp = 2, kQimRowAverage = 4 };

// QimHeader at offset 0 of a base file.
struct QimHeader {
  uint16_t magic;
  uint16_t headerSize;  // offset of the data block
  int32_t x, y;         // default sprite position
  uint32_t width, height;
  uint32_t cellWidth, cellHeight;
  uint16_t method;  // anything but 1-3 is raw
};

// QimDeltaHeader at offset 0 of a delta file, byte for byte.
struct QimDeltaHeader {
  char magic[4];  // "QIM2" or "QIM3"
  uint16_t x, y, width, height;
  uint16_t bitsPerPixel;  // 24, anything else is 32
  char baseName[kQimDeltaNameBytes];
  uint32_t unpackedSize;
  uint32_t packedSize;
};
static_assert(sizeof(QimDeltaHeader) == kQimDeltaHeaderBytes);
static_assert(offsetof(QimDeltaHeader, baseName) == 14 && offsetof(QimDeltaHeader, unpackedSize) == 48);

bool QimIsBase(const uint8_t* data, size_t size);
bool QimIsDelta(const uint8_t* data, size_t size);

// Parses the header of a base file; checks the magic only when asked.
bool QimReadHeader(const uint8_t* data, size_t size, QimHeader* out, bool checkMagic = true);

// Expands an LZ stream until exactly dstSize bytes are written. False when
// the stream ends early, a back-reference points before the start (or at
// distance 0), or a token would write past dstSize.
bool QimLzDecode(uint8_t* dst, size_t dstSize, const uint8_t* src, size_t srcSize);

// Method 1: four planes A, R, G, B of size/4 bytes; pixels fill rows of
// width. False when size/4 exceeds width x height.
bool QimPlanesToPixels(uint32_t* dst, const uint8_t* planes, size_t size, int width, int height, int pitch);
// Method 2: Cb, Cr planes of (width x height)/4 signed bytes, then Y; pixels
// in 2 x 2 blocks, alpha 255. An odd last row or column is not written.
bool QimColourDiffToPixels(uint32_t* dst, int pitch, const uint8_t* planes, size_t size, int width, int height);
// Row prediction: rowCount flag bytes, then the rows (3 or 4 bytes a pixel).
bool QimRowsToPixels24(uint32_t* dst, const uint8_t* flagsAndRows, size_t size, int rowWidth, int rowCount,
                       int pitch);
bool QimRowsToPixels32(uint32_t* dst, const uint8_t* flagsAndRows, size_t size, int rowWidth, int rowCount,
                       int pitch);
// 24-bit rows into packed B, G, R bytes (rowWidth x 3 a row).
bool QimRowsToPacked24(uint8_t* out, const uint8_t* flagsAndRows, size_t size, int rowWidth, int rowCount);

// Decodes a base file into dst, whose size must hold the header's width x
// height; pitch counts pixels. Pixels the file does not cover are left.
bool QimDecode(const uint8_t* data, size_t size, const PixelView& dst);
// Decodes a base file into a new record of the header's size.
bool QimDecodeToRecord(const uint8_t* data, size_t size, ImageRecord* out);

// An unpacked delta: the XOR mask of each rectangle pixel (rectangle width
// apart); 24-bit masks have 0 in the alpha byte.
struct QimDelta {
  QimDeltaHeader header;
  std::vector<uint32_t> masks;
};

bool QimReadDeltaHeader(const uint8_t* data, size_t size, QimDeltaHeader* out);
// The base image's name as given to the file layer (up to the first NUL).
std::string_view QimDeltaBaseName(const QimDeltaHeader& header);
bool QimDeltaUnpack(const uint8_t* data, size_t size, QimDelta* out);
// XORs the masks onto target; false when the rectangle is not inside it.
bool QimDeltaApplyTo(const QimDelta& delta, const PixelView& target);

// Makes the base image named by a delta and gives its locked pixels; false
// when it cannot. Whatever it made stays the caller's, also when the delta
// is then refused.
using QimBaseLoader = std::function<bool(std::string_view baseName, PixelView* target)>;

// Base plus delta: the delta is unpacked first (a damaged delta loads no
// base), then the base is made by the loader and XORed in place.
bool QimApplyDelta(const uint8_t* data, size_t size, const QimBaseLoader& loadBase);

}  // namespace kuv
