// The fx effects on the GPU device. The programs are this device's own GLSL
// for the named effects; the raster computes the software raster's integer
// displacement in virtual-screen pixels, so both devices move the same
// pixels.
#include "kuv/render/gl/gl_fx.h"

#include "kuv/render/gl/gl_api.h"

#include <algorithm>
#include <new>

#include "kuv/core/debug/debugger.h"
#include "kuv/render/transition/transition.h"
#include "pixel/pixel_math.h"
#include "pixel/tables.h"
#include "pixel/wave.h"

namespace kuv {

namespace {

// "DRAW_PRIMITIVE_UP2D": the texture times the vertex colour.
const char* kDrawFs = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
uniform sampler2D g_Texture;
out vec4 oColour;
void main() { oColour = texture(g_Texture, vUv) * vColour; }
)";

// "RASTER": destination pixel (j, i) of the virtual screen takes the source
// pixel (j + (gx S[(p + i) & 511] >> 16), i + (gy S[(p + j) & 511] >> 16))
// inside the virtual screen, else nothing. The 64-bit product of the
// software raster is taken apart as gx (S >> 16) + (gx (S & 0xFFFF) >> 16).
const char* kRasterFs = R"(#version 330 core
uniform sampler2D g_Texture;
uniform int uPhase;
uniform int uGx;
uniform int uGy;
uniform ivec2 uSrcOrigin;
uniform ivec2 uDstOrigin;
uniform ivec2 uSize;
uniform int uSine[512];
uniform vec4 uColour;
out vec4 oColour;
int Wave(int i, int g) {
  int s = uSine[(uPhase + i) & 511];
  return g * (s >> 16) + ((g * (s & 0xFFFF)) >> 16);
}
void main() {
  ivec2 f = ivec2(gl_FragCoord.xy) - uDstOrigin;
  if (f.x < 0 || f.y < 0 || f.x >= uSize.x || f.y >= uSize.y) discard;
  ivec2 s = f + ivec2(Wave(f.y, uGx), Wave(f.x, uGy));
  if (s.x < 0 || s.y < 0 || s.x >= uSize.x || s.y >= uSize.y) discard;
  vec4 c = texelFetch(g_Texture, s + uSrcOrigin, 0) * uColour;
  if (c.a < 0.5 / 255.0) discard;
  oColour = c;
}
)";

// "RADIAL_BLUR": 16 samples from the pixel toward the centre (texture
// coordinates) over level x the distance, averaged with their alpha.
const char* kRadialFs = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
uniform sampler2D g_Texture;
uniform float g_TextureWidth;
uniform float g_TextureHeight;
uniform float offset_x;
uniform float offset_y;
uniform float level;
out vec4 oColour;
void main() {
  vec4 t;
  if (level == 0.0) {
    t = texture(g_Texture, vUv);
  } else {
    vec2 step = (vec2(offset_x, offset_y) - vUv) * level / 16.0;
    vec4 sum = vec4(0.0);
    for (int k = 0; k < 16; ++k) {
      vec4 s = texture(g_Texture, vUv + step * float(k));
      sum += vec4(s.rgb * s.a, s.a);
    }
    t = sum.a > 0.0 ? vec4(sum.rgb / sum.a, sum.a / 16.0) : vec4(0.0);
  }
  vec4 c = t * vColour;
  if (c.a < 0.5 / 255.0) discard;
  oColour = c;
}
)";

// Passed as uWvp for quads and meshes whose positions are already in clip units; a sprite's own
// quad needs its real matrix instead.
constexpr Matrix4 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Every mark of both shader versions is met by GLSL 3.30.
constexpr uint32_t kVsBits = 0x1 | 0x10 | 0x80;
constexpr uint32_t kPsBits = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x80 | 0x100 | 0x200;

void Bind(const GlTarget& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(0, 0, t.width, t.height);
}

// Leaves t bound with its viewport set. Callers rely on that and draw into t straight afterwards
// without another Bind.
void Clear(const GlTarget& t) {
  Bind(t);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The source replaces the destination, alpha included, so a picture copied into a cleared effect
// target keeps its own transparency for the later blend onto the screen.
void CopyBlend() {
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ZERO);
}

