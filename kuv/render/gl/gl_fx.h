// The GPU device's fx effects: the effect programs (a plain draw, the
// raster, the radial blur), the raster mesh for devices without the raster
// program, and the sprite and screen draws through effect target 0.
#pragma once
#include <cstdint>
#include <vector>

#include "kuv/render/fx/fx.h"
#include "kuv/render/gl/gl_device.h"

namespace kuv {

enum : uint32_t { kFxLoadedDraw = 1, kFxLoadedRaster = 2, kFxLoadedRadialBlur = 4 };

// One mesh or quad vertex: clip position, colour bytes, texture coordinate.
struct FxVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(FxVertex) == 24);

struct FxShaderSet {
  uint32_t loaded = 0;
  uint32_t drawProgram = 0, rasterProgram = 0, radialProgram = 0;
  uint32_t meshVao = 0, meshVbo = 0, meshIbo = 0;
  int triangles = 0, vertices = 0, perRow = 0, rows = 0;
  uint32_t vsBits = 0, psBits = 0;
  std::vector<FxVertex> mesh;  // the vertices as last uploaded
};

// The set, made at device creation and after a rebuild of the targets;
// the programs only with mode word bit 2.
void FxShaderCreate(GlDevice* d);
void FxShaderRelease(GlDevice* d);

// The mesh of a target side x side: cells of 16 pixels, (cx + 1) x (cy + 1)
// vertices and two triangles a cell as 16-bit indices.
void FxRasterMeshBuild(int width, int height, std::vector<FxVertex>* vertices, std::vector<uint16_t>* indices,
                       int* perRow, int* rows);
// The raster's displacement of every vertex (row by row) in clip units.
void FxRasterMeshPlace(std::vector<FxVertex>* vertices, int perRow, int rows, float phase, float amplitudeX,
                       float amplitudeY);
void FxRasterMeshUpdate(GlDevice* d, float phase, float amplitudeX, float amplitudeY);

// Draws the texture on the quad (4 vertices, a strip) with the effect of
// kind 0-2 into the bound target; the raster without its program goes
// through the mesh onto back, setting *meshDrew. 0 when the effect is not
// loaded.
int FxShaderDraw(GlDevice* d, uint32_t texture, int texWidth, int texHeight, int kind, const void* output,
                 const FxVertex quad[4], const GlTarget& back, bool* meshDrew);

// The screen node's draw, and the sprite draw's fx hook.
void GlFxScreenDraw(GlDevice* d, const FxDrawObject& draw);
bool GlFxSpriteDraw(GlDevice* d, const SpriteDrawParams& p, const void* quad, uint32_t texture, const Matrix4& wvp);

}  // namespace kuv
