// The waveform warp and whole-store scaling between sprites.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/error.h"
#include "kuv/render/pixel/pixel.h"
#include "kuv/sprite/sprite_pixels.h"

namespace kuv {
namespace {

constexpr float kPi = 3.14159265358979f;

// The wave value at w for column i and row m.
float Wave(int type, float w, uint32_t phaseSeed, uint32_t i, uint32_t m) {
  // Types 0 and 1 repeat each time w grows by 1. Type 2 ignores w and depends on the seed, column
  // and row alone.
  switch (type) {
    case 0:
      return std::sin(2.0f * kPi * w);
    case 1:
      // A triangle wave: w = 0 gives -1, w = 0.25 gives 0, w = 0.5 gives 1, and w = 1 is back at
      // -1.
      return std::fabs(2.0f * (w - std::floor(w + 0.5f))) * 2.0f - 1.0f;
    case 2: {
      // Unsigned arithmetic wraps by definition, so the same seed and pixel give the same noise on
      // every call.
      uint32_t n = phaseSeed ^ (m * 19349663u) ^ (i * 73856093u);
      n ^= n << 13;
      const uint32_t v = (n * (n * n * 60493u + 19990303u) - 771171059u) & 0x7FFFFFFFu;
      // The mask keeps v below 2^31, so the quotient lies in 0..1 and the result in -1..1.
      return static_cast<float>(v) / 2147483648.0f * 2.0f - 1.0f;
    }
    default:
      // An unknown type has no displacement, so the warp becomes a plain copy.
      return 0.0f;
  }
}

// Scales each byte of the pixels as its own 8-bit plane.
bool ScaleBytePlanes(uint32_t* dst, int dw, int dh, const uint32_t* src, int sw, int sh, float fx, float fy) {
  const size_t sn = static_cast<size_t>(sw) * sh, dn = static_cast<size_t>(dw) * dh;
  WorkBuffer<uint8_t> in(sn), out(dn);
  if (!in || !out) return false;
  for (int sh8 = 0; sh8 < 32; sh8 += 8) {
    for (size_t k = 0; k < sn; ++k) in[k] = static_cast<uint8_t>(src[k] >> sh8);
    // The output plane starts from the destination's own bytes, so a byte the scaler does not
    // write keeps its old value.
    for (size_t k = 0; k < dn; ++k) out[k] = static_cast<uint8_t>(dst[k] >> sh8);
    PixelScaleBilinear8(out.get(), dw, dh, in.get(), sw, sh, fx, fy);
    // Only the current byte is replaced. With sh8 = 8, the mask clears 0x0000FF00 and leaves the
    // other three bytes alone.
    for (size_t k = 0; k < dn; ++k) dst[k] = (dst[k] & ~(255u << sh8)) | (uint32_t{out[k]} << sh8);
  }
  return true;
}

}  // namespace
}  // namespace kuv

using kuv::LockedStore;

// A warp of one sprite onto itself reads a copy taken before.
extern "C" int KuvSpriteWaveformWarp(KuvHandle destination, KuvHandle source, float phase, float amplitude,
                                     float wavelength, float speed, float angle, int type) {
  if (!kuv::SpriteOrError(destination) || !kuv::SpriteOrError(source)) return 0;
  LockedStore dst(destination);
  if (!dst.ok()) return 0;
  LockedStore src(source, &dst);
  // Both stores must have the same size, because one w and h index source and destination alike.
  if (!src.ok() || src.pitch != dst.pitch || src.rows != dst.rows) return 0;
  const int w = dst.pitch, h = dst.rows;
  const uint32_t* from = src.pixels;
  // The buffer has size 0 when the stores differ, so its success is tested only in the branch that
  // uses it.
  kuv::WorkBuffer<uint32_t> copy(src.pixels == dst.pixels ? static_cast<uint64_t>(w) * h : 0);
  if (src.pixels == dst.pixels) {
    if (!copy) return 0;
    std::memcpy(copy.get(), src.pixels, static_cast<size_t>(w) * h * 4);
    from = copy.get();
  }
  if (wavelength == 0.0f) wavelength = 1.0f;
  const float r = angle * kuv::kPi / 180.0f;
  const float cs = std::cos(r), sn = std::sin(r);
  // The seed is the phase in thousandths, held to the int range: a phase of 1.5 gives 1500.
  const uint32_t seed = static_cast<uint32_t>(kuv::SaturateInt(static_cast<double>(phase) * 1000.0));
  for (int m = 0; m < h; ++m) {
    uint32_t* drow = dst.Row(m);
    for (int i = 0; i < w; ++i) {
      const float fi = static_cast<float>(i), fm = static_cast<float>(m);
      const float wv = (fi * cs + fm * sn) / wavelength + phase * speed;
      const float a = kuv::Wave(type, wv, seed, static_cast<uint32_t>(i), static_cast<uint32_t>(m)) * amplitude;
      // The shift is at right angles to the direction the wave runs in. At angle 0 the wave varies
      // by column and moves pixels vertically. The clamp repeats the edge pixels where the shift
      // leaves the store.
      const int col = std::clamp(kuv::SaturateInt(fi - a * sn), 0, w - 1);
      const int row = std::clamp(kuv::SaturateInt(fm + a * cs), 0, h - 1);
      drow[i] = from[static_cast<size_t>(row) * w + col];
    }
  }
  return 1;
}

extern "C" int StretchImage(const StretchImageRecord* stretch) {
  if (!stretch) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (!kuv::SpriteOrError(stretch->destination) || !kuv::SpriteOrError(stretch->source)) return 0;
  LockedStore dst(stretch->destination);
  if (!dst.ok()) return 0;
  LockedStore src(stretch->source, &dst);
  if (!src.ok()) return 0;
  const int dw = dst.pitch, dh = dst.rows, sw = src.pitch, sh = src.rows;
  // Equal sizes are copied before the mode is looked at, so the mode matters only when something
  // is scaled.
  if (dw == sw && dh == sh) {
    kuv::PixelCopyWords(dst.pixels, src.pixels, dw, dh);
    return 1;
  }
  // Factors are destination over source: 320 columns stretched to 640 give fx = 2.
  const float fx = static_cast<float>(dw) / static_cast<float>(sw);
  const float fy = static_cast<float>(dh) / static_cast<float>(sh);
  switch (stretch->mode) {
    case 0:
      kuv::PixelScaleNearest(dst.pixels, dw, dh, src.pixels, sw, sh, fx, fy);
      break;
    case 1:
      kuv::ScaleBytePlanes(dst.pixels, dw, dh, src.pixels, sw, sh, fx, fy);
      break;
    case 2:
      kuv::PixelScaleBilinear(dst.pixels, dw, dh, src.pixels, sw, sh, fx, fy);
      break;
    default:
      break;
  }
  return 1;
}