// The program must already be current, because glUniform calls write to the program in use. With
// no transpose, each row of m arrives as a GLSL column.
void SetWvp(uint32_t program, const Matrix4& wvp) {
  glUniformMatrix4fv(glGetUniformLocation(program, "uWvp"), 1, GL_FALSE, &wvp.m[0][0]);
}

// Sets no attribute pointers, so d->vao must already describe the 24-byte vertex layout read from
// d->vbo. Each call replaces the whole buffer with four vertices, ordered top left, top right,
// bottom left, bottom right as the strip needs.
void DrawStrip(GlDevice* d, const void* quad) {
  glBindVertexArray(d->vao);
  glBindBuffer(GL_ARRAY_BUFFER, d->vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(FxVertex) * 4, quad, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Changes the texture bound at the time of the call, and the setting stays with that texture after
// the draw. Bind the intended texture first.
void Nearest() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// The virtual screen centred in a target, in clip units with the texture
// coordinates of the same area of a texture of the target's size.
void ScreenQuad(const GlDevice* d, const GlTarget& t, FxVertex q[4]) {
  // For an 800 x 600 screen in a 1024 x 1024 target, W is 0.78125 and uL is 112 / 1024 = 0.109375,
  // so the quad covers columns 112 to 912 and samples the same columns. That one-to-one match
  // keeps a copy between two targets of equal size from shifting or scaling. The white vertex
  // colour leaves the texels unchanged.
  const float tw = static_cast<float>(t.width), th = static_cast<float>(t.height);
  const float vw = static_cast<float>(d->virtualWidth), vh = static_cast<float>(d->virtualHeight);
  const float W = vw / tw, H = vh / th;
  const float uL = static_cast<float>((t.width - d->virtualWidth) >> 1) / tw, uR = uL + vw / tw;
  const float vT = static_cast<float>((t.height - d->virtualHeight) >> 1) / th, vB = vT + vh / th;
  q[0] = {-W, H, 0, 0xFFFFFFFFu, uL, vT};
  q[1] = {W, H, 0, 0xFFFFFFFFu, uR, vT};
  q[2] = {-W, -H, 0, 0xFFFFFFFFu, uL, vB};
  q[3] = {W, -H, 0, 0xFFFFFFFFu, uR, vB};
}

// Fills the uniforms of the raster program, which the caller must have made current. src and dst
// supply only their sizes here; binding the texture and the framebuffer is left to the caller.
void RasterUniforms(GlDevice* d, const FxShaderSet* fx, const FxRasterOutput& out, const GlTarget& src,
                    const GlTarget& dst, uint32_t colour) {
  const uint32_t p = fx->rasterProgram;
  pixel::WaveSteps s;
  // When the steps can't be computed, s goes back to its initial values rather than keeping a
  // partial result.
  if (!pixel::WaveStepsOf(d->virtualWidth, d->virtualHeight, out.phase, out.amplitudeX, out.amplitudeY, &s)) s = {};
  // Past 2^15 the shader's split product would overflow.
  s.rowAmplitude = std::clamp(s.rowAmplitude, -32767, 32767);
  // At the limit, the low half of the product is at most 32767 x 65535 = 2147385345, which still
  // fits a signed 32-bit int.
  s.columnAmplitude = std::clamp(s.columnAmplitude, -32767, 32767);
  glUniform1i(glGetUniformLocation(p, "uPhase"), s.phase);
  glUniform1i(glGetUniformLocation(p, "uGx"), s.rowAmplitude);
  glUniform1i(glGetUniformLocation(p, "uGy"), s.columnAmplitude);
  // Source and destination get separate origins because their sizes may differ. An 800 x 600
  // screen sits at (112, 212) in a 1024 x 1024 target, but at (0, 0) in a texture of exactly its
  // own size.
  glUniform2i(glGetUniformLocation(p, "uSrcOrigin"), (src.width - d->virtualWidth) >> 1,
              (src.height - d->virtualHeight) >> 1);
  glUniform2i(glGetUniformLocation(p, "uDstOrigin"), (dst.width - d->virtualWidth) >> 1,
              (dst.height - d->virtualHeight) >> 1);
  glUniform2i(glGetUniformLocation(p, "uSize"), d->virtualWidth, d->virtualHeight);
  glUniform1iv(glGetUniformLocation(p, "uSine"), 512, pixel::SineTableFixed().data());
  // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF4000 becomes
  // red 1.0, green 0.251, blue 0 and alpha 0.502.
  glUniform4f(glGetUniformLocation(p, "uColour"), static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
              static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
              static_cast<float>(colour >> 24) / 255.0f);
}

// The mesh with effect target 0's texture, drawn into the bound target.
void DrawMesh(GlDevice* d, const FxShaderSet* fx) {
  // The caller binds the destination and sets the blending first. The destination must not be
  // effect target 0, since that texture is sampled here. The mesh vertices are white, so any tint
  // must already be in the texture.
  glUseProgram(d->spriteProgram);
  SetWvp(d->spriteProgram, kIdentity);
  glUniform1i(d->spriteMode11, 0);
  glBindTexture(GL_TEXTURE_2D, d->effect[0].texture);
  glBindVertexArray(fx->meshVao);
  glDrawElements(GL_TRIANGLES, fx->triangles * 3, GL_UNSIGNED_SHORT, nullptr);
}

// Builds the grid for the current size of d->render and uploads it, so the render target must have
// its final size beforehand. On failure some GL names may already exist; FxShaderCreate deletes
// them and clears the mesh.
bool MakeMesh(GlDevice* d, FxShaderSet* fx) {
  std::vector<uint16_t> indices;
  FxRasterMeshBuild(d->render.width, d->render.height, &fx->mesh, &indices, &fx->perRow, &fx->rows);
  if (fx->mesh.empty()) {
    DebuggerWrite("fx effect : CreateIndexBuffer Error \n");
    return false;
  }
  fx->vertices = static_cast<int>(fx->mesh.size());
  fx->triangles = static_cast<int>(indices.size() / 3);
  glGenVertexArrays(1, &fx->meshVao);
  glGenBuffers(1, &fx->meshVbo);
  glGenBuffers(1, &fx->meshIbo);
  glBindVertexArray(fx->meshVao);
  glBindBuffer(GL_ARRAY_BUFFER, fx->meshVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fx->mesh.size() * sizeof(FxVertex)), fx->mesh.data(),
               GL_DYNAMIC_DRAW);
  if (glGetError() != GL_NO_ERROR) {
    DebuggerWrite("fx effect : CreateVertexBuffer Error \n");
    return false;
  }
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  // The offsets follow FxVertex: 12 bytes of position, 4 of colour at offset 12, 8 of texture
  // coordinate at offset 16, 24 in all. A change to that struct must be made here too. Colour
  // bytes are normalised, so 255 reads as 1.0.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<void*>(12));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
  // The index buffer is bound while the VAO is, so the VAO remembers it and DrawMesh needs to bind
  // only the VAO. Unbinding the index buffer before the VAO would lose that link.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fx->meshIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  if (glGetError() != GL_NO_ERROR) {
    DebuggerWrite("fx effect : CreateIndexBuffer Error \n");
    return false;
  }
  return true;
}

