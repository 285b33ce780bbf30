// Screen transitions (the capture of the old picture drawn over the new
// scene by a per-frame callback of the kind) and sprite cross-fades (a node
// in front of two sprites that draws them mixed).
#pragma once
#include <array>
#include <cstdint>

#include "kuv/core/subsystems.h"
#include "kuv/core/system_core.h"

namespace kuv {

// The subsystem entries: the capture surface of the active device made at
// start-up and released at the end, the running word, the length.
void InstallTransitionSubsystems(Subsystems& s);

// The frame render's step after the nodes: the callback, or the end of a
// transition whose callback is done and the release of its wait task.
void TransitionFrameStep();

// Clears the record (running, started, parameter 0, kind -1, colour
// 0xFFFFFFFF, rect 0) and sets the capture's size again.
void TransitionEnd(TransitionState& t);

// The capture's size: the virtual screen, each side rounded up to a power
// of two on the GPU device with its power-of-two flag.
void TransitionCaptureSize(int* width, int* height);

// The capture surface of the active device, or null.
SpriteSurface* TransitionCapture(TransitionState& t);
// Reads the screen as it is now into the capture (the GPU device up to 10
// tries); false when nothing was read.
bool TransitionCaptureScreen(TransitionState& t);
// Draws the capture's rect {left, top, right, bottom} at (x, y) unscaled
// and unturned with the colour, in alpha mode.
void TransitionDrawCapture(TransitionState& t, const int32_t rect[4], int x, int y, uint32_t colour);

// The callback of a kind (null for the kinds that only capture).
TransitionFunc TransitionCallbackFor(int kind);

// The callbacks, by kind: 1, 2, 3, 5, 6, 10-99.
int TransitionCrossfade(TransitionState& t);
int TransitionBlurFade(TransitionState& t);
int TransitionBoxIn(TransitionState& t);
int TransitionWhiteOut(TransitionState& t);
int TransitionMosaic(TransitionState& t);
int TransitionMask(TransitionState& t);

// The capture's alpha from the mask's blue byte against the level, for
// width x height pixels of both: 255 below the level, (level + 31 - m) x 8
// below level + 31 (at most 255), else 0.
void MaskAlpha(uint32_t* capture, const uint32_t* mask, int width, int height, uint8_t level);

// sin(2 pi i / 512), with 0.000001 at i = 256 so that the mosaic's last
// block is 2.
const std::array<float, 512>& MosaicSineTable();
// The mosaic's block size at k = (int)(256 x t / time), 0..256.
int MosaicBlock(int k);

// The render list callback of a sprite cross-fade's node.
int TransitionSpriteDraw(void* device, void* object);

}  // namespace kuv
