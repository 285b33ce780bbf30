// The GPU device's cross-fade of two sprites: the outgoing sprite copied
// into effect target 1 over transparency, the incoming one copied into
// effect target 0 over the picture so far (its alpha cleared), then one
// quad over the virtual screen combining the two, blended into the target.
#include "kuv/render/gl/gl_api.h"
#include <cstdio>

#include "kuv/render/gl/gl_device.h"

namespace kuv {

namespace {

// The virtual screen's rectangle centred in a target of side x side, as
// four corners: clip position from the drawn target, uv from the effect
// targets (rows count from the picture's top in both).
void VirtualQuad(const GlDevice* d, const GlTarget& drawn, const GlTarget& effect, float v[4][4]) {
  const int vw = d->virtualWidth, vh = d->virtualHeight;
  const float dw = static_cast<float>(drawn.width), dh = static_cast<float>(drawn.height);
  const float ew = static_cast<float>(effect.width), eh = static_cast<float>(effect.height);
  const float dx0 = static_cast<float>((drawn.width - vw) / 2), dy0 = static_cast<float>((drawn.height - vh) / 2);
  const float ex0 = static_cast<float>((effect.width - vw) / 2), ey0 = static_cast<float>((effect.height - vh) / 2);
  const float fw = static_cast<float>(vw), fh = static_cast<float>(vh);
  const float corner[4][2] = {{0, 0}, {fw, 0}, {fw, fh}, {0, fh}};
  for (int i = 0; i < 4; ++i) {
    v[i][0] = 2.0f * (dx0 + corner[i][0]) / dw - 1.0f;
    v[i][1] = 2.0f * (dy0 + corner[i][1]) / dh - 1.0f;
    v[i][2] = (ex0 + corner[i][0]) / ew;
    v[i][3] = (ey0 + corner[i][1]) / eh;
  }
}

// The combine program over the quad with the two textures (units 0, 1).
void Combine(GlDevice* d, const float quad[4][4], int stages, float diffuseAlpha, uint32_t t0, uint32_t t1) {
  glUseProgram(d->crossFadeProgram);
  glUniform4f(d->crossFadeDiffuse, 1.0f, 1.0f, 1.0f, diffuseAlpha);
  glUniform1i(d->crossFadeStages, stages);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, t1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t0);
  glBindVertexArray(d->composeVao);
  glBindBuffer(GL_ARRAY_BUFFER, d->composeVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 16, quad, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void Bind(const GlTarget& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(0, 0, t.width, t.height);
}

}  // namespace

void GlDrawCrossFade(void* device, const SpriteDrawParams& in, const SpriteDrawParams& out, float) {
  auto* d = static_cast<GlDevice*>(device);
  if (!GlBind(d)) return;
  if (!d->crossFadeProgram) {
    d->crossFadeProgram = GlCrossFadeProgram();
    if (!d->crossFadeProgram) return;
    d->crossFadeDiffuse = glGetUniformLocation(d->crossFadeProgram, "uDiffuse");
    d->crossFadeStages = glGetUniformLocation(d->crossFadeProgram, "uStages");
  }
  const GlTarget& target = GlCurrentTarget(d);
  const GlTarget& e0 = d->effect[0];
  const GlTarget& e1 = d->effect[1];
  if (!target.fbo || !e0.fbo || !e1.fbo) return;

  Bind(e1);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  GlDrawSpriteOn(d, out, e1, GlSpriteBlend::kCopy);

  // The picture so far with the diffuse colour 0x00FFFFFF (colour kept,
  // alpha 0), then the incoming sprite.
  float quad[4][4];
  Bind(e0);
  glDisable(GL_BLEND);
  VirtualQuad(d, e0, target, quad);
  Combine(d, quad, 0, 0.0f, target.texture, 0);
  GlDrawSpriteOn(d, in, e0, GlSpriteBlend::kCopy);

  Bind(target);
  const int outAlpha = static_cast<int>(out.colour >> 24), inAlpha = static_cast<int>(in.colour >> 24);
  int stages = 0;
  if (outAlpha > 0) {
    GlBlendStates(out.renderMode);
    stages = inAlpha > 0 ? 2 : 1;
  } else {
    GlBlendStates(in.renderMode);
  }
  VirtualQuad(d, target, e0, quad);
  Combine(d, quad, stages, 1.0f, e0.texture, e1.texture);

  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  GlBlendStates(1);
}

}  // namespace kuv
