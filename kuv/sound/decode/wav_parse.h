// Reading the headers of the sources that live in files: the chunks of a
// RIFF wave file and the header of a packed voice stream. Both work on a
// window of a file (or of memory) through a reader, and trust no size or
// offset that points outside the window.
#pragma once
#include <cstdint>
#include <functional>

#include "kuv/include/kuv.h"
#include "kuv/sound/mixer/mixer.h"

namespace kuv::sound {

// Reads n bytes at an absolute offset; false unless all of them were read.
using ReadAt = std::function<bool(uint64_t offset, void* dst, uint32_t n)>;

struct WavInfo {
  PcmFormat format;
  SoundWaveFormat wave{};   // as stored, extra size 0
  uint32_t dataOffset = 0;  // absolute offset of the PCM data
  uint32_t dataSize = 0;    // cut to the window and to whole frames
};

// Walks the chunks (id, size, pad byte) of the window [start, end): a "fmt "
// of 16 bytes or more with PCM (tag 1, or extensible with the PCM subformat),
// 8 or 16 bits and 1-2 channels, then the "data" chunk. False for anything
// else.
bool ParseWav(const ReadAt& read, uint32_t start, uint32_t end, WavInfo* out);

// Positions of a packed voice stream, absolute offsets in the file.
struct VoiceStreamInfo {
  uint32_t start = 0;      // first PCM byte
  uint32_t loopStart = 0;  // where the stream continues after its end
  uint32_t end = 0;        // end of the played data
  uint32_t dataEnd = 0;    // end of the PCM data
};

// False for no units, a table or data past the window, or loop points
// outside start <= loop start <= end <= data end.
bool ParseVoiceStream(const ReadAt& read, uint32_t start, uint32_t end, VoiceStreamInfo* out);

}  // namespace kuv::sound
