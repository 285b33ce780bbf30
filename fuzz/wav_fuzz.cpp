// Walks the input as a wave file and as a packed voice stream, inside a file
// window that starts at the first byte and at an offset, and checks that
// every position found lies inside the window.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kuv/sound/decode/wav_parse.h"

namespace {

void Check(const uint8_t* data, uint32_t size, uint32_t start) {
  const kuv::sound::ReadAt read = [&](uint64_t offset, void* dst, uint32_t n) {
    if (offset < start || offset > size || n > size - offset) return false;
    std::memcpy(dst, data + offset, n);
    return true;
  };
  kuv::sound::WavInfo wav;
  if (kuv::sound::ParseWav(read, start, size, &wav)) {
    if (wav.dataOffset < start || wav.dataSize == 0 || wav.dataOffset + uint64_t{wav.dataSize} > size) std::abort();
    if (!wav.format.Valid() || wav.dataSize % wav.format.BlockAlign() != 0) std::abort();
  }
  kuv::sound::VoiceStreamInfo v;
  if (kuv::sound::ParseVoiceStream(read, start, size, &v)) {
    if (v.start < start || v.start > v.loopStart || v.loopStart > v.end || v.end > v.dataEnd || v.dataEnd > size)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 24) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  Check(data, n, 0);
  if (n > 7) Check(data, n, 7);
  return 0;
}
