// Frames of the GUI as plain triangle lists: copied out of their context so
// that another thread may draw them, and drawn through SDL_RenderGeometry
// (the packaged GUI library has no object for SDL's renderer).
#pragma once
#include <SDL.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

namespace kuv::dialog {

struct DrawSnapshot {
  struct Command {
    float clip[4];  // x0, y0, x1, y1 in display pixels
    uint32_t indexOffset, indexCount;
    uint32_t vertexOffset, vertexCount;  // indices count from vertexOffset
  };
  std::vector<ImDrawVert> vertices;
  std::vector<ImDrawIdx> indices;
  std::vector<Command> commands;
  float width = 0, height = 0;  // the display the frame was laid out for
  bool Empty() const { return commands.empty(); }
};

// The triangles of one frame (callbacks are not kept).
void Flatten(const ImDrawData* data, DrawSnapshot* out);
// Draws a frame scaled by (sx, sy) from display to output pixels.
void RenderSnapshot(SDL_Renderer* renderer, SDL_Texture* fontTexture, const DrawSnapshot& s, float sx = 1.0f,
                    float sy = 1.0f);
// The font atlas as a texture of this renderer.
SDL_Texture* CreateFontTexture(SDL_Renderer* renderer, ImFontAtlas* atlas = nullptr);

}  // namespace kuv::dialog
