// JPEG through libjpeg-turbo, straight to and from B, G, R, A rows. Errors
// arrive by longjmp, handled as in png.cpp: the setjmp functions hold no
// objects with destructors, and the library state lives in the caller.
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <new>

#include "host/file.h"
#include "kuv/image/image.h"

namespace kuv {

namespace {

// mgr must stay the first member: OnError casts the library's pointer to it back to the whole
// ErrorJump.
struct ErrorJump {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this jumps back to the setjmp in ReadInto or
// WriteFrom.
void OnError(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorJump*>(c->err)->jump, 1); }
void OnMessage(j_common_ptr) {}

void InstallErrors(ErrorJump* err) {
  // Fills in all the default handlers, so the two overrides have to come after it.
  jpeg_std_error(&err->mgr);
  err->mgr.error_exit = OnError;
  err->mgr.output_message = OnMessage;
}

bool ReadInto(jpeg_decompress_struct* c, ErrorJump* err, const uint8_t* data, size_t size, ImageRecord* out) {
  // Armed before the first library call, because creating the decompressor can already raise an
  // error.
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(c);
  jpeg_mem_src(c, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(c, TRUE) != JPEG_HEADER_OK) return false;
  // Checked on the header's numbers, before jpeg_start_decompress sets up its working buffers.
  if (!ImageSizeOk(c->image_width, c->image_height)) return false;
  c->out_color_space = JCS_EXT_BGRA;  // alpha bytes come out as 255
  jpeg_start_decompress(c);
  if (c->output_components != 4) return false;
  const JDIMENSION w = c->output_width, h = c->output_height;
  if (!ImageRecordAlloc(out, static_cast<int>(w), static_cast<int>(h))) return false;
  while (c->output_scanline < h) {
    // Rows are packed without padding: at width 100, scanline 5 starts at pixel 500. The library
    // advances output_scanline itself.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out->pixels.data() + static_cast<size_t>(c->output_scanline) * w);
    if (jpeg_read_scanlines(c, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(c);
  return true;
}

bool WriteFrom(jpeg_compress_struct* c, ErrorJump* err, const PixelView& image, int quality, unsigned char** buf,
               unsigned long* len) {
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(c);
  // The library allocates and grows the buffer, but the caller must free it. buf and len point to
  // JpegEncode's variables, so they outlast a longjmp out of this function.
  jpeg_mem_dest(c, buf, len);
  c->image_width = static_cast<JDIMENSION>(image.width);
  c->image_height = static_cast<JDIMENSION>(image.height);
  c->input_components = 4;
  c->in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, quality, TRUE);
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height) {
    // pitch counts pixels, so it is applied before the cast to bytes. The const_cast only
    // satisfies the library's row type; compression reads the row.
    JSAMPROW row = const_cast<JSAMPROW>(
        reinterpret_cast<const JSAMPLE*>(image.pixels + static_cast<size_t>(c->next_scanline) * image.pitch));
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

}  // namespace

bool JpegDecode(const uint8_t* data, size_t size, ImageRecord* out) {
  ImageRecordFree(out);
  if (size < 2) return false;
  jpeg_decompress_struct c{};
  ErrorJump err{};
  InstallErrors(&err);
  c.err = &err.mgr;
  const bool ok = ReadInto(&c, &err, data, size, out);
  // Reached on success and after a jump alike. The struct starts zeroed, so destroying it is
  // harmless even if its creation failed.
  jpeg_destroy_decompress(&c);
  if (!ok) ImageRecordFree(out);
  return ok;
}

bool JpegEncode(const PixelView& image, int quality, std::string* out) {
  out->clear();
  if (image.width <= 0 || image.height <= 0 || image.pitch < image.width || !image.pixels) return false;
  // Out-of-range quality is clamped, not refused: 0 becomes 1 and 150 becomes 100.
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  jpeg_compress_struct c{};
  ErrorJump err{};
  InstallErrors(&err);
  c.err = &err.mgr;
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  bool ok = WriteFrom(&c, &err, image, quality, &buf, &len);
  jpeg_destroy_compress(&c);
  if (ok) {
    try {
      out->assign(reinterpret_cast<const char*>(buf), len);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  // Needed after a failure too; buf may then be null, which free accepts.
  std::free(buf);
  return ok;
}

bool ImageSaveJpeg(std::string_view sjisPath, const PixelView& image, int quality) {
  std::string bytes;
  // The file is encoded in memory first, so a failed encode never reaches the disk.
  return JpegEncode(image, quality, &bytes) && host::WriteWholeFileAtomic(sjisPath, bytes) == host::AtomicWrite::kOk;
}

int GdipSaveJpeg(const PixelView& image, std::string_view sjisPath) {
  return ImageSaveJpeg(sjisPath, image, kJpegDefaultQuality) ? 1 : 0;
}

}  // namespace kuv
