// Ogg Vorbis from memory: the whole file is read once into a counted block
// and decoded by libvorbisfile through our own memory callbacks.
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>

namespace kuv::sound {

struct OggMemory {
  uint8_t* data = nullptr;  // counted block, freed by the close callback
  uint64_t size = 0;
  uint64_t position = 0;
};

// One counted block, zero-filled.
struct OggDecoder {
  OggVorbis_File file;
  vorbis_info* info;
  OggMemory memory;
  uint64_t totalBytes;  // samples x channels x 2
  bool open;            // ov_open_callbacks succeeded
};

// The callbacks given to ov_open_callbacks over an OggMemory.
ov_callbacks OggMemoryCallbacks();

// A zero-filled decoder block (counted), or null.
OggDecoder* OggAllocate();
// Opens the decoder over `data` (a counted block of `size` bytes that the
// decoder takes over). False when the bytes are not a Vorbis stream; the
// data and the decoder are then freed.
bool OggOpen(OggDecoder* d, uint8_t* data, uint64_t size);
// ov_clear and the blocks freed.
void OggClose(OggDecoder* d);
// Reads up to n bytes of 16-bit little-endian PCM; stops at the end or at
// an error. Returns the bytes read.
uint32_t OggRead(OggDecoder* d, uint8_t* dst, uint32_t n);

}  // namespace kuv::sound
