// Conversion of a source of any supported format into the 44,100 Hz 16-bit
// stereo stream, with the mixer's linear interpolation; the last source
// frame is held to the end, so n frames at rate r last n / r seconds.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "kuv/sound/mixer/mixer.h"

namespace kuv::sound {

// Reads up to n bytes of the source into dst; 0 at its end.
using PullBytes = std::function<uint32_t(uint8_t* dst, uint32_t n)>;

class StreamConverter {
 public:
  // Starts over at a source frame boundary plus a fraction (2^-32 units).
  void Reset(const PcmFormat& format, uint32_t fraction = 0);
  // Writes up to `frames` stereo frames (little-endian bytes) to out;
  // fewer only at the source's end.
  uint32_t Convert(uint8_t* out, uint32_t frames, const PullBytes& pull);

 private:
  template <int Bits, int Channels>
  uint32_t Run(uint8_t* out, uint32_t frames, const PullBytes& pull);
  // Keeps frames from `keep` on and reads more behind them.
  void Refill(uint32_t keep, const PullBytes& pull);

  PcmFormat format_;
  uint64_t step_ = uint64_t{1} << 32;
  uint64_t pos_ = 0;  // in frames of buffer_, 32.32
  std::vector<uint8_t> buffer_;
  uint32_t frames_ = 0;  // whole frames held
  bool ended_ = false;
};

}  // namespace kuv::sound
