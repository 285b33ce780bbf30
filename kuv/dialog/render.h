// Draws a frame of the GUI through SDL_RenderGeometry (the packaged GUI
// library has no object for SDL's renderer).
#pragma once
#include <SDL.h>

struct ImDrawData;

namespace kuv::dialog {

void RenderDrawData(SDL_Renderer* renderer, SDL_Texture* fontTexture, const ImDrawData* data);
// The font atlas as a texture of this renderer.
SDL_Texture* CreateFontTexture(SDL_Renderer* renderer);

}  // namespace kuv::dialog