// Links a fragment source with the sprite vertex source, which is why SetWvp works on each of
// these programs. The sampler is tied to unit 0 once, here; the draws then only need their texture
// on that unit. Returns 0 when linking fails.
uint32_t Program(const char* fs) {
  const uint32_t p = GlLinkProgram(GlSpriteVertexSource(), fs);
  if (p) {
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "g_Texture"), 0);
    glUseProgram(0);
  }
  return p;
}

}  // namespace

// On a size that is not positive or needs too many vertices, both vectors come back empty, though
// perRow and rows are still written. Callers detect failure by the empty vertex list.
void FxRasterMeshBuild(int width, int height, std::vector<FxVertex>* vertices, std::vector<uint16_t>* indices,
                       int* perRow, int* rows) {
  vertices->clear();
  indices->clear();
  // A side of 1024 gives cx = 65, so 66 x 66 = 4356 vertices and 8450 triangles. The grid spans
  // the whole target, which makes a cell slightly under 16 pixels: 1024 / 65 is about 15.75. The
  // largest square side that passes the limit below is 4079, with 256 x 256 vertices.
  const int cx = (width >> 4) + 1, cy = (height >> 4) + 1;
  *perRow = cx + 1;
  *rows = cy + 1;
  // 16-bit indices reach 65536 vertices.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(cx + 1) * (cy + 1) > 65536) return;
  // Vertices are stored row by row from the top, y running from 1 down to -1 while v grows.
  // FxRasterMeshPlace and the indices below both depend on this order.
  for (int i = 0; i <= cy; ++i)
    for (int j = 0; j <= cx; ++j)
      vertices->push_back({2.0f * static_cast<float>(j) / static_cast<float>(cx) - 1.0f,
                           1.0f - 2.0f * static_cast<float>(i) / static_cast<float>(cy), 0.0f, 0xFFFFFFFFu,
                           (static_cast<float>(j) + 0.005f) / static_cast<float>(cx),
                           (static_cast<float>(i) + 0.005f) / static_cast<float>(cy)});
  for (int i = 0; i < cy; ++i)
    for (int j = 0; j < cx; ++j) {
      const auto at = [&](int r, int c) { return static_cast<uint16_t>(r * (cx + 1) + c); };
      // Both triangles of a cell wind the same way. With cx = 65 the first cell has tl 0, tr 1, bl
      // 66 and br 67, giving the indices 1, 67, 66 and 1, 66, 0.
      const uint16_t tl = at(i, j), tr = at(i, j + 1), bl = at(i + 1, j), br = at(i + 1, j + 1);
      indices->insert(indices->end(), {tr, br, bl, tr, bl, tl});
    }
}

