/*
 * Finds where the PCM lies in a file by reading little-endian header fields through the caller's
 * reader. ParseWav walks chunks until it meets the data, with ReadFormat checking the format on
 * the way; ParseVoiceStream computes its positions from a unit count. Offsets are summed in 64
 * bits and compared with the window's end before they are narrowed to 32.
 */
#include "kuv/sound/decode/wav_parse.h"

#include <cstring>

#include "host/bytes.h"

namespace kuv::sound {

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
// The PCM subformat of an extensible format, after its first two bytes.
constexpr uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool ReadFormat(const uint8_t* f, uint32_t size, WavInfo* out) {
  uint16_t tag = host::LoadLe16(f);
  if (tag == kTagExtensible) {
    // cbSize 22: valid bits, channel mask, then the subformat.
    if (size < 40 || host::LoadLe16(f + 24) != kTagPcm || std::memcmp(f + 26, kPcmGuidTail, 14) != 0) return false;
    tag = kTagPcm;
  }
  if (tag != kTagPcm) return false;
  PcmFormat p;
  p.channels = host::LoadLe16(f + 2);
  p.rate = host::LoadLe32(f + 4);
  p.bits = host::LoadLe16(f + 14);
  // The stored block align has to agree with channels and bits, because the computed one later
  // cuts the data to whole frames.
  if (!p.Valid() || host::LoadLe16(f + 12) != p.BlockAlign()) return false;
  out->format = p;
  out->wave = SoundWaveFormat{
      kTagPcm, p.channels, p.rate, p.rate * p.BlockAlign(), static_cast<uint16_t>(p.BlockAlign()), p.bits, 0};
  return true;
}

}  // namespace

bool ParseWav(const ReadAt& read, uint32_t start, uint32_t end, WavInfo* out) {
  if (!out || end < start) return false;
  uint8_t head[12];
  if (end - start < 12 || !read(start, head, 12)) return false;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  uint64_t pos = static_cast<uint64_t>(start) + 12;
  while (pos + 8 <= end) {
    uint8_t chunk[8];
    if (!read(pos, chunk, 8)) return false;
    const uint32_t size = host::LoadLe32(chunk + 4);
    const uint64_t body = pos + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t f[40] = {};
      // Takes at most the 40 bytes ReadFormat looks at; a longer chunk is still skipped by its
      // full size.
      const uint32_t take = size < sizeof f ? size : static_cast<uint32_t>(sizeof f);
      if (size < 16 || body + take > end || !read(body, f, take) || !ReadFormat(f, size, out)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format must come first, since its block align is needed just below.
      if (!haveFormat) return false;
      uint64_t bytes = size;
      if (body + bytes > end) bytes = end - body;  // cut to the file
      // With 4-byte frames, 1003 bytes become 1000.
      bytes -= bytes % out->format.BlockAlign();
      if (bytes == 0) return false;
      out->dataOffset = static_cast<uint32_t>(body);
      out->dataSize = static_cast<uint32_t>(bytes);
      return true;
    }
    // Chunks start on even distances: a body of 5 bytes takes up 6.
    pos = body + size + (size & 1u);
  }
  return false;
}

bool ParseVoiceStream(const ReadAt& read, uint32_t start, uint32_t end, VoiceStreamInfo* out) {
  if (!out || end < start) return false;
  uint8_t head[36];
  if (end - start < 36 || !read(start, head, 36)) return false;
  const uint32_t units = host::LoadLe32(head + 4);
  if (units == 0) return false;
  // The size field follows 54 bytes and 8 more per unit, so 10 units put it at start + 134 and the
  // data at start + 138.
  const uint64_t sizeAt = static_cast<uint64_t>(start) + 54 + 8ull * units;
  uint8_t s[4];
  if (sizeAt + 4 > end || !read(sizeAt, s, 4)) return false;
  const uint64_t bytes = host::LoadLe32(s);
  const uint64_t data = sizeAt + 4;
  if (data + bytes > end) return false;
  // Loop points are counted in units. With 1000 bytes in 10 units a unit is 100 bytes, and a loop
  // start of 2 lies 200 bytes into the data.
  const uint64_t unit = bytes / units;
  const uint64_t loopStart = data + host::LoadLe32(head + 24) * unit;
  const uint64_t loopEnd = data + host::LoadLe32(head + 28) * unit;
  if (loopStart > loopEnd || loopEnd > data + bytes) return false;
  out->start = static_cast<uint32_t>(data);
  out->loopStart = static_cast<uint32_t>(loopStart);
  out->end = static_cast<uint32_t>(loopEnd);
  out->dataEnd = static_cast<uint32_t>(data + bytes);
  return true;
}

}  // namespace kuv::sound
