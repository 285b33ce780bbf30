// Byte formats of the compiled script and its side tables, shared by the
// engine that reads them and the fixture builder that writes them. Header
// only, so the builder needs nothing else of the engine to use it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/bytes.h"

// Script.src: "Qx20", stamp, entry offset, then code words.
constexpr char kScriptMagic[4] = {'Q', 'x', '2', '0'};
constexpr uint32_t kScriptHeaderSize = 12;
constexpr uint32_t kScriptStampOffset = 4;
constexpr uint32_t kScriptEntryOffset = 8;

// The 16-byte header of File.dat, Text.dat, Mem.dat, Point.dat and
// graphic.dat: '$' at byte 0 marks a scrambled payload, the unit count lies
// at byte 12.
constexpr uint32_t kDataHeaderSize = 16;
constexpr uint8_t kDataScrambledMark = '$';
constexpr uint32_t kDataCountOffset = 12;
struct DataFileHeader {
  uint8_t marker;
  uint8_t unused[11];
  uint32_t count;
};
static_assert(sizeof(DataFileHeader) == 16 && offsetof(DataFileHeader, count) == kDataCountOffset);

// File.dat: upper-case names of 32 bytes, zero-padded, sorted by bytes.
constexpr uint32_t kFileRecordSize = 32;
// The smallest text of Text.dat: its 32-bit word and an empty text.
constexpr uint32_t kTextEntryMinSize = 5;

// A table's count is taken only when the payload can hold that many units of
// at least unitSize bytes, so that what it sizes stays proportional to the data.
inline bool AdvDataCountFits(uint32_t count, uint64_t fileSize, uint32_t unitSize) {
  return fileSize >= kDataHeaderSize && count <= (fileSize - kDataHeaderSize) / unitSize;
}

// Scrambling key and rotation offset of the payloads and of access.dat. Any
// fixed pair works as long as the builder and the game agree.
constexpr uint32_t kDataScrambleKey = 0x6B1D93E5u;
constexpr uint32_t kDataScrambleRotate = 5;

namespace data_format_detail {
inline uint8_t Rotl8(uint8_t v, unsigned n) {
  n &= 7;
  return n ? uint8_t((v << n) | (v >> (8 - n))) : v;
}
inline uint8_t Rotr8(uint8_t v, unsigned n) {
  n &= 7;
  return n ? uint8_t((v >> n) | (v << (8 - n))) : v;
}
}  // namespace data_format_detail

// Word k: rotate its lowest byte left by (k + offset) mod 8, then XOR the
// word with the key. A tail of fewer than 4 bytes stays as it is.
inline void AdvDataUnscramble(uint8_t* buffer, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes / 4; ++k) {
    uint8_t* p = buffer + 4 * k;
    p[0] = data_format_detail::Rotl8(p[0], k + kDataScrambleRotate);
    host::StoreLe32(p, host::LoadLe32(p) ^ kDataScrambleKey);
  }
}

// The inverse: XOR with the key, then rotate the lowest byte right.
inline void AdvDataScramble(uint8_t* buffer, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes / 4; ++k) {
    uint8_t* p = buffer + 4 * k;
    host::StoreLe32(p, host::LoadLe32(p) ^ kDataScrambleKey);
    p[0] = data_format_detail::Rotr8(p[0], k + kDataScrambleRotate);
  }
}