// Recomputes x and y from the regular grid on each call, so displacements don't accumulate from
// frame to frame. Depth, colour and texture coordinates stay as built, and moving the positions
// under fixed coordinates is what distorts the picture. A grid under 2 x 2, or a vector too short
// for it, is left untouched.
void FxRasterMeshPlace(std::vector<FxVertex>* vertices, int perRow, int rows, float phase, float amplitudeX,
                       float amplitudeY) {
  if (perRow < 2 || rows < 2 || vertices->size() < static_cast<size_t>(perRow) * rows) return;
  const auto& s = MosaicSineTable();
  // The integer steps spread about one turn of the table over the grid: 66 rows give 511 / 66 = 7,
  // so the last row is 462 entries past phase.
  const int rowStep = 511 / rows, columnStep = 511 / perRow;
  int32_t p = 0;
  if (!pixel::TruncToInt32(phase * 511.0f, &p)) p = 0;
  // Unsigned arithmetic lets the sums wrap without undefined behaviour, and the mask with 511 then
  // works for negative phases too: a phase of -0.5 truncates to -255, which masks to entry 257.
  const uint32_t up = static_cast<uint32_t>(p);
  uint32_t k = 0;
  for (int r = 0; r < rows; ++r) {
    const uint32_t rowPhase = up + static_cast<uint32_t>(r + 1) * static_cast<uint32_t>(rowStep);
    // One shift for the whole row. A table value of 1 with amplitude 1 moves it by 0.1 clip units,
    // which is 5% of the target's width, or about 51 pixels of 1024.
    const float dx = s[rowPhase & 511u] * amplitudeX * 0.1f;
    for (int c = 0; c < perRow; ++c, ++k) {
      // k counts on across rows instead of restarting, so the vertical wave continues from the end
      // of one row into the next. With 66 columns and a step of 7, each row starts 462 entries
      // after the one above it.
      const uint32_t columnPhase = up + (k + 1) * static_cast<uint32_t>(columnStep);
      FxVertex& v = (*vertices)[k];
      v.x = 2.0f * static_cast<float>(c) / static_cast<float>(perRow - 1) - 1.0f + dx;
      v.y = 1.0f - 2.0f * static_cast<float>(r) / static_cast<float>(rows - 1) +
            s[columnPhase & 511u] * amplitudeY * 0.1f;
    }
  }
}

