// Writes QIM base and delta images (layout in kuv/image/qim.h) from 32-bit
// B, G, R, A pixels, for tests, fixtures and the demo game.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qimwrite {

// Pixels of one picture, top row first, width x height words, no padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// The LZ stage: literal runs of up to 255 bytes and back-references up to
// 4095 bytes back; long references never reach back less than 4 bytes, so a
// decoder copying in 4-byte units reads the same.
std::string LzEncode(std::string_view data);

struct BaseOptions {
  int method = 3;          // 1 planes, 2 colour difference, 3 row prediction, other raw
  int bitsPerPixel = 0;    // method 3: 24 or 32; 0 picks 24 when every alpha is 255
  int32_t x = 0, y = 0;    // default sprite position
  int cellWidth = -1;      // -1: the image size
  int cellHeight = -1;
};

// Row-prediction body: one flag byte a row, then the rows; each row takes
// the predictor with the smallest residuals (the first row only raw or left).
std::string RowsEncode(const uint32_t* pixels, int width, int height, int pitch, int bitsPerPixel);

// A whole base file. Method 2 keeps only 2 x 2 blocks: an odd last row or
// column decodes as 0. False with a reason for sizes the header cannot hold.
bool WriteBase(const Picture& picture, const BaseOptions& options, std::string* file, std::string* error);

struct DeltaOptions {
  bool qim2 = false;       // magic "QIM2" instead of "QIM3"
  int bitsPerPixel = 0;    // 24 or 32; 0 picks 24 when no alpha changes
  bool autoRect = true;    // the bounding box of the changed pixels
  int x = 0, y = 0, width = 0, height = 0;  // the rectangle when not autoRect
};

// A delta file that turns base into target (same size) in the rectangle;
// baseName is the base image's name as the game's file layer sees it (at
// most 33 bytes).
bool WriteDelta(const Picture& base, const Picture& target, std::string_view baseName, const DeltaOptions& options,
                std::string* file, std::string* error);

}  // namespace qimwrite
