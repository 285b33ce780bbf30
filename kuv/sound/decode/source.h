// The PCM source of a sound channel: a window of an open file (the data of a
// WAV file, or a packed voice stream) or an Ogg decoder. Static buffers read
// it in its own format; streams read it as 44,100 Hz 16-bit stereo, converted
// on the way when it is in another format.
#pragma once
#include <cstdint>
#include <memory>

#include "kuv/include/kuv.h"
#include "kuv/sound/decode/convert.h"
#include "kuv/sound/decode/ogg_decoder.h"
#include "kuv/sound/mixer/mixer.h"

namespace kuv::sound {

class SoundSource {
 public:
  // Takes over the open file; positions count from `base`, reads stop at `limit`.
  static std::unique_ptr<SoundSource> FromFile(KuvFile file, uint32_t base, uint32_t limit, const PcmFormat& format);
  // Takes over the decoder.
  static std::unique_ptr<SoundSource> FromOgg(OggDecoder* decoder);
  ~SoundSource();  // closes the file or frees the decoder
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  const PcmFormat& Format() const { return format_; }
  bool IsOgg() const { return ogg_ != nullptr; }
  // Bytes of PCM in the source's own format.
  uint64_t Bytes() const;

  // In the source's own format, from the current position; 0 at its end.
  uint32_t Read(uint8_t* dst, uint32_t n);
  // A failed seek changes nothing.
  bool Seek(uint64_t byte);

  // As the stream: n bytes of 44,100 Hz 16-bit stereo at most; positions in
  // stream bytes (4 a frame).
  uint32_t StreamRead(uint8_t* dst, uint32_t n);
  bool StreamSeek(uint64_t streamByte);

 private:
  SoundSource() = default;
  bool PassThrough() const { return format_.rate == kOutputRate && format_.channels == 2 && format_.bits == 16; }

  PcmFormat format_;
  KuvFile file_ = KUV_INVALID_FILE;
  uint64_t base_ = 0, limit_ = 0, position_ = 0;  // absolute file offsets
  OggDecoder* ogg_ = nullptr;
  StreamConverter converter_;
};

}  // namespace kuv::sound