// Call this before DrawMesh, which draws whatever the vertex buffer last received. Without a set
// or a vertex buffer it does nothing.
void FxRasterMeshUpdate(GlDevice* d, float phase, float amplitudeX, float amplitudeY) {
  FxShaderSet* fx = d->fx;
  if (!fx || !fx->meshVbo) return;
  FxRasterMeshPlace(&fx->mesh, fx->perRow, fx->rows, phase, amplitudeX, amplitudeY);
  glBindBuffer(GL_ARRAY_BUFFER, fx->meshVbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(fx->mesh.size() * sizeof(FxVertex)), fx->mesh.data());
}

// Releases the previous set first, so it can be called again after the targets change size and the
// mesh then matches the new one. It makes and deletes GL objects, so the context must be current
// on this thread.
void FxShaderCreate(GlDevice* d) {
  FxShaderRelease(d);
  auto* fx = new (std::nothrow) FxShaderSet;
  if (!fx) {
    DebuggerWrite("Memory Allocate Error : Load Effect \n");
    return;
  }
  d->fx = fx;
  fx->vsBits = kVsBits;
  fx->psBits = kPsBits;
  // Without its mesh the raster still has its program.
  if (!MakeMesh(d, fx)) {
    if (fx->meshVbo) glDeleteBuffers(1, &fx->meshVbo);
    if (fx->meshIbo) glDeleteBuffers(1, &fx->meshIbo);
    if (fx->meshVao) glDeleteVertexArrays(1, &fx->meshVao);
    fx->meshVbo = fx->meshIbo = fx->meshVao = 0;
    fx->mesh.clear();
    fx->vertices = fx->triangles = 0;
  }
  // Leaving here keeps loaded at 0: FxShaderDraw then refuses the plain draw and the radial blur,
  // while the raster falls back to the mesh.
  if ((d->modeWord & 4u) == 0) return;
  // The bit tests pass with the constants assigned above, so the link result decides. Each program
  // has its own loaded bit, and a failure of one leaves the others usable.
  if ((fx->vsBits & 1) && (fx->psBits & 1) && (fx->drawProgram = Program(kDrawFs)))
    fx->loaded |= kFxLoadedDraw;
  else
    DebuggerWrite("Load Effect Error : JDX3D_EFFECT_TYPE_DRAW");
  if ((fx->psBits & 0x10) && (fx->rasterProgram = Program(kRasterFs)))
    fx->loaded |= kFxLoadedRaster;
  else
    DebuggerWrite("Load Effect Error : JDX3D_EFFECT_TYPE_RASTER");
  if ((fx->vsBits & 1) && (fx->psBits & 0x10) && (fx->radialProgram = Program(kRadialFs)))
    fx->loaded |= kFxLoadedRadialBlur;
  else
    DebuggerWrite("Load Effect Error : JDX3D_EFFECT_TYPE_RADIAL_BLUE");
}

// Does nothing without a set. Clearing d->fx matters because the draw functions test it before
// they use the set.
void FxShaderRelease(GlDevice* d) {
  FxShaderSet* fx = d->fx;
  if (!fx) return;
  for (uint32_t p : {fx->drawProgram, fx->rasterProgram, fx->radialProgram})
    if (p) glDeleteProgram(p);
  if (fx->meshVbo) glDeleteBuffers(1, &fx->meshVbo);
  if (fx->meshIbo) glDeleteBuffers(1, &fx->meshIbo);
  if (fx->meshVao) glDeleteVertexArrays(1, &fx->meshVao);
  delete fx;
  d->fx = nullptr;
}

