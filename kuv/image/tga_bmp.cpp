// Uncompressed TGA and BMP. Both store rows bottom-up; only BMP pads rows to
// a multiple of 4 bytes. The TGA ID field, run-length coding and origin bits
// are not read.
#include <cstring>

#include "host/bytes.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/image/image.h"

namespace kuv {

namespace {


// Lets a caller free the record and return false in one statement. A null message skips the
// debugger output.
bool Fail(ImageRecord* record, const char* message) {
  if (message) DebuggerWrite(message);
  ImageRecordFree(record);
  return false;
}

// Both formats are reduced to this, so the size checks and the pixel loop are shared.
struct Layout {
  int width = 0, height = 0, bits = 0;
  size_t data = 0;      // offset of the first stored row
  size_t stride = 0;    // bytes from one stored row to the next
  bool topDown = false;
  bool bmp = false;
};

}  // namespace

bool TgaBmpRead(ImageRecord* record, const uint8_t* data, size_t size) {
  Layout l;
  // There is no test for TGA: whatever does not start with "BM" is read as one.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    if (size < 30) return Fail(record, kTgaBmpBrokenError);
    l.bmp = true;
    const int32_t w = static_cast<int32_t>(host::LoadLe32(data + 18)), h = static_cast<int32_t>(host::LoadLe32(data + 22));
    // INT32_MIN has no positive counterpart in int, so negating it below would overflow.
    if (w < 0 || h == INT32_MIN) return Fail(record, kTgaBmpBrokenError);
    l.width = w;
    l.height = h < 0 ? -h : h;
    // A negative BMP height means the rows are stored from the top down.
    l.topDown = h < 0;
    l.data = host::LoadLe32(data + 10);
    l.bits = data[28];
  } else {
    if (size >= 2 && data[1] == 1) return Fail(record, kTgaIndexColourError);
    if (size < 18) return Fail(record, kTgaBmpBrokenError);
    l.width = host::LoadLe16(data + 12);
    l.height = host::LoadLe16(data + 14);
    l.bits = data[16];
    l.data = 18;
  }
  if (l.bits != 8 && l.bits != 24 && l.bits != 32) return Fail(record, kTgaBmpBrokenError);
  if (!ImageSizeOk(l.width, l.height)) return Fail(record, kTgaBmpBrokenError);
  const size_t rowBytes = static_cast<size_t>(l.width) * static_cast<size_t>(l.bits / 8);
  // Rounds up to a multiple of 4: five 24-bit pixels take 15 bytes and a stride of 16.
  l.stride = l.bmp ? (rowBytes + 3) & ~size_t{3} : rowBytes;
  if (l.height > 0 && rowBytes > 0) {
    // The last row need not have its padding: three such rows need 2 x 16 + 15 = 47 bytes. The
    // test above keeps height - 1 from going negative.
    const size_t need = l.stride * static_cast<size_t>(l.height - 1) + rowBytes;
    if (l.data > size || size - l.data < need) return Fail(record, kTgaBmpBrokenError);
  }
  if (!ImageRecordAlloc(record, l.width, l.height)) return Fail(record, nullptr);
  for (int r = 0; r < l.height; ++r) {
    const uint8_t* s = data + l.data + l.stride * static_cast<size_t>(r);
    // In a bottom-up file of height 3, stored row 0 becomes output row 2.
    const int outRow = l.topDown ? r : l.height - 1 - r;
    uint32_t* o = record->pixels.data() + static_cast<size_t>(outRow) * static_cast<size_t>(l.width);
    for (int x = 0; x < l.width; ++x) {
      if (l.bits == 32) {
        // Alpha is taken from the file here; the other depths set it to 255.
        o[x] = host::LoadLe32(s + 4 * x);
      } else if (l.bits == 24) {
        const uint8_t* p = s + 3 * x;
        o[x] = 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      } else if (l.bmp) {
        const size_t entry = 54 + size_t{4} * s[x];
        // Checked for each pixel, so only the palette entries in use have to be present. Index 255
        // starts at 54 + 1020 = 1074 and needs 1078 bytes.
        if (entry + 4 > size) return Fail(record, kTgaBmpBrokenError);
        const uint8_t* e = data + entry;
        o[x] = 0xFF000000u | static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
      } else {
        // The multiplication copies the grey value into all three colours: 0x80 becomes 0x808080.
        o[x] = 0xFF000000u | s[x] * 0x010101u;
      }
    }
  }
  return true;
}

}  // namespace kuv
