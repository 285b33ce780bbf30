/*
 * Turns one GUI frame into a self-contained copy and draws such a copy with an SDL renderer.
 * Flatten joins the frame's draw lists into one vertex and one index array and notes for each kept
 * command where its part begins, so the triangles can be read without the GUI context.
 * RenderSnapshot walks the commands in their stored order, which is the painting order, and needs
 * a font texture made for the same renderer.
 */
#include "kuv/dialog/render.h"

#include <algorithm>
#include <cmath>

namespace kuv::dialog {

void Flatten(const ImDrawData* data, DrawSnapshot* out) {
  // Cleared first, so a missing frame or a display without area leaves a snapshot for which
  // Empty() is true.
  out->vertices.clear();
  out->indices.clear();
  out->commands.clear();
  out->width = out->height = 0;
  if (!data || data->DisplaySize.x <= 0 || data->DisplaySize.y <= 0) return;
  out->width = data->DisplaySize.x;
  out->height = data->DisplaySize.y;
  const ImVec2 origin = data->DisplayPos;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    // Taken before the inserts: if earlier lists brought 100 vertices and 150 indices, a command
    // with vertex offset 0 and index offset 6 gets 100 and 156.
    const uint32_t vertexBase = uint32_t(out->vertices.size()), indexBase = uint32_t(out->indices.size());
    out->vertices.insert(out->vertices.end(), list->VtxBuffer.begin(), list->VtxBuffer.end());
    out->indices.insert(out->indices.end(), list->IdxBuffer.begin(), list->IdxBuffer.end());
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      DrawSnapshot::Command c{};
      c.clip[0] = cmd.ClipRect.x - origin.x;
      c.clip[1] = cmd.ClipRect.y - origin.y;
      c.clip[2] = cmd.ClipRect.z - origin.x;
      c.clip[3] = cmd.ClipRect.w - origin.y;
      if (c.clip[2] <= c.clip[0] || c.clip[3] <= c.clip[1]) continue;
      c.indexOffset = indexBase + cmd.IdxOffset;
      c.indexCount = cmd.ElemCount;
      c.vertexOffset = vertexBase + cmd.VtxOffset;
      // An upper bound: the vertices from the offset to the list's end, whether or not the command
      // uses them.
      c.vertexCount = uint32_t(list->VtxBuffer.Size) - cmd.VtxOffset;
      out->commands.push_back(c);
    }
  }
}

// The pixels stay the atlas's; the texture is the caller's to destroy.
SDL_Texture* CreateFontTexture(SDL_Renderer* renderer, ImFontAtlas* atlas) {
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  (atlas ? atlas : ImGui::GetIO().Fonts)->GetTexDataAsRGBA32(&pixels, &w, &h);
  if (!pixels) return nullptr;
  // R, G, B, A bytes in memory.
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, pixels, w * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

void RenderSnapshot(SDL_Renderer* renderer, SDL_Texture* fontTexture, const DrawSnapshot& s, float sx, float sy) {
  if (s.Empty()) return;
  SDL_RenderSetViewport(renderer, nullptr);
  const bool scaled = sx != 1.0f || sy != 1.0f;
  std::vector<float> positions;
  for (const DrawSnapshot::Command& c : s.commands) {
    const int x0 = int(std::floor(c.clip[0] * sx)), y0 = int(std::floor(c.clip[1] * sy));
    const int x1 = int(std::ceil(c.clip[2] * sx)), y1 = int(std::ceil(c.clip[3] * sy));
    SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer, &clip);
    const ImDrawVert* v = s.vertices.data() + c.vertexOffset;
    const float* xy = &v->pos.x;
    int stride = int(sizeof(ImDrawVert));
    // The geometry call is given output positions, so a scaled frame needs its own copy of them;
    // at 1:1 the snapshot's are read in place.
    if (scaled) {
      positions.resize(size_t(c.vertexCount) * 2);
      for (uint32_t i = 0; i < c.vertexCount; ++i) {
        positions[2 * i] = v[i].pos.x * sx;
        positions[2 * i + 1] = v[i].pos.y * sy;
      }
      xy = positions.data();
      stride = int(2 * sizeof(float));
    }
    // Colours are packed R, G, B, A in memory, as SDL_Color is.
    SDL_RenderGeometryRaw(renderer, fontTexture, xy, stride, reinterpret_cast<const SDL_Color*>(&v->col),
                          sizeof(ImDrawVert), &v->uv.x, sizeof(ImDrawVert), int(c.vertexCount),
                          s.indices.data() + c.indexOffset, int(c.indexCount), sizeof(ImDrawIdx));
  }
  // Otherwise the last command's clip would cut later drawing with this renderer.
  SDL_RenderSetClipRect(renderer, nullptr);
}

}  // namespace kuv::dialog