// output must point to the structure that belongs to kind: FxRasterOutput for the raster,
// FxRadialBlurParams for the radial blur; the plain draw ignores it. A result of 1 doesn't prove
// that pixels were drawn: a raster with neither program nor mesh, and an unknown kind, also return
// 1.
int FxShaderDraw(GlDevice* d, uint32_t texture, int texWidth, int texHeight, int kind, const void* output,
                 const FxVertex quad[4], const GlTarget& back, bool* meshDrew) {
  FxShaderSet* fx = d->fx;
  if (meshDrew) *meshDrew = false;
  if (!fx) return kind == kFxKindRaster ? 1 : 0;
  glActiveTexture(GL_TEXTURE0);
  switch (kind) {
    case kFxKindPlain:
      if (!(fx->loaded & kFxLoadedDraw)) return 0;
      glUseProgram(fx->drawProgram);
      SetWvp(fx->drawProgram, kIdentity);
      glBindTexture(GL_TEXTURE_2D, texture);
      DrawStrip(d, quad);
      return 1;
    case kFxKindRaster: {
      const auto& out = *static_cast<const FxRasterOutput*>(output);
      GLint bound = 0;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
      if (fx->loaded & kFxLoadedRaster) {
        // The shader works from gl_FragCoord, so it needs the size of the target really bound.
        // That is effect target 0 when its framebuffer is current; otherwise the caller must have
        // bound back.
        const GlTarget& into = static_cast<uint32_t>(bound) == d->effect[0].fbo ? d->effect[0] : back;
        GlTarget src{0, texture, texWidth, texHeight};
        glUseProgram(fx->rasterProgram);
        SetWvp(fx->rasterProgram, kIdentity);
        RasterUniforms(d, fx, out, src, into, 0xFFFFFFFFu);
        glBindTexture(GL_TEXTURE_2D, texture);
        DrawStrip(d, quad);
        return 1;
      }
      // The mesh: the texture copied into effect target 0, the distorted
      // mesh of that copy drawn onto back.
      if (!fx->meshVbo || !d->effect[0].fbo) return 1;
      // The copy comes first because the texture may belong to back itself, as it does in
      // GlFxScreenDraw, and a target can't be reliably sampled while it is being drawn into.
      Clear(d->effect[0]);
      glUseProgram(d->spriteProgram);
      SetWvp(d->spriteProgram, kIdentity);
      glUniform1i(d->spriteMode11, 0);
      glBindTexture(GL_TEXTURE_2D, texture);
      CopyBlend();
      DrawStrip(d, quad);
      Bind(back);
      GlBlendStates(1);
      FxRasterMeshUpdate(d, out.phase, out.amplitudeX, out.amplitudeY);
      DrawMesh(d, fx);
      if (meshDrew) *meshDrew = true;
      return 1;
    }
    case kFxKindRadialBlur: {
      if (!(fx->loaded & kFxLoadedRadialBlur)) return 0;
      const auto& out = *static_cast<const FxRadialBlurParams*>(output);
      const uint32_t p = fx->radialProgram;
      glUseProgram(p);
      SetWvp(p, kIdentity);
      glUniform1f(glGetUniformLocation(p, "g_TextureWidth"), static_cast<float>(texWidth));
      glUniform1f(glGetUniformLocation(p, "g_TextureHeight"), static_cast<float>(texHeight));
      glUniform1f(glGetUniformLocation(p, "offset_x"), out.offsetX);
      glUniform1f(glGetUniformLocation(p, "offset_y"), out.offsetY);
      glUniform1f(glGetUniformLocation(p, "level"), out.level);
      glBindTexture(GL_TEXTURE_2D, texture);
      DrawStrip(d, quad);
      return 1;
    }
    default:
      return 1;
  }
}

