// One sprite as a textured quad: placed by its world matrix in clip units of
// the target it is drawn into, projected, sampled and blended by its modes.
#include "kuv/render/gl/gl_api.h"

#include <atomic>
#include <cmath>

#include "kuv/core/system_core.h"
#include "kuv/render/gl/gl_device.h"

namespace kuv {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Null until GlSetFxDraw installs a function; atomic, so it can be replaced while another thread
// draws.
std::atomic<GlFxDraw> g_fxDraw{nullptr};

GlDevice* Dev(void* device) { return static_cast<GlDevice*>(device); }

Matrix4 Identity() { return Matrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// With row vectors the product applies a first and b second.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += a.m[i][k] * b.m[k][j];
      r.m[i][j] = v;
    }
  return r;
}

// The offset sits in the last row, where a row vector's w of 1 picks it up.
Matrix4 Translate(float x, float y, float z) {
  Matrix4 t = Identity();
  t.m[3][0] = x;
  t.m[3][1] = y;
  t.m[3][2] = z;
  return t;
}

// Orthographic, left-handed: width and height 2, near 1, far 1000.
Matrix4 Ortho() {
  // Depth runs from 0 to 1: z 1 gives 1/999 - 1/999 = 0, and z 1000 gives 999/999 = 1.
  Matrix4 o = Identity();
  o.m[2][2] = 1.0f / 999.0f;
  o.m[3][2] = 1.0f / (1.0f - 1000.0f);
  return o;
}

// A 90-degree field of view, near 0.1, far 1000, scaled by diag(5, 5, 1):
// the sprite plane at the view's distance 5 keeps its clip size.
Matrix4 Perspective() {
  Matrix4 p{};
  p.m[0][0] = 5.0f;
  p.m[1][1] = 5.0f;
  p.m[2][2] = 1.0001f;
  // Copies view z into w, so the divide shrinks with distance: at z 5, x becomes 5x / 5 = x.
  p.m[2][3] = 1.0f;
  p.m[3][2] = -0.10001f;
  return p;
}

struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
// The quad is uploaded as raw bytes, so padding or a new field would shift the attributes the
// vertex array reads.
static_assert(sizeof(Vertex) == 24);

}  // namespace

void GlSetFxDraw(GlFxDraw draw) { g_fxDraw.store(draw); }

// GlTargetBegin and GlTargetEnd switch this choice through tempActive.
const GlTarget& GlCurrentTarget(const GlDevice* d) { return d->tempActive.load() ? d->temp : d->render; }

void GlBlendStates(int mode) {
  glEnable(GL_BLEND);
  // Reset first, because modes 7, 8 and 10 leave another equation behind.
  glBlendEquation(GL_FUNC_ADD);
  switch (mode) {
    case 2: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case 3:
    // Multiplies the target by the source colour.
    case 5: glBlendFunc(GL_ZERO, GL_SRC_COLOR); break;
    // Squares the target and ignores the source colour: 0.5 becomes 0.25.
    case 4: glBlendFunc(GL_ZERO, GL_DST_COLOR); break;
    // Source times (1 - target) plus target: 0.5 over 0.5 gives 0.75, and the sum can't pass 1.
    case 6: glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE); break;
    case 7:
      // Minimum and maximum ignore the blend factors.
      glBlendEquation(GL_MIN);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case 8:
      glBlendEquation(GL_MAX);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case 9: glBlendFunc(GL_ONE, GL_ONE); break;
    case 10:
      // Target minus source, held at 0 in a normalised target.
      glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    case 11:
      glDisable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    default: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
  }
}

void GlDrawSprite(void* device, const SpriteDrawParams& p) {
  GlDevice* d = Dev(device);
  GlDrawSpriteOn(d, p, GlCurrentTarget(d), GlSpriteBlend::kMode);
}

