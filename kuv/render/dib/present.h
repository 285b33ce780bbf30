// The present of the software device: the framebuffer scaled into the
// window's surface.
//
// The frame is presented on the game thread, which draws it, through the
// window surface (SDL_GetWindowSurface / SDL_UpdateWindowSurface) rather
// than an SDL_Renderer: a renderer and its textures belong to the thread
// that made them and would have to live on the UI thread, while a window
// surface is plain memory that any one thread may fill. Only one thread
// touches it at a time: the window module stops filling it once the device
// presents, and window changes run while the game thread holds the render
// lock. The scaling is done here on the CPU. Works the same with the
// offscreen driver (whose surface is memory) and on X11.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace kuv {

struct Presenter {
  bool presented = false;  // the window module's clear fill is off
};

enum PresentResult { kPresentDone = 0, kPresentFailed = 1, kPresentSkipped = 2 };

// Stretches vw x vh pixels into dest {left, top, right, bottom} of the
// window (the whole client area when dest is null); the rest of the client
// area is black. Nearest sampling, or bilinear when halftone is set.
int PresentToWindow(Presenter& p, SDL_Window* window, const uint32_t* pixels, int vw, int vh, const int32_t* dest,
                    bool halftone);

// The stretch into a BGRA buffer of dw x dh pixels (pitch in pixels), the
// destination rect clipped to it. Also the test seam of the present.
void StretchInto(uint32_t* dst, int dw, int dh, int pitch, const int32_t dest[4], const uint32_t* src, int vw, int vh,
                 bool halftone);

}  // namespace kuv
