/*
 * Scales a frame of 32-bit pixels into a rectangle of an SDL window's surface and shows it.
 * PresentToWindow holds the surface lock from fetching the surface until it returns, so the
 * stretch, the dialogs painted on top and the window update happen as one step. StretchInto clips
 * the rectangle, blackens what lies outside it and hands each remaining row to the active DibRows
 * set as a copy, a nearest or a bilinear row. A surface of another pixel layout is reached through
 * a temporary one that SDL converts.
 */
#include "kuv/render/dib/present.h"

#include "kuv/render/dib/dib_rows.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "kuv/core/window/sdl_display.h"
#include "kuv/dialog/overlay.h"

namespace kuv {

namespace {

// The ranges are half open, so an empty band writes nothing.
void FillBlack(uint32_t* dst, int pitch, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) std::fill(dst + static_cast<size_t>(y) * pitch + x0, dst + static_cast<size_t>(y) * pitch + x1, 0xFF000000u);
}

// A 32-bit surface whose bytes are B, G, R, x like the framebuffer's.
bool SameLayout(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  // The alpha mask is not compared, so surfaces with and without alpha both match; the stretch
  // writes 0xFF in that byte.
  return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u && f->Bmask == 0x000000FFu;
}

}  // namespace

void StretchInto(uint32_t* dst, int dw, int dh, int pitch, const int32_t dest[4], const uint32_t* src, int vw, int vh,
                 bool halftone) {
  const int w = dest[2] - dest[0], h = dest[3] - dest[1];
  const int x0 = std::max(0, dest[0]), y0 = std::max(0, dest[1]);
  const int x1 = std::min(dw, dest[2]), y1 = std::min(dh, dest[3]);
  // Besides a rectangle wholly outside the target, this stops a zero width or height before the
  // divisions below, and an empty source before vw - 1 or vh - 1 goes negative.
  if (w <= 0 || h <= 0 || vw <= 0 || vh <= 0 || x0 >= x1 || y0 >= y1) {
    FillBlack(dst, pitch, 0, 0, dw, dh);
    return;
  }
  FillBlack(dst, pitch, 0, 0, dw, y0);
  FillBlack(dst, pitch, 0, y1, dw, dh);
  FillBlack(dst, pitch, 0, y0, x0, y1);
  FillBlack(dst, pitch, x1, y0, dw, y1);
  const DibRows& rows = DibActiveRows();
  // At equal size every destination centre falls on a source pixel centre,
  // in either sampling: a row copy with alpha set.
  if (w == vw && h == vh) {
    // Subtracting dest skips the clipped part: with dest[1] = -10, target row 0 reads source row
    // 10. Source rows are vw pixels apart, without padding.
    for (int y = y0; y < y1; ++y)
      rows.opaqueCopy(dst + static_cast<size_t>(y) * pitch + x0,
                      src + static_cast<size_t>(y - dest[1]) * vw + (x0 - dest[0]), x1 - x0);
    return;
  }
  // Positions of destination pixel centres in the source, 16.16; the column
  // tables are kept between presents.
  const int64_t stepX = (static_cast<int64_t>(vw) << 16) / w, stepY = (static_cast<int64_t>(vh) << 16) / h;
  // One pair of tables per thread, so concurrent stretches don't share them.
  thread_local std::vector<int32_t> col;
  thread_local std::vector<uint32_t> frac;
  col.resize(static_cast<size_t>(x1 - x0));
  frac.resize(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    // Halftone shifts by half a step less half a source pixel. For vw = 2 and w = 4 the step is
    // 0x8000: x = 0 gives -0x4000, clamped to 0, and x = 1 gives 0x4000, column 0 with fraction
    // 64. Without the clamp the first column would be -1.
    int64_t sx = (x - dest[0]) * stepX + (halftone ? (stepX >> 1) - 0x8000 : 0);
    if (sx < 0) sx = 0;
    col[static_cast<size_t>(x - x0)] = std::min(static_cast<int32_t>(sx >> 16), vw - 1);
    frac[static_cast<size_t>(x - x0)] = static_cast<uint32_t>((sx >> 8) & 0xFF);
  }
  for (int y = y0; y < y1; ++y) {
    uint32_t* out = dst + static_cast<size_t>(y) * pitch + x0;
    int64_t sy = (y - dest[1]) * stepY + (halftone ? (stepY >> 1) - 0x8000 : 0);
    if (sy < 0) sy = 0;
    const int row = std::min(static_cast<int>(sy >> 16), vh - 1);
    const uint32_t* s0 = src + static_cast<size_t>(row) * vw;
    if (!halftone) {
      rows.nearest(out, s0, col.data(), x1 - x0);
      continue;
    }
    // The last row has no row below it and is mixed with itself.
    const uint32_t* s1 = src + static_cast<size_t>(std::min(row + 1, vh - 1)) * vw;
    const uint32_t fy = static_cast<uint32_t>((sy >> 8) & 0xFF);
    rows.bilinear(out, s0, s1, col.data(), frac.data(), fy, vw - 1, x1 - x0);
  }
}

int PresentToWindow(Presenter& p, SDL_Window* window, const uint32_t* pixels, int vw, int vh, const int32_t* dest,
                    bool halftone) {
  if (!window || !pixels) return kPresentSkipped;
  std::unique_lock<std::mutex> lock = display::LockWindowSurface();
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s) return kPresentFailed;
  int32_t whole[4] = {0, 0, s->w, s->h};
  const int32_t* rect = dest ? dest : whole;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return kPresentFailed;
  if (SameLayout(s)) {
    // SDL gives the pitch in bytes, StretchInto takes it in pixels.
    StretchInto(static_cast<uint32_t*>(s->pixels), s->w, s->h, s->pitch / 4, rect, pixels, vw, vh, halftone);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  } else {
    // Another layout: stretch into a BGRA surface and let SDL convert.
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    // The window surface is already unlocked here, because SDL_BlitSurface must not run on a
    // locked surface.
    SDL_Surface* tmp = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!tmp) return kPresentFailed;
    StretchInto(static_cast<uint32_t*>(tmp->pixels), tmp->w, tmp->h, tmp->pitch / 4, rect, pixels, vw, vh, halftone);
    int rc = SDL_BlitSurface(tmp, nullptr, s, nullptr);
    SDL_FreeSurface(tmp);
    if (rc != 0) return kPresentFailed;
  }
  dialog::OverlayPaintSurface(s);  // the game's dialogs over the frame
  if (SDL_UpdateWindowSurface(window) != 0) return kPresentFailed;
  // Set after the first successful update, so a failed frame leaves the notice to a later one and
  // each Presenter gives it once.
  if (!p.presented) {
    p.presented = true;
    display::SetDevicePresents(true);
  }
  return kPresentDone;
}

}  // namespace kuv
