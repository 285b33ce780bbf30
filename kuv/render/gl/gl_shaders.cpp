// The device's GLSL programs: the sprite quad, the plain compose and the
// bicubic compose.
#include "kuv/render/gl/gl_api.h"

#include "kuv/render/gl/gl_device.h"

namespace kuv {

namespace {

// Sprites: one matrix (world x view x projection, row vectors, uploaded as
// stored so that GLSL's column-major read applies it to the left), the
// render target's y-flip, the vertex colour's bytes B, G, R, A.
const char* kSpriteVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUv;
uniform mat4 uWvp;
out vec4 vColour;
out vec2 vUv;
void main() {
  vec4 p = uWvp * vec4(aPos, 1.0);
  gl_Position = vec4(p.x, -p.y, p.z, p.w);
  vColour = aColour.zyxw;
  vUv = aUv;
}
)";

// Texel times vertex colour, or the texel's colour alone for the opaque
// copy; the alpha test passes alpha bytes of 1 and above.
const char* kSpriteFs = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
uniform sampler2D uTex;
uniform int uMode11;
out vec4 oColour;
void main() {
  vec4 t = texture(uTex, vUv);
  vec4 c = t * vColour;
  if (c.a < 0.5 / 255.0) discard;
  oColour = uMode11 != 0 ? vec4(t.rgb, c.a) : c;
}
)";

// Compose: window pixels already in clip units; the render target read
// with its alpha as 1.
const char* kComposeVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() {
  gl_Position = vec4(aPos, 0.0, 1.0);
  vUv = aUv;
}
)";

const char* kComposeFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
out vec4 oColour;
void main() { oColour = vec4(texture(uTex, vUv).rgb, 1.0); }
)";

// Catmull-Rom over the 4 x 4 texels around the sample point, at -1.5 ..
// +1.5 texels from it. TexSize is the render target's size, TexDiffU twice
// its texel width.
const char* kBicubicFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 TexSize;
uniform vec4 TexDiffU;
out vec4 oColour;
vec4 weights(float t) {
  float t2 = t * t, t3 = t2 * t;
  return 0.5 * vec4(-t3 + 2.0 * t2 - t, 3.0 * t3 - 5.0 * t2 + 2.0, -3.0 * t3 + 4.0 * t2 + t, t3 - t2);
}
void main() {
  vec2 texel = vec2(TexDiffU.x * 0.5, 1.0 / TexSize.y);
  vec2 p = vUv * TexSize.xy - 0.5;
  vec2 f = fract(p);
  vec2 base = (floor(p) + 0.5) * texel;
  vec4 wx = weights(f.x), wy = weights(f.y);
  vec3 sum = vec3(0.0);
  for (int j = 0; j < 4; ++j) {
    vec3 row = vec3(0.0);
    for (int i = 0; i < 4; ++i)
      row += wx[i] * texture(uTex, base + vec2(float(i - 1), float(j - 1)) * texel).rgb;
    sum += wy[j] * row;
  }
  oColour = vec4(clamp(sum, 0.0, 1.0), 1.0);
}
)";

// The cross-fade's combine over the virtual screen of effect targets 0 and
// 1, as two texture stages: C0 = T0 x diffuse; colour = T1 over C0 by T1's
// alpha, alpha = C0 + T1 saturated. With one stage, that target times the
// diffuse colour alone (uStages 0: T0, 1: T1).
const char* kCrossFadeFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uT0;
uniform sampler2D uT1;
uniform vec4 uDiffuse;
uniform int uStages;
out vec4 oColour;
void main() {
  if (uStages == 1) {
    oColour = texture(uT1, vUv) * uDiffuse;
    return;
  }
  vec4 c0 = texture(uT0, vUv) * uDiffuse;
  if (uStages == 0) {
    oColour = c0;
    return;
  }
  vec4 t1 = texture(uT1, vUv);
  oColour = vec4(t1.rgb * t1.a + c0.rgb * (1.0 - t1.a), min(c0.a + t1.a, 1.0));
}
)";

uint32_t Compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

uint32_t Link(const char* vs, const char* fs) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
  GLuint p = 0;
  if (v && f) {
    p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(p);
      p = 0;
    }
  }
  if (v) glDeleteShader(v);
  if (f) glDeleteShader(f);
  if (p) {
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uTex"), 0);
    glUseProgram(0);
  }
  return p;
}

}  // namespace

uint32_t GlSpriteProgram() { return Link(kSpriteVs, kSpriteFs); }
uint32_t GlLinkProgram(const char* vs, const char* fs) { return Link(vs, fs); }
const char* GlSpriteVertexSource() { return kSpriteVs; }
uint32_t GlComposeProgram() { return Link(kComposeVs, kComposeFs); }
uint32_t GlBicubicProgram() { return Link(kComposeVs, kBicubicFs); }

uint32_t GlCrossFadeProgram() {
  GLuint p = Link(kComposeVs, kCrossFadeFs);
  if (p) {
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uT0"), 0);
    glUniform1i(glGetUniformLocation(p, "uT1"), 1);
    glUseProgram(0);
  }
  return p;
}

}  // namespace kuv
