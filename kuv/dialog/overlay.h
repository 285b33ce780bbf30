// The overlay: the game's own dialogs (the text entry, the name field, the
// name-and-line dialog, the file chooser) drawn over the game window's
// frame by the render device rather than in windows of their own.
//
// One GUI context over the game window runs on the UI thread, where the
// window's events arrive and the dialogs are made and destroyed: the pump
// hands it the window's events (it takes those its dialogs want from the
// game) and runs its frames. Each frame is copied into a snapshot, which the
// presenting thread draws over the game frame: the software device into the
// window surface through SDL's software renderer, the GPU device with GL
// after its compose. A dialog that is modal for the game thread keeps the
// last game frame on screen by presenting it again whenever the overlay
// changes (modal.h).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>

#include "kuv/dialog/dialog.h"

namespace kuv::dialog {

// UI thread. Puts a panel's draw function (widgets of one frame) into its
// slot; a modal panel takes every key, text and mouse event of the game
// window while it is there. False when there is no game window.
bool OverlaySet(int slot, std::function<void()> draw, bool modal);
void OverlayClear(int slot);
// The overlay's context while a panel is set, else null (tests drive it).
Dialog* OverlayContext();
// An event of any window: true when the overlay takes it from the game.
bool OverlayRoute(const SDL_Event& e);
// A frame when one is due (the pump's step).
void OverlayTick(uint32_t now);
// Drops every panel and the context (before the window goes).
void OverlayCloseAll();

// Inside a panel's draw, right after an active text field: the input
// method's composition (SDL text-editing events) drawn at the caret, and
// the candidate window placed at the field's rectangle (window pixels).
void OverlayComposition();
void OverlayPlaceCandidates(int x, int y, int w, int h);
// The rectangle last given to SDL_SetTextInputRect, and the composition
// text now (UTF-8).
SDL_Rect OverlayCandidateRect();
const char* OverlayCompositionText();

// Any thread: whether there is something to draw, a number that changes
// with every new overlay frame, and the painters of the two devices.
bool OverlayVisible();
uint32_t OverlayGeneration();
// Over a surface of the window's client size (the software device).
void OverlayPaintSurface(SDL_Surface* surface);
// Into the bound default framebuffer of drawableW x drawableH pixels for a
// window of windowW x windowH (the GPU device, its context current).
void OverlayPaintGl(int windowW, int windowH, int drawableW, int drawableH);

}  // namespace kuv::dialog
