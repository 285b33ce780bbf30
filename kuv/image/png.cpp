// PNG through libpng. libpng reports errors by longjmp: the functions that
// call setjmp keep no objects with destructors, and the state that outlives
// a jump lives in their callers' frames.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "host/file.h"
#include "kuv/image/image.h"

namespace kuv {

namespace {

// A read cursor over the caller's bytes. ReadBytes checks before it advances, so pos never passes
// size and size - pos cannot wrap.
struct MemoryIn {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// libpng does not allow an error handler to return. The jump lands in the setjmp of ReadInto or
// WriteFrom, whichever is running.
void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, size_t n) {
  auto* in = static_cast<MemoryIn*>(png_get_io_ptr(png));
  // Compares with what is left rather than testing pos + n, which could overflow for a huge n.
  if (n > in->size - in->pos) png_error(png, "truncated");
  std::memcpy(out, in->data + in->pos, n);
  in->pos += n;
}

void WriteBytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  try {
    out->append(reinterpret_cast<const char*>(data), n);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}
void Flush(png_structp) {}

bool ReadInto(png_structp png, png_infop info, ImageRecord* out) {
  // Reached a second time, with a non-zero value, when OnError jumps. Pixels may be partly filled
  // by then; PngDecode frees them.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  // The transforms together bring every colour type to four 8-bit channels. Low-depth grey is
  // scaled, so a 1-bit sample of 1 becomes 255.
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Adds an opaque fourth byte only where there is no alpha channel yet; one made from tRNS above
  // is kept.
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Must precede png_read_update_info. It gives 7 for an interlaced file and 1 otherwise; each
  // pass goes over the same rows again and fills in more pixels.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // png_read_row trusts the buffer it is given, so a row that is not exactly w pixels of 4 bytes
  // would run over the next one.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) return false;
  if (!ImageRecordAlloc(out, static_cast<int>(w), static_cast<int>(h))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y)
      png_read_row(png, reinterpret_cast<png_bytep>(out->pixels.data() + static_cast<size_t>(y) * w), nullptr);
  return true;
}

bool WriteFrom(png_structp png, png_infop info, const PixelView& image, bool withAlpha) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The filler call depends on the colour type recorded by png_write_info, so the transforms come
  // after it.
  png_set_bgr(png);
  if (!withAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the fourth byte
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(image.pixels + static_cast<size_t>(y) * image.pitch));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// The record is emptied first and again on failure, so false leaves no old or half-read picture.
bool PngDecode(const uint8_t* data, size_t size, ImageRecord* out) {
  ImageRecordFree(out);
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // libpng keeps a pointer to this cursor, so it has to live until the read struct is destroyed.
  MemoryIn in{data, size, 0};
  bool ok = false;
  if (info) {
    // The pixel limit is checked again by the record; this one stops libpng
    // from allocating for absurd headers first.
    png_set_user_limits(png, 1u << 24, 1u << 24);
    // Each chunk's CRC is still checked; the stream's own checksum adds
    // nothing to that and costs a tenth of the decode.
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_set_read_fn(png, &in, ReadBytes);
    ok = ReadInto(png, info, out);
  }
  // Runs on success and failure alike; info is passed only if it was created.
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!ok) ImageRecordFree(out);
  return ok;
}

bool PngEncode(const PixelView& image, bool withAlpha, std::string* out) {
  out->clear();
  if (image.width <= 0 || image.height <= 0 || image.pitch < image.width || !image.pixels) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (info) {
    png_set_write_fn(png, out, WriteBytes, Flush);
    ok = WriteFrom(png, info, image, withAlpha);
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // WriteBytes may have appended part of a file before the error.
  if (!ok) out->clear();
  return ok;
}

// The file is touched only after the whole picture has been encoded in memory.
bool ImageSavePng(std::string_view sjisPath, const PixelView& image, bool withAlpha) {
  std::string bytes;
  return PngEncode(image, withAlpha, &bytes) && host::WriteWholeFileAtomic(sjisPath, bytes) == host::AtomicWrite::kOk;
}

}  // namespace kuv
