// PNG through libpng's simplified interface.
#include <png.h>

#include <cstring>

#include "tools/fontwrite/fontwriter.h"

namespace fontwrite {

namespace {

// Reads the file in the given format into bytes; the pixel count is width x
// height, each PNG_IMAGE_PIXEL_SIZE(format) bytes.
bool ReadPngAs(const std::string& path, png_uint_32 format, std::vector<uint8_t>* bytes, int* width, int* height,
               std::string* error) {
  png_image image;
  // libpng's simplified interface needs a cleared structure with the version set before the first
  // call. The begin call fills in the width and height used below.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  // Replacing the file's own format makes libpng convert while it decodes. It must happen before
  // PNG_IMAGE_SIZE, which takes its channel count from this field.
  image.format = format;
  bytes->assign(PNG_IMAGE_SIZE(image), 0);
  // Stride 0 means packed rows. With a null background, dropping alpha for an 8-bit format blends
  // onto what the buffer holds, so the zero fill above turns transparent pixels black in a gray
  // read.
  if (!png_image_finish_read(&image, nullptr, bytes->data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return true;
}

}  // namespace

bool ReadGrayPng(const std::string& path, std::vector<uint8_t>* pixels, int* width, int* height,
                 std::string* error) {
  return ReadPngAs(path, PNG_FORMAT_GRAY, pixels, width, height, error);
}

bool ReadPngBgra(const std::string& path, std::vector<uint32_t>* pixels, int* width, int* height,
                 std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadPngAs(path, PNG_FORMAT_BGRA, &bytes, width, height, error)) return false;
  // Four bytes make one pixel. On a little-endian host the bytes 10 20 30 FF (B, G, R, A) become
  // 0xFF302010, the layout WritePngBgra takes apart.
  pixels->assign(bytes.size() / 4, 0);
  std::memcpy(pixels->data(), bytes.data(), pixels->size() * 4);
  return true;
}

bool WritePngBgra(const std::string& path, const uint32_t* pixels, int width, int height, bool keepAlpha,
                  std::string* error) {
  if (width <= 0 || height <= 0) {
    *error = "empty image";
    return false;
  }
  std::vector<uint8_t> rows;
  const int channels = keepAlpha ? 4 : 3;
  rows.reserve(static_cast<size_t>(width) * height * channels);
  for (int i = 0; i < width * height; ++i) {
    const uint32_t p = pixels[i];
    // Shifts pick the channels by value, so 0xFF302010 gives 30 20 10 on a host of any byte order.
    // Without keepAlpha the colour is written unblended.
    rows.push_back(static_cast<uint8_t>(p >> 16));  // R
    rows.push_back(static_cast<uint8_t>(p >> 8));   // G
    rows.push_back(static_cast<uint8_t>(p));        // B
    if (keepAlpha) rows.push_back(static_cast<uint8_t>(p >> 24));
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rows.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace fontwrite
