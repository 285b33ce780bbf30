/*
 * Turns grid steps into pixel positions for an image, taking its size from the sprite and the
 * screen from the startup settings, while AdvLayerGridPosOn does the arithmetic on plain numbers.
 */
#include "program/engine/system/startup_settings.h"
#include "program/graphics/layer/layer.h"
#include "program/kuvapi/kuv_api.h"

namespace {

void ScreenOf(int* w, int* h) {
  const StartupSettings& s = AdvStartupSettings();
  *w = s.screenWidth > 0 ? s.screenWidth : 1280;
  *h = s.screenHeight > 0 ? s.screenHeight : 720;
}

int32_t GridX(int W, bool eightSteps, int w, int step) {
  if (eightSteps) {
    if (step <= 0) return -w;
    if (step >= 10) return W;
    // Steps 1 to 9 centre the image on a grid line: on a 1280 screen, width 200 at step 5 gives 4
    // * 160 - 100 = 540.
    return (step - 1) * (W / 8) - (w >> 1);
  }
  if (step < 0) return -w;
  if (step > 20) return W;
  // Here steps 0 and 20 centre the image on the screen's edges, and only steps beyond them push it
  // fully outside.
  return step * (W / 20) - (w >> 1);
}

}  // namespace

void AdvLayerGridPosOn(int screenW, int screenH, bool eightSteps, int w, int h, int xStep, int yType, int32_t* x,
                       int32_t* y) {
  *x = GridX(screenW, eightSteps, w, xStep);
  switch (yType) {
    case 0:
      *y = 0;
      break;
    // The image is centred on the bottom edge, so its lower half is cut off.
    case 1:
      *y = screenH - (h >> 1);
      break;
    case 2:
      *y = screenH - h;
      break;
    default:
      *y = *x;
      break;
  }
}

void AdvLayerGridPos(KuvHandle sprite, int xStep, int yType, int32_t* x, int32_t* y) {
  SpriteInfo info{};
  Kuv().KuvSpriteGetInfo(sprite, &info);
  int W = 0, H = 0;
  ScreenOf(&W, &H);
  AdvLayerGridPosOn(W, H, AdvStartupSettings().positionAdjust == 0, info.imageWidth, info.imageHeight, xStep, yType, x,
                    y);
}

void AdvLayerGridPosF(KuvHandle sprite, int xStep, int yType, float* x, float* y) {
  int32_t ix = 0, iy = 0;
  AdvLayerGridPos(sprite, xStep, yType, &ix, &iy);
  *x = float(ix);
  *y = float(iy);
}