// Runs the render target's picture through the effect into effect target 0, then draws the result
// back over the render target. The detour is needed because the picture is both source and
// destination. It draws nothing if another thread holds the context or either target is missing.
void GlFxScreenDraw(GlDevice* d, const FxDrawObject& draw) {
  if (!GlBind(d)) return;
  const GlTarget& rt = d->render;
  const GlTarget& e0 = d->effect[0];
  if (!rt.fbo || !e0.fbo) return;
  FxVertex quad[4];
  ScreenQuad(d, rt, quad);
  Clear(e0);
  // The effect writes its pixels into the cleared target unblended, alpha included; blending is
  // left to the draw back onto the render target.
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, rt.texture);
  Nearest();
  bool meshDrew = false;
  FxShaderDraw(d, rt.texture, rt.width, rt.height, draw.kind, draw.output, quad, rt, &meshDrew);
  Bind(rt);
  GlBlendStates(1);
  // The mesh drew the distortion onto the target itself.
  if (!meshDrew) {
    glUseProgram(d->spriteProgram);
    SetWvp(d->spriteProgram, kIdentity);
    glUniform1i(d->spriteMode11, 0);
    glBindTexture(GL_TEXTURE_2D, e0.texture);
    DrawStrip(d, quad);
  }
  // Leaves no target's texture bound on the unit, so later drawing into that target can't sample
  // it through a leftover binding.
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Returning false asks the caller to draw the sprite plainly, so each such return comes before any
// GL state is changed. The radial blur draws the sprite's own quad directly into the bound target
// with the caller's blending; the raster takes two passes through effect target 0.
bool GlFxSpriteDraw(GlDevice* d, const SpriteDrawParams& p, const void* quad, uint32_t texture, const Matrix4& wvp) {
  FxShaderSet* fx = d->fx;
  const auto* draw = static_cast<const FxDrawObject*>(p.fxObject);
  if (!fx || !draw) return false;
  if (draw->kind == kFxKindRadialBlur) {
    if (!(fx->loaded & kFxLoadedRadialBlur)) return false;
    const auto& out = *static_cast<const FxRadialBlurParams*>(draw->output);
    const auto* slot = static_cast<const TextureSlot*>(p.surface->slot);
    const uint32_t prog = fx->radialProgram;
    glUseProgram(prog);
    SetWvp(prog, wvp);
    glUniform1f(glGetUniformLocation(prog, "g_TextureWidth"), static_cast<float>(slot->texWidth));
    glUniform1f(glGetUniformLocation(prog, "g_TextureHeight"), static_cast<float>(slot->texHeight));
    glUniform1f(glGetUniformLocation(prog, "offset_x"), out.offsetX);
    glUniform1f(glGetUniformLocation(prog, "offset_y"), out.offsetY);
    glUniform1f(glGetUniformLocation(prog, "level"), out.level);
    glBindTexture(GL_TEXTURE_2D, texture);
    DrawStrip(d, quad);
    return true;
  }
  if (draw->kind != kFxKindRaster) return false;
  const bool program = (fx->loaded & kFxLoadedRaster) != 0;
  const GlTarget& target = GlCurrentTarget(d);
  const GlTarget& e0 = d->effect[0];
  if (!e0.fbo || (!program && !fx->meshVbo)) return false;
  // The sprite plainly into effect target 0 over transparency (with its
  // colour there for the mesh, which has none of its own).
  SpriteDrawParams plain = p;
  // Without its drawing object the nested draw is a plain one and doesn't come back to this hook.
  plain.fxObject = nullptr;
  // The raster program applies p.colour itself through uColour. Keeping the colour in the first
  // pass would apply it twice: an alpha of 0.502 would end up near 0.252.
  if (program) plain.colour = 0xFFFFFFFFu;
  Clear(e0);
  GlDrawSpriteOn(d, plain, e0, GlSpriteBlend::kCopy);
  // The first pass moved the framebuffer and viewport to effect target 0. The sprite's render mode
  // is applied only now, since the first pass was a plain copy.
  Bind(target);
  GlBlendStates(p.renderMode);
  glActiveTexture(GL_TEXTURE0);
  const auto& out = *static_cast<const FxRasterOutput*>(draw->output);
  if (program) {
    // The quad covers the whole virtual screen rather than the sprite, because the wave can carry
    // pixels outside the sprite's own rectangle. Pixels whose source is transparent are discarded
    // by the shader.
    FxVertex whole[4];
    ScreenQuad(d, target, whole);
    glUseProgram(fx->rasterProgram);
    SetWvp(fx->rasterProgram, kIdentity);
    RasterUniforms(d, fx, out, e0, target, p.colour);
    glBindTexture(GL_TEXTURE_2D, e0.texture);
    DrawStrip(d, whole);
  } else {
    FxRasterMeshUpdate(d, out.phase, out.amplitudeX, out.amplitudeY);
    DrawMesh(d, fx);
  }
  return true;
}

}  // namespace kuv
