// Scaling of 32-bit images and 8-bit planes into the destination's top-left
// corner. Source rows are source width apart, destination rows destination
// width apart. The output is min(trunc(source size x scale), destination
// size) along each axis; positions step in 1/128 pixel, 1/256 for the 8-bit
// bilinear scaler. Each returns false, writing nothing, when there is no
// output (a size or scale of 0, a scale that is not finite, a negative one).
#pragma once

#include <cstdint>

namespace pixel {

// How the bilinear scaler rounds.
enum class BilinearRounding {
  // One weighting of the four neighbours, truncated once (>> 14).
  Exact,
  // Each weighting truncated on its own (the packed 16-bit path): a result
  // can lie one or two below the exact one.
  Staged,
};

// Neighbours past the last column or row are the pixel itself.
bool ScaleBilinear(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                   int32_t srcHeight, float scaleX, float scaleY, BilinearRounding rounding);
bool ScaleNearest(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, const uint32_t* src, int32_t srcWidth,
                  int32_t srcHeight, float scaleX, float scaleY);
// Neighbours outside the plane count as 0.
bool ScaleBilinear8(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, const uint8_t* src, int32_t srcWidth,
                    int32_t srcHeight, float scaleX, float scaleY);
bool ScaleNearest8(uint8_t* dst, int32_t dstWidth, int32_t dstHeight, const uint8_t* src, int32_t srcWidth,
                   int32_t srcHeight, float scaleX, float scaleY);

}  // namespace pixel
