// Fx effects: a timed record per sprite (and one for the screen) whose
// strength fades in over its start time and out after a stop; every frame
// its parameters are worked out and handed to the device as a drawing
// object: a raster wave, or a radial blur.
#pragma once
#include <cstdint>

#include "kuv/include/kuv.h"

namespace kuv {

enum FxType : int32_t { kFxRaster = 0, kFxRadialBlur = 1 };
enum FxState : int32_t { kFxIdle = 0, kFxRunning = 1, kFxFading = 2 };
// Draw kinds: 0 none (or plain), 1 raster, 2 radial blur.
enum FxKind : int32_t { kFxKindPlain = 0, kFxKindRaster = 1, kFxKindRadialBlur = 2 };

constexpr uint32_t kFxScreenFlag = 0x10000000u;

// The parameters a caller passes: raster {period (int ms), amplitude x,
// amplitude y}, radial blur {level, offset x, offset y}.
struct FxRasterInput {
  int32_t period;
  float amplitudeX, amplitudeY;
};
struct FxRasterOutput {
  float phase, amplitudeX, amplitudeY;
};
struct FxRadialBlurParams {
  float level, offsetX, offsetY;
};
static_assert(sizeof(FxRasterInput) == 12 && sizeof(FxRasterOutput) == 12 && sizeof(FxRadialBlurParams) == 12);

// What a device draws a running effect from.
struct FxDrawObject {
  int32_t kind;
  const void* output;  // FxRasterOutput or FxRadialBlurParams
};

// Counted memory, zero at allocation.
struct FxRecord {
  int32_t fading;
  uint32_t start;
  uint32_t duration;
  int32_t state;
  int32_t fxType;
  void* input;
  void* output;
  FxDrawObject draw;  // this frame's drawing object
};

// Starts the record: both blocks (three 32-bit words each), the parameters
// copied, state 1 from now; 0 with ERROR_INVALID_HANDLE when memory runs out.
int FxStart(FxRecord* r, int32_t fxType, uint32_t duration, const void* parameters);
// This frame's drawing object, or null (idle, or transitions disabled).
const FxDrawObject* FxUpdate(FxRecord* r);
// Frees both blocks and sets the record idle.
void FxStop(FxRecord* r);
// The sprite's record freed (the sprite's release).
void FxReleaseRecord(void* record);
// The sprite draw's drawing object: FxUpdate of the sprite's record, or null.
const void* FxSpriteDrawObject(void* record);

// The shared raster phase, back to not started (tests and restarts).
void FxRasterPhaseReset();

// The software raster: the destination cleared to transparent, then the
// raster wave of the source over the overlap.
void FxRasterSoftware(uint32_t* dst, int dstWidth, int dstHeight, const uint32_t* src, int srcWidth, int srcHeight,
                      float phase, float amplitudeX, float amplitudeY);

// The screen node's render list callback, and the screen block.
int FxScreenDraw(void* device, void* object);
struct FxScreenBlock {
  KuvHandle list;  // the list the node was inserted into, 0 when none
  RenderNode* node;
  FxRecord record;
};
FxScreenBlock& FxScreen();

// Gives both devices their fx hooks.
void InstallFxHooks();

}  // namespace kuv
