/*
 * Opens sound files into a channel, as WAV, Ogg or voice stream. Each open finds the file's
 * window, builds a source and then takes one of two paths: streams get their positions and a seek
 * to the start, while other sounds get a static buffer that is filled at once. The WAV and Ogg
 * opens choose by c.type, which must be set beforehand. ApplyGain works later on the samples of a
 * buffer that already exists.
 */
#include "kuv/sound/decode/open.h"

#include <cmath>
#include <cstring>

#include "host/bytes.h"
#include "host/file.h"
#include "kuv/sound/decode/fill.h"
#include "kuv/sound/decode/wav_parse.h"

namespace kuv::sound {

namespace {

constexpr uint32_t kSequentialScan = 0x08000000u;
constexpr PcmFormat kStreamFormat{kOutputRate, 2, 16};

KuvFile OpenForRead(const char* name, FileWindow* window) {
  return KuvFileCreateEx(name, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, kSequentialScan, window);
}

ReadAt FileReader(KuvFile f) {
  return [f](uint64_t offset, void* dst, uint32_t n) {
    if (host::SetFilePointer(f, static_cast<int64_t>(offset), host::kFileBegin) < 0) return false;
    uint32_t done = 0;
    while (done < n) {
      uint32_t got = 0;
      // Reads may come back short, so the loop goes on; running out of file before n bytes fails
      // the whole read.
      if (!host::ReadFile(f, static_cast<uint8_t*>(dst) + done, n - done, &got) || got == 0) return false;
      done += got;
    }
    return true;
  };
}

// Bytes of the 44,100 Hz stereo stream that `bytes` of a source make.
uint32_t StreamBytesOf(uint64_t bytes, const PcmFormat& f) {
  const uint64_t frames = bytes / f.BlockAlign();
  // Rounds up to whole output frames of 4 bytes: 3 frames at 48000 Hz make 2.76 frames, so 3, or
  // 12 bytes. The cap on the next line is the largest 32-bit multiple of 4.
  const uint64_t out = (frames * kOutputRate + f.rate - 1) / f.rate * 4;
  return out > 0xFFFFFFFCu ? 0xFFFFFFFCu : static_cast<uint32_t>(out);
}

// Start, loop start and end of a music stream from its loop record.
void MusicPositions(SoundChannel& c, const SoundLoopRecord* loop, uint32_t dataBytes) {
  if (loop && loop->enabled) {
    c.start = loop->start;
    c.loopStart = loop->loopStart;
    // An end of 0 in the record means the whole sound. These positions count bytes of the
    // converted stream, not of the file.
    c.end = loop->end ? loop->end : dataBytes;
  } else {
    c.start = c.loopStart = 0;
    c.end = dataBytes;
  }
  c.readPosition = c.start;
}

bool CreateStatic(SoundCore& s, SoundChannel& c, const PcmFormat& f, uint32_t bytes) {
  // SoundFillHalf locks this many bytes of a static buffer, so it must be set before the first
  // fill.
  c.bufferBytes = bytes;
  c.buffer = s.mixer.Create(f, bytes, s.globalFocus);
  return c.buffer != 0;
}

}  // namespace

int SoundWavOpen(SoundCore& s, SoundChannel& c, const char* name, const SoundLoopRecord* loop) {
  FileWindow window{};
  const KuvFile f = OpenForRead(name, &window);
  // Cleared before the file is checked, so a failed open leaves the channel marked as not loaded.
  c.loaded = c.isOgg = c.reserved = 0;
  c.dataOffset = 0;
  if (f == KUV_INVALID_FILE) return 0;
  WavInfo info;
  if (!ParseWav(FileReader(f), window.start, window.end, &info)) {
    host::CloseHandle(f);
    return 0;
  }
  // A source that is made takes over the file handle, and resetting it is then enough; only when
  // none comes back is the handle closed here.
  c.source = SoundSource::FromFile(f, info.dataOffset, info.dataOffset + info.dataSize, info.format);
  if (!c.source) {
    host::CloseHandle(f);
    return 0;
  }
  CopyName(c, name);
  c.dataOffset = info.dataOffset;
  if (c.type == 3) {
    MusicPositions(c, loop, StreamBytesOf(info.dataSize, info.format));
    // The source must stand where readPosition says, since StreamFill counts on from there without
    // seeking.
    c.source->StreamSeek(c.start);
    c.loaded = 1;
    return 1;
  }
  if (!CreateStatic(s, c, info.format, info.dataSize)) {
    c.source.reset();
    return 0;
  }
  // Must come before the fill, which returns at once on a channel that is not loaded.
  c.loaded = 1;
  SoundFillHalf(s, c, 0, false);
  return 1;
}

int SoundOggOpen(SoundCore& s, SoundChannel& c, const char* name, const SoundLoopRecord* loop) {
  c.source.reset();
  OggDecoder* d = OggAllocate();
  if (!d) {
    KuvErrorLogPrintf("Ogg Memory Alocate Error");
    KuvErrorLogPrintf("KuvSoundOggCreate Fail");
    return 0;
  }
  FileWindow window{};
  const KuvFile f = OpenForRead(name, &window);
  if (f == KUV_INVALID_FILE) {
    KuvErrorLogPrintf("Ogg File Open Error %s", name);
    KuvMemoryFree(d);
    KuvErrorLogPrintf("KuvSoundOggCreate Fail");
    return 0;
  }
  const uint32_t size = window.end > window.start ? window.end - window.start : 0;
  // The allocator takes an int, so a larger size is treated like a failed allocation.
  auto* data = static_cast<uint8_t*>(size <= INT32_MAX ? KuvMemoryAlloc(static_cast<int>(size), 0) : nullptr);
  const bool read = data && FileReader(f)(window.start, data, size);
  // Closed whether or not the read worked: decoding runs from memory alone.
  host::CloseHandle(f);
  if (!data) KuvErrorLogPrintf("Ogg Callback Memory Aloacte Error");
  if (!read) {
    KuvMemoryFree(data);
    KuvMemoryFree(d);
    KuvErrorLogPrintf("KuvSoundOggCreate Fail");
    return 0;
  }
  // A failed OggOpen has already freed both the data and the decoder, so freeing them here would
  // be a second time.
  if (!OggOpen(d, data, size)) {
    KuvErrorLogPrintf("KuvSoundOggCreate Fail");
    return 0;
  }
  const PcmFormat format{static_cast<uint32_t>(d->info->rate), static_cast<uint16_t>(d->info->channels), 16};
  if (!format.Valid()) {
    OggClose(d);
    KuvErrorLogPrintf("KuvSoundOggCreate Fail");
    return 0;
  }
  c.source = SoundSource::FromOgg(d);
  CopyName(c, name);
  c.isOgg = 1;
  if (c.type == 3) {
    MusicPositions(c, loop, StreamBytesOf(d->totalBytes, format));
    c.source->StreamSeek(c.start);
    c.loaded = 1;
    return 1;
  }
  // The buffer holds the fully decoded sound, so a size beyond 32 bits is refused before the cast
  // could cut it.
  if (d->totalBytes > UINT32_MAX || !CreateStatic(s, c, format, static_cast<uint32_t>(d->totalBytes))) {
    KuvErrorLogPrintf("Create 2nd buffer Fail");
    c.source.reset();
    c.isOgg = 0;
    return 0;
  }
  c.loaded = 1;
  SoundFillHalf(s, c, 0, false);
  return 1;
}

int SoundVoiceStreamOpen(SoundCore&, SoundChannel& c, const char* name) {
  FileWindow window{};
  const KuvFile f = OpenForRead(name, &window);
  if (f == KUV_INVALID_FILE) return 0;
  VoiceStreamInfo info;
  if (!ParseVoiceStream(FileReader(f), window.start, window.end, &info)) {
    host::CloseHandle(f);
    return 0;
  }
  // Positions are offsets in the file; the data is in the stream's format.
  c.source = SoundSource::FromFile(f, 0, info.dataEnd, kStreamFormat);
  if (!c.source) {
    host::CloseHandle(f);
    return 0;
  }
  CopyName(c, name);
  // The source's window begins at file offset 0, so the parsed offsets serve as stream positions
  // without conversion.
  c.start = c.readPosition = info.start;
  c.loopStart = info.loopStart;
  c.end = info.end;
  c.source->StreamSeek(c.start);
  c.loaded = 1;
  c.isOgg = 0;
  return 1;
}

// Rewrites the samples in place, so calls add up: a gain of 0.5 applied twice leaves a quarter.
void ApplyGain(SoundCore& s, SoundChannel& c, float gain) {
  PcmFormat f;
  Region r;
  if (!s.mixer.Format(c.buffer, &f) || !s.mixer.Lock(c.buffer, 0, 0, &r)) return;
  uint8_t* p = r.first;
  if (f.bits == 16) {
    for (uint32_t i = 0; i + 1 < r.firstBytes; i += 2) {
      const float v = std::trunc(static_cast<int16_t>(host::LoadLe16(p + i)) * gain);
      // Truncated toward zero, then clamped so that loud samples do not wrap: 20000 at gain 2 is
      // 40000 and is stored as 32767.
      const int16_t x = static_cast<int16_t>(v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v);
      host::StoreLe16(p + i, static_cast<uint16_t>(x));
    }
  } else {
    for (uint32_t i = 0; i < r.firstBytes; ++i) {
      // 8-bit samples are unsigned around 128, so the gain acts on the distance from it: 200 at
      // gain 2 gives 72 x 2 + 128 = 272, stored as 255.
      const float v = std::trunc((p[i] - 128) * gain) + 128.0f;
      p[i] = static_cast<uint8_t>(v > 255.0f ? 255 : v < 0.0f ? 0 : v);
    }
  }
  s.mixer.Unlock(c.buffer);
}

}  // namespace kuv::sound
