// The window video's picture on the GPU device: uploaded into a texture of
// its own for the one draw and composed straight into the window.
#include <SDL.h>
#include "kuv/render/gl/gl_api.h"

#include "kuv/render/gl/gl_device.h"

namespace kuv {

// Returns 1 once the picture is drawn and 0 when a check fails; those checks come before the first
// drawing call. On success the window's framebuffer and full viewport stay bound and blending
// stays off, so later drawing into another target must set its own.
int GlPresentPicture(GlDevice* d, const uint32_t* pixels, int width, int height, bool swap) {
  if (!d || !d->window || !pixels || width <= 0 || height <= 0 || !d->composeProgram || !GlBind(d)) return 0;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(d->window, &ww, &wh);
  SDL_GL_GetDrawableSize(d->window, &dw, &dh);
  if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return 0;
  const int32_t whole[4] = {0, 0, ww, wh};
  // Both rectangles hold left, top, right, bottom in window units. Whatever aspectRect doesn't
  // cover stays black from the clear below.
  const int32_t* r = d->windowed ? whole : d->aspectRect;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, dw, dh);
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  const GLint filter = (d->modeWord & 1u) ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Zero means rows follow each other at exactly width pixels, so pixels must have no padding.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // This format and type pair reads each uint32_t as 0xAARRGGBB whatever the machine's byte order.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  // Window pixels (HiDPI: scaled to the drawable) into clip units, top row
  // first as the picture's.
  const float sx = static_cast<float>(dw) / static_cast<float>(ww),
              sy = static_cast<float>(dh) / static_cast<float>(wh);
  // With ww 800 and dw 1600, x 200 becomes 200 * 2 / 1600 * 2 - 1 = -0.5.
  auto cx = [&](int32_t x) { return static_cast<float>(x) * sx / static_cast<float>(dw) * 2.0f - 1.0f; };
  // Clip y points up, so window row 0 gives 1 and row wh gives -1.
  auto cy = [&](int32_t y) { return 1.0f - static_cast<float>(y) * sy / static_cast<float>(dh) * 2.0f; };
  const float v[4][4] = {
      {cx(r[0]), cy(r[1]), 0, 0}, {cx(r[2]), cy(r[1]), 1, 0}, {cx(r[2]), cy(r[3]), 1, 1}, {cx(r[0]), cy(r[3]), 0, 1}};
  glUseProgram(d->composeProgram);
  glBindVertexArray(d->composeVao);
  glBindBuffer(GL_ARRAY_BUFFER, d->composeVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  // GL keeps the storage until the draw already issued has finished with it.
  glDeleteTextures(1, &texture);
  if (swap) SDL_GL_SwapWindow(d->window);
  return 1;
}

// Returns 0 whether or not the picture was drawn.
int GlPresentPictureOp(void* device, const uint32_t* pixels, int width, int height) {
  GlPresentPicture(static_cast<GlDevice*>(device), pixels, width, height, true);
  return 0;
}

}  // namespace kuv
