// Reading the render target and the temporary target back into memory.
#include "kuv/render/gl/gl_api.h"

#include <algorithm>

#include "kuv/core/debug/debugger.h"
#include "kuv/render/gl/gl_device.h"

namespace kuv {

namespace {

GlDevice* Dev(void* device) { return static_cast<GlDevice*>(device); }

// Reads the rectangle (x, y, w, h) of a target into out at pitch pixels;
// false on a GL error.
bool ReadTarget(const GlTarget& t, int x, int y, int w, int h, uint32_t* out, int pitch) {
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glPixelStorei(GL_PACK_ROW_LENGTH, pitch);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  return glGetError() == GL_NO_ERROR;
}

// Puts back the framebuffer that drawing uses now.
void RebindDrawTarget(GlDevice* d) { glBindFramebuffer(GL_FRAMEBUFFER, GlCurrentTarget(d).fbo); }

}  // namespace

int GlReadBack(void* device, uint32_t* out, int width, int height) {
  GlDevice* d = Dev(device);
  if (!d || !out || width < d->virtualWidth || height < d->virtualHeight || !GlBind(d)) return 0;
  if (!d->render.fbo) {
    DebuggerWrite("GetBackBuffer : GetSurfaceLevel");
    return 0;
  }
  const int vw = d->virtualWidth, vh = d->virtualHeight;
  bool ok = ReadTarget(d->render, (d->render.width - vw) / 2, (d->render.height - vh) / 2, vw, vh, out, width);
  RebindDrawTarget(d);
  if (!ok) {
    DebuggerWrite("GetBackBuffer : GetRenderTargetData");
    return 0;
  }
  for (int y = 0; y < vh; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * width;
    for (int x = 0; x < vw; ++x) row[x] |= 0xFF000000u;
  }
  return 1;
}

int GlReadBackTemp(void* device, uint32_t* out, int width, int height) {
  GlDevice* d = Dev(device);
  if (!d || !out || width < d->virtualWidth || height < d->virtualHeight || !GlBind(d)) return 0;
  if (!d->temp.fbo) {
    DebuggerWrite("GetTempRenderBuffer : CreateOffscreenPlainSurface");
    return 0;
  }
  // The area centred in the target, clipped to it: a buffer larger than the
  // target keeps what lies outside.
  const int x0 = (d->temp.width - width) / 2, y0 = (d->temp.height - height) / 2;
  const int sx = std::max(0, x0), sy = std::max(0, y0);
  const int ex = std::min(d->temp.width, x0 + width), ey = std::min(d->temp.height, y0 + height);
  bool ok = true;
  if (ex > sx && ey > sy)
    ok = ReadTarget(d->temp, sx, sy, ex - sx, ey - sy, out + static_cast<size_t>(sy - y0) * width + (sx - x0), width);
  RebindDrawTarget(d);
  if (!ok) {
    DebuggerWrite("GetRenderBuffer : GetRenderTargetData");
    return 0;
  }
  return 1;
}

int GlRemakeSurface(void* device, SpriteSurface* surface, int width, int height) {
  GlDevice* d = Dev(device);
  auto* slot = surface ? static_cast<TextureSlot*>(surface->slot) : nullptr;
  if (!d || !slot) return 0;
  const int oldWidth = slot->reqWidth, oldHeight = slot->reqHeight;
  if (!GlMakeTexture(d, slot, width, height)) {
    slot->reqWidth = oldWidth;
    slot->reqHeight = oldHeight;
    return 0;
  }
  surface->width = width;
  surface->height = height;
  return 1;
}

}  // namespace kuv
