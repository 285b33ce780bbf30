/*
 * Packs 32-bit words into literals with repeat counts and unpacks them again, and uses the pair to
 * park the snapshot of buffer 1 in buffer 2. Packing takes its length from the position. The code
 * itself carries no length, so previousLength has to be kept beside it to set the length mark
 * after unpacking.
 */
#include "program/engine/save/snapshot_code.h"

#include <cstring>

#include "host/bytes.h"
#include "program/engine/save/snapshot.h"
#include "program/kuvapi/kuv_api.h"

uint32_t AdvWordRunCompress(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t capacity) {
  const uint32_t words = (length + 3) / 4;
  uint32_t o = 0, flagAt = 0, items = 0;
  // o never passes capacity, so the subtraction cannot wrap. A refusal gives up the whole code,
  // not just the item.
  auto room = [&](uint32_t n) { return n <= capacity - o; };
  if (!room(1)) return 0;
  out[o++] = 0;
  for (uint32_t i = 0; i < words;) {
    if (items == 8) {
      if (!room(1)) return 0;
      flagAt = o;
      out[o++] = 0;
      items = 0;
    }
    const uint32_t literal = host::LoadLe32(in + 4 * size_t(i));
    if (!room(4)) return 0;
    host::StoreLe32(out + o, literal);
    o += 4;
    if (++i == words) break;
    uint32_t copies = 0;
    // The count is one byte, so a longer run is split: 300 equal words become a literal with 255
    // copies, then the same literal with 43, 11 bytes including the flag byte.
    while (i < words && copies < 255 && host::LoadLe32(in + 4 * size_t(i)) == literal) {
      ++copies;
      ++i;
    }
    if (copies) {
      if (!room(1)) return 0;
      out[o++] = uint8_t(copies);
      out[flagAt] = uint8_t(out[flagAt] | 1u << items);
    }
    ++items;
  }
  return o;
}

uint32_t AdvWordRunExpand(const uint8_t* code, uint32_t size, uint8_t* out, uint32_t capacity) {
  uint32_t p = 1, o = 0, items = 0;
  uint8_t flags = size ? code[0] : 0;
  while (p < size) {
    if (items == 8) {
      flags = code[p++];
      items = 0;
      continue;
    }
    if (size - p < 4) break;
    uint8_t literal[4];
    std::memcpy(literal, code + p, 4);
    p += 4;
    uint32_t copies = 1;
    if (flags & 1u << items) {
      if (p >= size) break;
      copies += code[p++];
    }
    for (; copies && capacity - o >= 4; --copies, o += 4) std::memcpy(out + o, literal, 4);
    // Copies left over mean that out has no room for another word.
    if (copies) break;
    ++items;
  }
  return o;
}

void AdvSnapshotCompress(SaveState* save) {
  const uint32_t length = save->position < kSaveBufferBytes ? save->position : kSaveBufferBytes;
  const uint32_t size = save->buffer1 && save->buffer2
                            ? AdvWordRunCompress(save->buffer1, length, save->buffer2, kSaveBufferBytes)
                            : 0;
  // Even an empty snapshot codes to one flag byte, so 0 can only mean failure. With both lengths
  // 0, a later expand writes nothing.
  if (!size) {
    Kuv().KuvDebugPrintf(0, "", "save buffer over");
    save->previousLength = 0;
    save->previousCompressedLength = 0;
    return;
  }
  save->previousLength = length;
  save->previousCompressedLength = size;
}

void AdvSnapshotExpand(SaveState* save) {
  uint32_t size = save->previousCompressedLength < kSaveBufferBytes ? save->previousCompressedLength
                                                                    : kSaveBufferBytes;
  if (save->buffer1 && save->buffer2) AdvWordRunExpand(save->buffer2, size, save->buffer1, kSaveBufferBytes);
  save->position = 0;
  save->lengthMark = save->previousLength;
}