// Only the size of target is used here; no framebuffer is bound to match it, so the right one must
// already be bound. A sprite without a slot or with an empty store is skipped.
void GlDrawSpriteOn(GlDevice* d, const SpriteDrawParams& p, const GlTarget& target, GlSpriteBlend blend) {
  auto* slot = p.surface ? static_cast<TextureSlot*>(p.surface->slot) : nullptr;
  if (!slot || slot->store.empty() || !GlBind(d)) return;
  const float tw = static_cast<float>(target.width), th = static_cast<float>(target.height);
  const float I = tw - static_cast<float>(d->virtualWidth), J = th - static_cast<float>(d->virtualHeight);
  const float texW = static_cast<float>(slot->texWidth), texH = static_cast<float>(slot->texHeight);
  const float w = static_cast<float>(p.srcRight - p.srcLeft), h = static_cast<float>(p.srcBottom - p.srcTop);
  // Divides by the stored texture's width, which can exceed the picture's: a picture 100 wide in a
  // texture 128 wide ends at u 0.78125.
  const float u0 = static_cast<float>(p.srcLeft) / texW, u1 = u0 + w / texW;
  const float v0 = static_cast<float>(p.srcTop) / texH, v1 = v0 + h / texH;
  // Clip space is 2 wide, so w / tw is half the quad's width.
  const float hx = w / tw, hy = h / th;
  const Vertex quad[4] = {{-hx, hy, 0, p.colour, u0, v0},
                          {hx, hy, 0, p.colour, u1, v0},
                          {-hx, -hy, 0, p.colour, u0, v1},
                          {hx, -hy, 0, p.colour, u1, v1}};

  // World = C x S x Rx x Ry x Rz x K x T. GL's pixel centres lie at +0.5,
  // so the quad's edges sit on pixel edges without a half-pixel shift.
  const float res = p.rotateResolution;
  Matrix4 s, rx, ry, rz;
  MatrixScale(&s, p.scaleX, p.scaleY, 1.0f);
  MatrixRotateX(&rx, p.rotationX, res);
  MatrixRotateY(&ry, p.rotationY, res);
  MatrixRotateZ(&rz, p.rotationZ, res);
  Matrix4 k = Identity();
  // Skew counts in 1/512 turns whatever rotateResolution says: 64 is 45 degrees, so x shifts by
  // one unit per unit of y.
  k.m[1][0] = std::tan(p.skewX * kTwoPi / 512.0f);
  k.m[0][1] = std::tan(p.skewY * kTwoPi / 512.0f);
  // Applied before scale and rotation, so both pivot about a point away from the quad's middle. A
  // centreX of 20 moves the quad 10 target pixels.
  const Matrix4 c = Translate(static_cast<float>(p.centreX) / tw, -(static_cast<float>(p.centreY) / th), 0);
  // Places the quad's middle from its top left corner. For tw 1024, I 224, x 0 and w 800 this is
  // 1024 / 1024 - 1 = 0, the target's centre.
  const Matrix4 t = Translate((2.0f * p.x + w + I) / tw - 1.0f, -((2.0f * p.y + h + J) / th - 1.0f), 0);
  Matrix4 world = Multiply(Multiply(Multiply(Multiply(Multiply(Multiply(c, s), rx), ry), rz), k), t);
  const Matrix4 wvp = Multiply(Multiply(world, d->view), p.perspective ? Perspective() : Ortho());

  // Uploads a changed store and leaves the texture bound, which the glTexParameteri calls below
  // depend on.
  const GLuint tex = GlSlotTexture(d, slot);
  if (!tex) return;
  glUseProgram(d->spriteProgram);
  glUniformMatrix4fv(d->spriteWvp, 1, GL_FALSE, &wvp.m[0][0]);
  glUniform1i(d->spriteMode11, p.renderMode == 11 ? 1 : 0);
  // Wrap and filter belong to the texture object and outlast the draw, so they are set again for
  // each sprite.
  const GLint wrap = p.addressMode == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Point for 0 and 1; 2 is linear only when the sprite is scaled.
  GLint filter = GL_NEAREST;
  if (d->secondFilter == 2 && (p.scaleX != 1.0f || p.scaleY != 1.0f)) filter = GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  const bool copy = blend == GlSpriteBlend::kCopy;
  if (copy) {
    // Texel times vertex colour written as it is.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
  } else {
    GlBlendStates(p.renderMode);
  }
  // A sprite with a drawing object is drawn by its fx effect; without the
  // fx family's draw it is drawn plain.
  GlFxDraw fx = p.fxObject && !copy ? g_fxDraw.load() : nullptr;
  // An fx function that returns false falls back to the plain quad. The program is selected again
  // because fx may have changed it; the uniforms set above stay with spriteProgram.
  if (!fx || !fx(d, p, quad, tex, wvp)) {
    glUseProgram(d->spriteProgram);
    glBindVertexArray(d->vao);
    glBindBuffer(GL_ARRAY_BUFFER, d->vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  // Leaves ordinary alpha blending for whatever draws next.
  if (copy || p.renderMode != 1) GlBlendStates(1);
}

// Takes rect as left, top, right, bottom and rotations in 1/512 turns. The result is 1 for a
// non-null surface, even if GlDrawSprite skips it.
int GlDrawSurface(GlDevice* d, SpriteSurface* surface, const float pos[3], const int32_t rect[4], const float scale[2],
                  const float rotation[3], uint32_t colour) {
  if (!surface) return 0;
  SpriteDrawParams p{};
  p.surface = surface;
  p.x = pos[0];
  p.y = pos[1];
  p.z = pos[2];
  p.srcLeft = rect[0];
  p.srcTop = rect[1];
  p.srcRight = rect[2];
  p.srcBottom = rect[3];
  p.scaleX = scale[0];
  p.scaleY = scale[1];
  p.rotationX = rotation[0];
  p.rotationY = rotation[1];
  p.rotationZ = rotation[2];
  p.colour = colour;
  p.renderMode = 1;
  p.rotateResolution = 512.0f;
  GlDrawSprite(d, p);
  return 1;
}

void GlTargetStates(void*) { GlBlendStates(1); }

// On failure tempActive keeps its value, so sprites go on using the target chosen before. Success
// clears the temporary target to transparent black and redirects GlDrawSprite until GlTargetEnd.
int GlTargetBegin(void* device) {
  GlDevice* d = Dev(device);
  if (!GlBind(d) || !d->temp.fbo) return 0;
  glBindFramebuffer(GL_FRAMEBUFFER, d->temp.fbo);
  glViewport(0, 0, d->temp.width, d->temp.height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  d->tempActive.store(1);
  return 1;
}

// Restores framebuffer, viewport and flag together, since sprite placement takes its size from the
// flag's target.
void GlTargetEnd(void* device) {
  GlDevice* d = Dev(device);
  GlBlendStates(1);
  glBindFramebuffer(GL_FRAMEBUFFER, d->render.fbo);
  glViewport(0, 0, d->render.width, d->render.height);
  d->tempActive.store(0);
}

}  // namespace kuv
