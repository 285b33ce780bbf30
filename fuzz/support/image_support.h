// The claimed size of an image, read from its header the way the sprite
// layer reads it, so that the image targets can skip pictures too large to
// say anything about bounds at a useful rate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "kuv/image/image.h"

namespace fuzz {

// Pictures above this many bytes are skipped: a tiny file may rightly claim
// a large, mostly empty picture, and decoding it only slows the run.
constexpr uint64_t kImageCapBytes = uint64_t{1} << 20;

// True when the header states a size within the cap. A delta's size is that
// of its base, which is checked where the base is read.
inline bool ClaimedSizeFits(const uint8_t* data, size_t size, bool* delta = nullptr) {
  kuv::ImageGeometry g;
  std::string base;
  const kuv::HeaderResult r =
      kuv::ImageReadGeometry(data, size < kuv::kImageHeaderProbeBytes ? size : kuv::kImageHeaderProbeBytes, &g, &base);
  if (delta) *delta = r == kuv::HeaderResult::kDelta;
  if (r == kuv::HeaderResult::kDelta) return true;
  return r == kuv::HeaderResult::kOk && g.width >= 0 && g.height >= 0 &&
         uint64_t(g.width) * uint64_t(g.height) * 4 <= kImageCapBytes;
}

}  // namespace fuzz
