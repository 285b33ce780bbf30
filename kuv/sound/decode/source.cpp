/*
 * Serves PCM from two kinds of source, a window of an open file or an Ogg decoder, and picks
 * between them by whether the decoder pointer is set. Read and Seek work in the source's own
 * format. StreamRead and StreamSeek are built on them and use the converter unless the format is
 * already the stream's, so a seek must also reset the converter's fraction.
 */
#include "kuv/sound/decode/source.h"

#include <algorithm>

#include "host/file.h"

namespace kuv::sound {

std::unique_ptr<SoundSource> SoundSource::FromFile(KuvFile file, uint32_t base, uint32_t limit,
                                                   const PcmFormat& format) {
  std::unique_ptr<SoundSource> s(new SoundSource);
  s->file_ = file;
  s->base_ = base;
  // A limit below the base becomes an empty window, which keeps limit_ - base_ from wrapping.
  s->limit_ = std::max(base, limit);
  s->format_ = format;
  if (!s->Seek(0)) {
    s->file_ = KUV_INVALID_FILE;  // the caller still owns the file
    return nullptr;
  }
  s->converter_.Reset(format);
  return s;
}

std::unique_ptr<SoundSource> SoundSource::FromOgg(OggDecoder* decoder) {
  std::unique_ptr<SoundSource> s(new SoundSource);
  s->ogg_ = decoder;
  s->format_ =
      PcmFormat{static_cast<uint32_t>(decoder->info->rate), static_cast<uint16_t>(decoder->info->channels), 16};
  s->converter_.Reset(s->format_);
  return s;
}

SoundSource::~SoundSource() {
  if (file_ != KUV_INVALID_FILE) host::CloseHandle(file_);
  OggClose(ogg_);
}

uint64_t SoundSource::Bytes() const { return ogg_ ? ogg_->totalBytes : limit_ - base_; }

uint32_t SoundSource::Read(uint8_t* dst, uint32_t n) {
  if (ogg_) return OggRead(ogg_, dst, n);
  uint32_t done = 0;
  while (done < n && position_ < limit_) {
    const uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>(n - done, limit_ - position_));
    uint32_t got = 0;
    if (!host::ReadFile(file_, dst + done, ask, &got) || got == 0) break;
    done += got;
    // Advances by what was delivered, not what was asked, so position_ stays in step with the file
    // pointer after a short read.
    position_ += got;
  }
  return done;
}

bool SoundSource::Seek(uint64_t byte) {
  if (ogg_) {
    const uint32_t align = format_.BlockAlign();
    return ov_pcm_seek(&ogg_->file, static_cast<ogg_int64_t>(byte / align)) == 0;
  }
  if (byte > limit_ - base_) return false;
  if (host::SetFilePointer(file_, static_cast<int64_t>(base_ + byte), host::kFileBegin) < 0) return false;
  position_ = base_ + byte;
  return true;
}

uint32_t SoundSource::StreamRead(uint8_t* dst, uint32_t n) {
  if (PassThrough()) return Read(dst, n);
  return converter_.Convert(dst, n / 4, [this](uint8_t* p, uint32_t k) { return Read(p, k); }) * 4;
}

bool SoundSource::StreamSeek(uint64_t streamByte) {
  if (PassThrough()) return Seek(streamByte);
  // The stream frame in source frames: frames x rate / 44,100, and the rest
  // as the converter's starting fraction.
  const uint64_t scaled = streamByte / 4 * format_.rate;
  // At 22,050 Hz, stream byte 12 is frame 3: scaled is 66,150, which gives source frame 1 and a
  // rest of 22,050, a starting fraction of one half.
  if (!Seek(scaled / kOutputRate * format_.BlockAlign())) return false;
  converter_.Reset(format_, static_cast<uint32_t>(((scaled % kOutputRate) << 32) / kOutputRate));
  return true;
}

}  // namespace kuv::sound
