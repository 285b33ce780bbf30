// Opens the input as an Ogg Vorbis file through our memory callbacks and
// decodes a little of it, seeking once.
#include <cstdint>
#include <cstring>
#include <vector>

#include "kuv/include/kuv.h"
#include "kuv/sound/decode/ogg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 22) return 0;
  auto* copy = static_cast<uint8_t*>(KuvMemoryAlloc(static_cast<int>(size), 0));
  kuv::sound::OggDecoder* d = kuv::sound::OggAllocate();
  if (!copy || !d) {
    KuvMemoryFree(copy);
    KuvMemoryFree(d);
    return 0;
  }
  std::memcpy(copy, data, size);
  if (!kuv::sound::OggOpen(d, copy, size)) return 0;
  std::vector<uint8_t> pcm(8192);
  for (int i = 0; i < 4; ++i) kuv::sound::OggRead(d, pcm.data(), static_cast<uint32_t>(pcm.size()));
  ov_pcm_seek(&d->file, 0);
  kuv::sound::OggRead(d, pcm.data(), static_cast<uint32_t>(pcm.size()));
  kuv::sound::OggClose(d);
  return 0;
}
