// Two-finger gestures from SDL's multi-gesture events, recognised on the UI
// thread and handed to the game's gesture callback on the game thread.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "kuv/include/kuv.h"

namespace kuv {

// UI thread: a multi-gesture step, and every finger event (a finger that
// leaves ends the gesture that was running).
void GestureFeed(const SDL_MultiGestureEvent& e, int32_t screenX, int32_t screenY);
void GestureFingerUp(int fingersLeft);
// Game thread: calls the callback once for each ended gesture.
void GestureDeliver();
// What an ended gesture was: zoom when the fingers' distance changed most,
// rotate when their angle did, pan when they moved together, else a
// two-finger tap.
uint32_t GestureClassify(float distance, float angle, float moved);

}  // namespace kuv
