// Two-finger gestures from SDL's multi-gesture events, recognised on the UI
// thread and handed to the game's gesture callback on the game thread.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "kuv/include/kuv.h"

namespace kuv {

// UI thread: a multi-gesture step, and the fingers of slots 0 and 1 at
// their screen points (a finger that leaves ends the gesture that was
// running). A finger held still while a second one taps is a press and
// tap.
void GestureFeed(const SDL_MultiGestureEvent& e, int32_t screenX, int32_t screenY);
void GestureFingerDown(int slot, int32_t x, int32_t y, uint32_t now);
void GestureFingerMove(int slot, int32_t x, int32_t y);
void GestureFingerUp(int slot, int fingersLeft, int32_t x, int32_t y, uint32_t now);
// Game thread: calls the callback once for each ended gesture.
void GestureDeliver();
// What an ended gesture was: zoom when the fingers' distance changed most,
// rotate when their angle did, pan when they moved together, else a
// two-finger tap.
uint32_t GestureClassify(float distance, float angle, float moved);

}  // namespace kuv
