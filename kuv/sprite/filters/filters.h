// The computing steps of the sprite filters over packed images (rows
// width apart), apart from the sprites they come from.
#pragma once
#include <cstdint>

namespace kuv {

// Box blur in place: each pass blurs the rows with radius rx into a
// transposed copy and that copy's rows with radius ry back, each channel the
// rounded-down mean of the 2r + 1 pixels around (positions outside clamped
// to the edge pixel), by running sums and a division table. False, with the
// image partly blurred, for a negative radius or when memory is short.
bool BoxBlurImage(uint32_t* pixels, int32_t width, int32_t height, int32_t rx, int32_t ry, int32_t passes);

// Directional blur of src into dst: length x samples x 2 samples per pixel
// along (cos angle, sin angle) in 16.16 steps of 1 / samples, centred on
// the pixel, colours weighted by alpha. Fewer than one sample copies src.
void MotionBlurImage(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t length, double angle,
                     int32_t samples);

// The 256-entry colour table of the toned grey option: entry g is
// 0x00RRGGBB, linear per channel between the ramp's fixed points.
const uint32_t* ToneTable();

}  // namespace kuv
