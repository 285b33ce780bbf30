#pragma once

#include <cstdint>
#include <utility>

#include "program/compositor/compositor.h"
#include "tests/support/pixel_buffer.h"

// An owned image with a PixelImage view of it.
struct Image : PixelBuffer {
  using PixelBuffer::PixelBuffer;
  explicit Image(PixelBuffer b) : PixelBuffer(std::move(b)) {}
  comp::PixelImage view() { return {px.data(), w, h, pitch}; }
};

inline comp::BlendParams DefaultParams() {
  comp::BlendParams p;
  comp::BlendParamsInit(&p);
  return p;
}
