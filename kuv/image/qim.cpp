/*
 * Turns QIM base files into 32-bit pixels and XORs delta files onto them. A base passes through
 * Unpack, which checks the sizes and either expands the LZ stream or points at the raw rows, and
 * then through Emit, which picks the converter for its method. A delta passes through
 * QimDeltaUnpack, which reuses the LZ and row decoders to build a mask, and then through
 * QimDeltaApplyTo. Sizes are checked before buffers are allocated or pixels written, and no state
 * is kept between calls.
 */
#include "kuv/image/qim.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "host/bytes.h"
namespace kuv {

// The row decoders write B, G, R, A bytes straight into uint32_t pixels, and QimReadDeltaHeader
// copies its header whole; both need this byte order.
static_assert(std::endian::native == std::endian::little, "QIM records are read as little-endian memory");

namespace {

// Widens before multiplying, so a large y times pitch does not overflow int.
size_t At(int x, int y, int pitch) {
  return static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x);
}
uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Turns a failed allocation into a plain refusal, so a size taken from a file cannot throw out of
// the decoder.
bool Allocate(std::vector<uint8_t>* buf, size_t n) {
  try {
    buf->assign(n, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// One predicted row: channels bytes a pixel in, outBytes apart out. above
// is the previous output row, or zeros for the first.
template <int kChannels, int kOutBytes>
void PredictRow(uint8_t* o, const uint8_t* above, const uint8_t* s, int width, int kind) {
  // Stands in for the row above the first one. The lambda ignores x in that case, so four bytes
  // serve a row of any width.
  static const uint8_t kZeros[4] = {0, 0, 0, 0};
  const auto up = [&](int x) { return above ? above + static_cast<size_t>(x) * kOutBytes : kZeros; };
  if (width <= 0) return;
  // The first pixel: stored as is, but for the up predictor.
  for (int c = 0; c < kChannels; ++c) o[c] = static_cast<uint8_t>(kind == 2 ? up(0)[c] - s[c] : s[c]);
  // Runs left to right because the left and average predictors read the pixel just written.
  for (int x = 1; x < width; ++x) {
    uint8_t* p = o + static_cast<size_t>(x) * kOutBytes;
    const uint8_t* l = p - kOutBytes;
    const uint8_t* u = up(x);
    const uint8_t* v = s + static_cast<size_t>(x) * kChannels;
    switch (kind) {
      case 1:
        // The stored byte is subtracted from the prediction, modulo 256: left 10 and stored 3 give
        // 7, left 2 and stored 5 give 253.
        for (int c = 0; c < kChannels; ++c) p[c] = static_cast<uint8_t>(l[c] - v[c]);
        break;
      case 2:
        for (int c = 0; c < kChannels; ++c) p[c] = static_cast<uint8_t>(u[c] - v[c]);
        break;
      case 3:
        // The sum is taken in int, so it does not wrap before halving: left 10, up 21 and stored 4
        // give 15 - 4 = 11.
        for (int c = 0; c < kChannels; ++c) p[c] = static_cast<uint8_t>(((l[c] + u[c]) >> 1) - v[c]);
        break;
      default:
        for (int c = 0; c < kChannels; ++c) p[c] = v[c];
    }
  }
}

// Rows of a prediction stream: rowCount flags, then rowWidth x channels
// bytes a row. Output pixels are kOutBytes apart, rows outStride bytes apart.
template <int kChannels, int kOutBytes>
bool DecodeRows(uint8_t* out, size_t outStride, const uint8_t* in, size_t size, int rowWidth, int rowCount) {
  if (rowWidth < 0 || rowCount < 0) return false;
  const size_t rowBytes = static_cast<size_t>(rowWidth) * kChannels;
  const size_t rows = static_cast<size_t>(rowCount);
  // Divides instead of multiplying, so large counts cannot overflow. Two rows of 12 bytes need 26
  // bytes: (26 - 2) / 12 is 2 and passes, while 25 bytes give 1 and are refused.
  if (rows > size || (rowBytes != 0 && (size - rows) / rowBytes < rows)) return false;
  for (size_t r = 0; r < rows; ++r) {
    uint8_t* o = out + r * outStride;
    // Bits 0-2 choose in this order (left, up, average); any other non-zero
    // flag predicts by average.
    const uint8_t f = in[r];
    // For example, flag 5 predicts from the left, flag 6 from above, and flag 8 by average.
    const int kind = (f & kQimRowLeft) ? 1 : (f & kQimRowUp) ? 2 : (f & kQimRowAverage) ? 3 : f ? 3 : 0;
    // The row above is the finished output row, not the stored one, so rows have to be decoded in
    // order.
    PredictRow<kChannels, kOutBytes>(o, r ? o - outStride : nullptr, in + rows + r * rowBytes, rowWidth, kind);
  }
  return true;
}

// The most an LZ stream can expand to: eight 3-byte long references of
// 2051 bytes behind one flag byte, 16408 bytes from 25. A larger unpacked
// size cannot be honest, so nothing is allocated for it.
bool LzCanProduce(size_t streamSize, size_t unpacked) {
  // 16408 / 25 is 656.32, rounded up to 657. The product is formed in 64 bits, and an empty stream
  // can only yield an empty result.
  return static_cast<uint64_t>(unpacked) <= static_cast<uint64_t>(streamSize) * 657;
}

// Checks the shape only. The converters are not told how large the destination is, so their
// callers must make sure it holds rowCount rows of pitch pixels.
bool RowsFit(int rowWidth, int rowCount, int pitch) { return rowWidth >= 0 && rowCount >= 0 && pitch >= rowWidth; }

}  // namespace

bool QimIsBase(const uint8_t* data, size_t size) { return size >= 2 && host::LoadLe16(data) == kQimMagic; }

bool QimIsDelta(const uint8_t* data, size_t size) {
  return size >= 4 && !QimIsBase(data, size) && (std::memcmp(data, "QIM2", 4) == 0 || std::memcmp(data, "QIM3", 4) == 0);
}

// Fields are loaded by offset because the struct is padded beyond the 30 bytes in the file. When
// it returns false, out is unchanged.
bool QimReadHeader(const uint8_t* data, size_t size, QimHeader* out, bool checkMagic) {
  if (size < kQimHeaderBytes || (checkMagic && host::LoadLe16(data) != kQimMagic)) return false;
  out->magic = host::LoadLe16(data);
  out->headerSize = host::LoadLe16(data + 2);
  out->x = static_cast<int32_t>(host::LoadLe32(data + 4));
  out->y = static_cast<int32_t>(host::LoadLe32(data + 8));
  out->width = host::LoadLe32(data + 12);
  out->height = host::LoadLe32(data + 16);
  out->cellWidth = host::LoadLe32(data + 20);
  out->cellHeight = host::LoadLe32(data + 24);
  out->method = host::LoadLe16(data + 28);
  return true;
}

// A flag byte governs the next eight tokens, lowest bit first: 0 is a literal run with a length
// byte, 1 a back-reference. Decoding stops once dstSize is reached, so trailing input is ignored
// and a dstSize of 0 succeeds without reading.
bool QimLzDecode(uint8_t* dst, size_t dstSize, const uint8_t* src, size_t srcSize) {
  size_t in = 0, out = 0;
  unsigned flags = 0, left = 0;
  while (out < dstSize) {
    if (left == 0) {
      if (in >= srcSize) return false;
      flags = src[in++];
      left = 8;
    }
    const bool reference = flags & 1;
    flags >>= 1;
    --left;
    if (!reference) {
      if (in >= srcSize) return false;
      const size_t n = src[in++];
      // A run of 0 is allowed: it uses up its length byte and writes nothing. Both tests subtract,
      // so they cannot overflow.
      if (n > srcSize - in || n > dstSize - out) return false;
      // Most runs are short: one 16-byte copy where both sides have room
      // for it (the bytes past the run are written again later).
      if (n <= 16 && srcSize - in >= 16 && dstSize - out >= 16) {
        std::memcpy(dst + out, src + in, 16);
      } else {
        std::memcpy(dst + out, src + in, n);
      }
      in += n, out += n;
      continue;
    }
    if (srcSize - in < 2) return false;
    // The top 12 bits are the distance, bit 3 selects the short form, and the low 3 bits belong to
    // the length. 0x003A is distance 3 and length 2 + 4 = 6.
    const unsigned v = host::LoadLe16(src + in);
    in += 2;
    const size_t distance = v >> 4;
    size_t length;
    if (v & 8) {
      length = (v & 7) + 4;
    } else {
      if (in >= srcSize) return false;
      // The long form adds a byte to the length and reaches 4 to 2051: low bits 1 and a next byte
      // of 2 give 258 + 4 = 262. The short form reaches 4 to 11.
      length = ((static_cast<size_t>(v & 7) << 8) | src[in++]) + 4;
    }
    if (distance == 0 || distance > out || length > dstSize - out) return false;
    // As if byte by byte: a distance below the length repeats recent
    // output. For distances of 4 or more this equals copying in 4-byte units.
    uint8_t* to = dst + out;
    const uint8_t* from = to - distance;
    if (distance >= 16 && length <= 16 && dstSize - out >= 16) {
      // May copy more than length. With length 6 the ten extra bytes still lie inside dst, and out
      // moves on by only 6, so later tokens overwrite them.
      std::memcpy(to, from, 16);  // the source lies wholly before the target
    } else if (distance >= length) {
      std::memcpy(to, from, length);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else if (distance >= 8) {
      // Each 8-byte step reads only bytes already written.
      size_t i = 0;
      for (; i + 8 <= length; i += 8) std::memcpy(to + i, from + i, 8);
      for (; i < length; ++i) to[i] = from[i];
    } else {
      // Distances 2 to 7 overlap too closely for block copies. Distance 3 and length 7 after "abc"
      // must give "abcabca", which needs each byte written before it is read again.
      for (size_t i = 0; i < length; ++i) to[i] = from[i];
    }
    out += length;
  }
  return true;
}

bool QimPlanesToPixels(uint32_t* dst, const uint8_t* planes, size_t size, int width, int height, int pitch) {
  if (width < 0 || height < 0 || pitch < width) return false;
  // Up to three leftover bytes are ignored. A size of 40 gives n = 10, with the planes starting at
  // 0, 10, 20 and 30.
  const size_t n = size / 4;
  if (n == 0) return true;
  // A width of 0 must be refused here: the inner loop below would never advance i and the outer
  // one would not end.
  if (width == 0 || n > static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  const uint8_t *a = planes, *r = planes + n, *g = planes + 2 * n, *b = planes + 3 * n;
  // Fewer pixels than the picture holds are accepted; the last row may stop short and the rest of
  // dst is left alone.
  for (size_t i = 0, y = 0; i < n; ++y) {
    uint32_t* row = dst + y * static_cast<size_t>(pitch);
    for (size_t x = 0; x < static_cast<size_t>(width) && i < n; ++x, ++i)
      row[x] = static_cast<uint32_t>(a[i]) << 24 | static_cast<uint32_t>(r[i]) << 16 | static_cast<uint32_t>(g[i]) << 8 | b[i];
  }
  return true;
}

bool QimColourDiffToPixels(uint32_t* dst, int pitch, const uint8_t* planes, size_t size, int width, int height) {
  if (width < 0 || height < 0 || pitch < width) return false;
  const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height), q = area / 4;
  // The quotient q is rounded down but still covers the block index k, as (width / 2) x (height /
  // 2) is at most area / 4. A 5 x 3 picture has q = 3 and uses 2 blocks.
  if (size < 2 * q + area) return false;
  const uint8_t *cb = planes, *cr = planes + q, *luma = planes + 2 * q;
  const int blocks = width / 2;
  for (int pr = 0; pr < height / 2; ++pr) {
    for (int c = 0; c < blocks; ++c) {
      const size_t k = static_cast<size_t>(pr) * static_cast<size_t>(blocks) + static_cast<size_t>(c);
      const int u = static_cast<int8_t>(cb[k]), v = static_cast<int8_t>(cr[k]);
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const int x = 2 * c + dx, y = 2 * pr + dy;
          // Luma rows are the full width apart even when it is odd, so the skipped column still
          // counts in the offset.
          const int Y = luma[At(x, y, width)];
          // Fixed point with 7 fraction bits, clamped because the sums can leave 0 to 255. Y =
          // 100, u = 10, v = -20 gives b = 15060 >> 7 = 117, g = 14150 >> 7 = 110 and r = 9220 >>
          // 7 = 72.
          const uint8_t b = Clamp255((128 * Y + 226 * u) >> 7);
          const uint8_t g = Clamp255((128 * Y - 43 * u - 89 * v) >> 7);
          const uint8_t r = Clamp255((128 * Y + 179 * v) >> 7);
          dst[At(x, y, pitch)] = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
        }
      }
    }
  }
  return true;
}

bool QimRowsToPixels24(uint32_t* dst, const uint8_t* flagsAndRows, size_t size, int rowWidth, int rowCount,
                       int pitch) {
  if (!RowsFit(rowWidth, rowCount, pitch)) return false;
  if (!DecodeRows<3, 4>(reinterpret_cast<uint8_t*>(dst), static_cast<size_t>(pitch) * 4, flagsAndRows, size, rowWidth,
                        rowCount))
    return false;
  // The decoder wrote three bytes of each four, so alpha still holds whatever was there before;
  // this makes the covered pixels opaque.
  for (int y = 0; y < rowCount; ++y)
    for (int x = 0; x < rowWidth; ++x) dst[At(x, y, pitch)] |= 0xFF000000u;
  return true;
}

bool QimRowsToPixels32(uint32_t* dst, const uint8_t* flagsAndRows, size_t size, int rowWidth, int rowCount,
                       int pitch) {
  if (!RowsFit(rowWidth, rowCount, pitch)) return false;
  // Alpha is predicted like the colour channels and is kept as decoded.
  return DecodeRows<4, 4>(reinterpret_cast<uint8_t*>(dst), static_cast<size_t>(pitch) * 4, flagsAndRows, size,
                          rowWidth, rowCount);
}

bool QimRowsToPacked24(uint8_t* out, const uint8_t* flagsAndRows, size_t size, int rowWidth, int rowCount) {
  if (!RowsFit(rowWidth, rowCount, rowWidth)) return false;
  return DecodeRows<3, 3>(out, static_cast<size_t>(rowWidth) * 3, flagsAndRows, size, rowWidth, rowCount);
}

namespace {

// A base file checked and through its LZ stage, ready to become pixels.
struct Unpacked {
  QimHeader header;
  int width = 0, height = 0;
  std::vector<uint8_t> body;     // the LZ output (methods 1-3)
  // Points into the caller's file bytes, which must outlive this struct. It stays null for the LZ
  // methods.
  const uint8_t* raw = nullptr;  // the pixel rows (raw method)
};

bool IsLzMethod(uint16_t m) { return m == kQimPlanes || m == kQimColourDiff || m == kQimRowPrediction; }

bool Unpack(const uint8_t* data, size_t size, Unpacked* u) {
  QimHeader& h = u->header;
  if (!QimReadHeader(data, size, &h) || !ImageSizeOk(h.width, h.height)) return false;
  u->width = static_cast<int>(h.width);
  u->height = static_cast<int>(h.height);
  const size_t block = h.headerSize;
  // The first test keeps the subtraction in the second from wrapping.
  if (block > size || size - block < kQimDataHeadBytes) return false;
  const size_t unpacked = host::LoadLe32(data + block);
  const uint8_t* stream = data + block + kQimDataHeadBytes;
  // The stream is taken to be the rest of the file; the packed size in the data head is not
  // consulted.
  const size_t streamSize = size - block - kQimDataHeadBytes;
  const size_t area = static_cast<size_t>(u->width) * static_cast<size_t>(u->height);
  if (!IsLzMethod(h.method)) {
    // Raw pixels take 4 bytes each. Dividing the stream size avoids a product, and extra bytes at
    // the end are accepted.
    if (streamSize / 4 < area) return false;
    u->raw = stream;
    return true;
  }
  // Nothing a method needs is larger than this: a bigger size is damage.
  const size_t most = 4 * area + static_cast<size_t>(u->height) + kQimRowsSubHeaderBytes;
  // For 100 x 50 the limit is 20000 + 50 + 8 = 20058 bytes. Both tests come before the allocation,
  // so a false size costs no memory.
  if (unpacked > most || !LzCanProduce(streamSize, unpacked)) return false;
  return Allocate(&u->body, unpacked) && QimLzDecode(u->body.data(), unpacked, stream, streamSize);
}

bool Emit(const Unpacked& u, const PixelView& dst) {
  const int w = u.width, ht = u.height;
  // The destination may be larger than the picture, which goes to its top left corner. Null pixels
  // are accepted only for an empty picture.
  if (w > dst.width || ht > dst.height || dst.pitch < dst.width || (w && ht && !dst.pixels)) return false;
  const uint8_t* body = u.body.data();
  const size_t size = u.body.size();
  switch (u.header.method) {
    case kQimPlanes:
      return QimPlanesToPixels(dst.pixels, body, size, w, ht, dst.pitch);
    case kQimColourDiff:
      return QimColourDiffToPixels(dst.pixels, dst.pitch, body, size, w, ht);
    case kQimRowPrediction: {
      if (size < kQimRowsSubHeaderBytes) return false;
      const unsigned bpp = host::LoadLe16(body + 2), rowWidth = host::LoadLe16(body + 4), rowCount = host::LoadLe16(body + 6);
      // The coded rows may cover less than the picture but not more, since the destination was
      // checked only against the picture's size.
      if (rowWidth > static_cast<unsigned>(w) || rowCount > static_cast<unsigned>(ht)) return false;
      const uint8_t* rows = body + kQimRowsSubHeaderBytes;
      const size_t rowsSize = size - kQimRowsSubHeaderBytes;
      return bpp == 24 ? QimRowsToPixels24(dst.pixels, rows, rowsSize, static_cast<int>(rowWidth),
                                           static_cast<int>(rowCount), dst.pitch)
                       : QimRowsToPixels32(dst.pixels, rows, rowsSize, static_cast<int>(rowWidth),
                                           static_cast<int>(rowCount), dst.pitch);
    }
    default: {
      const size_t rowBytes = static_cast<size_t>(w) * 4;
      if (rowBytes == 0) return true;
      // Stored rows are packed without gaps, while destination rows are a pitch apart, so they are
      // copied one by one.
      for (int y = 0; y < ht; ++y) std::memcpy(dst.pixels + At(0, y, dst.pitch), u.raw + y * rowBytes, rowBytes);
      return true;
    }
  }
}

}  // namespace

// The checks all come before the first pixel is written, so a refused file leaves dst as it was.
bool QimDecode(const uint8_t* data, size_t size, const PixelView& dst) {
  Unpacked u;
  return Unpack(data, size, &u) && Emit(u, dst);
}

// The picture is allocated only once the file has been unpacked, so a
// damaged file costs no large allocation.
bool QimDecodeToRecord(const uint8_t* data, size_t size, ImageRecord* out) {
  ImageRecordFree(out);
  Unpacked u;
  if (!Unpack(data, size, &u) || !ImageRecordAlloc(out, u.width, u.height)) return false;
  // A record's rows have no gap, so its width is also the pitch.
  if (Emit(u, PixelView{out->pixels.data(), out->width, out->height, out->width})) return true;
  ImageRecordFree(out);
  return false;
}

bool QimReadDeltaHeader(const uint8_t* data, size_t size, QimDeltaHeader* out) {
  if (size < kQimDeltaHeaderBytes || !QimIsDelta(data, size)) return false;
  // Copying the bytes whole works because the header's static_asserts pin the struct to the file
  // layout.
  std::memcpy(out, data, kQimDeltaHeaderBytes);
  return true;
}

// The view points into header and is valid only as long as that is.
std::string_view QimDeltaBaseName(const QimDeltaHeader& header) {
  const char* name = header.baseName;
  // The length is bounded because a name that fills the field has no NUL.
  return std::string_view(name, strnlen(name, kQimDeltaNameBytes));
}

bool QimDeltaUnpack(const uint8_t* data, size_t size, QimDelta* out) {
  // Cleared first, so a refusal on size or a bad stream leaves no old masks behind. The header may
  // already be filled in by then.
  out->masks.clear();
  if (!QimReadDeltaHeader(data, size, &out->header)) return false;
  const QimDeltaHeader& h = out->header;
  const int w = h.width, ht = h.height;
  const bool packed = h.bitsPerPixel == 24;
  if (!ImageSizeOk(w, ht)) return false;
  const size_t area = static_cast<size_t>(w) * static_cast<size_t>(ht);
  const size_t need = static_cast<size_t>(ht) + area * (packed ? 3 : 4);
  const size_t unpacked = h.unpackedSize, streamSize = size - kQimDeltaHeaderBytes;
  // For 10 x 4 pixels, 24-bit data needs at least 4 + 120 = 124 bytes and 32-bit data 4 + 160 =
  // 164, which is also the upper limit for both.
  if (unpacked < need || unpacked > 4 * area + static_cast<size_t>(ht) || !LzCanProduce(streamSize, unpacked))
    return false;
  std::vector<uint8_t> buf, rows;
  if (!Allocate(&buf, unpacked) || !QimLzDecode(buf.data(), unpacked, data + kQimDeltaHeaderBytes, streamSize))
    return false;
  try {
    out->masks.assign(area, 0u);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!packed) return QimRowsToPixels32(out->masks.data(), buf.data(), unpacked, w, ht, w);
  // 24-bit rows take a detour through packed bytes because QimRowsToPixels24 would set alpha to
  // 255, and XORing that would invert the target's alpha. The loop below leaves it 0.
  if (!Allocate(&rows, area * 3) || !QimRowsToPacked24(rows.data(), buf.data(), unpacked, w, ht)) return false;
  for (size_t i = 0; i < area; ++i)
    out->masks[i] = static_cast<uint32_t>(rows[3 * i]) | static_cast<uint32_t>(rows[3 * i + 1]) << 8 |
                    static_cast<uint32_t>(rows[3 * i + 2]) << 16;
  return true;
}

bool QimDeltaApplyTo(const QimDelta& delta, const PixelView& target) {
  const QimDeltaHeader& h = delta.header;
  const int64_t right = int64_t{h.x} + h.width, bottom = int64_t{h.y} + h.height;
  // The mask count is compared as well, so a delta whose unpacking stopped early is not applied.
  // The tests precede the loop, so a refused delta leaves the target unchanged.
  if (right > target.width || bottom > target.height || target.pitch < target.width ||
      delta.masks.size() != static_cast<size_t>(h.width) * h.height || (!target.pixels && !delta.masks.empty()))
    return false;
  for (int r = 0; r < h.height; ++r) {
    uint32_t* row = target.pixels + At(h.x, h.y + r, target.pitch);
    const uint32_t* m = delta.masks.data() + At(0, r, h.width);
    // A mask of 0 keeps the pixel, and applying the same delta again restores the base.
    for (int c = 0; c < h.width; ++c) row[c] ^= m[c];
  }
  return true;
}

bool QimApplyDelta(const uint8_t* data, size_t size, const QimBaseLoader& loadBase) {
  QimDelta delta;
  if (!QimDeltaUnpack(data, size, &delta)) return false;
  PixelView target;
  // An empty std::function would throw when called, so it is tested first. The name passed on
  // points into delta and does not outlive this call.
  if (!loadBase || !loadBase(QimDeltaBaseName(delta.header), &target)) return false;
  return QimDeltaApplyTo(delta, target);
}

}  // namespace kuv
