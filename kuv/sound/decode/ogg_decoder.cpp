/*
 * Lets libvorbisfile decode from a memory block through read, seek, close and tell callbacks that
 * share one OggMemory. OggOpen takes over the data and works out the decoded size, OggRead pulls
 * PCM, and OggClose frees the data and the decoder, so neither may be used after it.
 */
#include "kuv/sound/decode/ogg_decoder.h"

#include <cstdio>
#include <cstring>

#include "kuv/include/kuv.h"

namespace kuv::sound {

namespace {

size_t MemoryRead(void* dst, size_t size, size_t count, void* source) {
  auto* m = static_cast<OggMemory*>(source);
  if (!m->data || size == 0 || m->position >= m->size) return 0;
  const uint64_t left = m->size - m->position;
  uint64_t want = static_cast<uint64_t>(size) * count;
  if (count != 0 && want / count != size) want = left;  // the product overflowed
  const uint64_t n = want < left ? want : left;
  std::memcpy(dst, m->data + m->position, static_cast<size_t>(n));
  m->position += n;
  return static_cast<size_t>(n / size);
}

// A seek that would leave the data changes nothing and fails.
int MemorySeek(void* source, ogg_int64_t offset, int origin) {
  auto* m = static_cast<OggMemory*>(source);
  int64_t base;
  switch (origin) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<int64_t>(m->position);
      break;
    case SEEK_END:
      base = static_cast<int64_t>(m->size);
      break;
    default:
      return -1;
  }
  // Tested before the addition, since signed overflow is undefined.
  if ((offset > 0 && base > INT64_MAX - offset)) return -1;
  const int64_t target = base + offset;
  if (target < 0 || static_cast<uint64_t>(target) > m->size) return -1;
  m->position = static_cast<uint64_t>(target);
  return 0;
}

int MemoryClose(void* source) {
  auto* m = static_cast<OggMemory*>(source);
  KuvMemoryFree(m->data);
  // With the pointer cleared, a later MemoryRead returns 0 instead of touching freed data.
  m->data = nullptr;
  return 0;
}

long MemoryTell(void* source) { return static_cast<long>(static_cast<OggMemory*>(source)->position); }

}  // namespace

ov_callbacks OggMemoryCallbacks() { return ov_callbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell}; }

OggDecoder* OggAllocate() { return static_cast<OggDecoder*>(KuvMemoryAlloc(static_cast<int>(sizeof(OggDecoder)), 1)); }

bool OggOpen(OggDecoder* d, uint8_t* data, uint64_t size) {
  d->memory = OggMemory{data, size, 0};
  // The library keeps the address of d->memory, so the decoder block must not move while it is
  // open.
  if (ov_open_callbacks(&d->memory, &d->file, nullptr, 0, OggMemoryCallbacks()) != 0) {
    // A failed open leaves the data to us.
    MemoryClose(&d->memory);
    KuvMemoryFree(d);
    return false;
  }
  // Set before the checks below, because OggClose uses it to choose ov_clear, which frees the data
  // through the close callback.
  d->open = true;
  d->info = ov_info(&d->file, -1);
  const ogg_int64_t samples = ov_pcm_total(&d->file, -1);
  if (!d->info || samples < 0 || d->info->channels < 1) {
    OggClose(d);
    return false;
  }
  // One second of 44100 Hz stereo is 44100 x 2 x 2 = 176400 bytes.
  d->totalBytes = static_cast<uint64_t>(samples) * static_cast<uint64_t>(d->info->channels) * 2;
  return true;
}

void OggClose(OggDecoder* d) {
  if (!d) return;
  if (d->open)
    ov_clear(&d->file);  // closes the memory source
  else
    MemoryClose(&d->memory);
  KuvMemoryFree(d);
}

uint32_t OggRead(OggDecoder* d, uint8_t* dst, uint32_t n) {
  uint32_t done = 0;
  int section = 0;
  while (done < n) {
    // ov_read takes an int length, so the request is capped to stay positive after the cast. It
    // may return less than asked, hence the loop.
    const uint32_t ask = n - done > 0x10000000u ? 0x10000000u : n - done;
    const long got = ov_read(&d->file, reinterpret_cast<char*>(dst + done), static_cast<int>(ask), 0, 2, 1, &section);
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

}  // namespace kuv::sound
