// The overlay's frame drawn with GL into the GPU device's window, after the
// device's compose and before its swap. The program, buffers and font
// texture belong to the context they were made in; a new context (a device
// reset) makes them again.
#include <SDL.h>
#include "kuv/render/gl/gl_api.h"

#include <algorithm>
#include <cmath>

#include "kuv/dialog/fonts.h"
#include "kuv/dialog/render.h"

namespace kuv::dialog {

namespace {

// Scale is 2 over the display size, so x from 0 to 640 on a 640 wide display becomes -1 to 1. The
// y axis is flipped because the GUI counts down from the top and GL up from the bottom.
const char* kVs = R"(#version 330 core
uniform vec2 Scale;
layout(location = 0) in vec2 Position;
layout(location = 1) in vec2 Uv;
layout(location = 2) in vec4 Colour;
out vec2 uv;
out vec4 colour;
void main() {
  uv = Uv;
  colour = Colour;
  gl_Position = vec4(Position.x * Scale.x - 1.0, 1.0 - Position.y * Scale.y, 0.0, 1.0);
}
)";

// The atlas is white with its coverage in alpha, so the vertex colour tints the glyphs, and solid
// shapes sample a white spot of it.
const char* kFs = R"(#version 330 core
uniform sampler2D Font;
in vec2 uv;
in vec4 colour;
out vec4 outColour;
void main() { outColour = colour * texture(Font, uv); }
)";

struct GlPainter {
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, ebo = 0, font = 0;
  GLint scale = -1, sampler = -1;
};
GlPainter g_gl;

GLuint Compile(GLenum kind, const char* source) {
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

bool Make(GlPainter& p) {
  // Names from an earlier context are forgotten, not deleted, since the same numbers may name
  // other objects in this one.
  p = GlPainter{};
  GLuint vs = Compile(GL_VERTEX_SHADER, kVs), fs = Compile(GL_FRAGMENT_SHADER, kFs);
  if (!vs || !fs) return false;
  p.program = glCreateProgram();
  glAttachShader(p.program, vs);
  glAttachShader(p.program, fs);
  glLinkProgram(p.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
  if (!ok) return false;
  p.scale = glGetUniformLocation(p.program, "Scale");
  p.sampler = glGetUniformLocation(p.program, "Font");
  glGenVertexArrays(1, &p.vao);
  glGenBuffers(1, &p.vbo);
  glGenBuffers(1, &p.ebo);
  // The vertex array records the index buffer binding and, with each pointer call, the vertex
  // buffer bound at that moment, so both are bound after it and before the pointers.
  glBindVertexArray(p.vao);
  glBindBuffer(GL_ARRAY_BUFFER, p.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.ebo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  const GLsizei stride = sizeof(ImDrawVert);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  glBindVertexArray(0);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  SharedAtlas()->GetTexDataAsRGBA32(&pixels, &w, &h);
  glGenTextures(1, &p.font);
  glBindTexture(GL_TEXTURE_2D, p.font);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  p.context = SDL_GL_GetCurrentContext();
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

void OverlayPaintGlSnapshot(const DrawSnapshot& s, int windowW, int windowH, int drawableW, int drawableH) {
  if (s.Empty() || windowW <= 0 || windowH <= 0 || drawableW <= 0 || drawableH <= 0) return;
  SDL_GLContext current = SDL_GL_GetCurrentContext();
  if (!current) return;
  // Make can fail before it stores the context, so it is stored here; program 0 then stops later
  // frames until the context changes.
  if (g_gl.context != current && !Make(g_gl)) {
    g_gl.context = current;  // not again for this context
    g_gl.program = 0;
  }
  if (!g_gl.program) return;
  // Display pixels of the snapshot to window pixels to drawable pixels.
  const float sx = float(drawableW) / s.width, sy = float(drawableH) / s.height;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableW, drawableH);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that an opaque window stays opaque: 0.5 over 1.0 gives 0.5 + 0.5
  // = 1.0, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  glUseProgram(g_gl.program);
  // Uses the snapshot's size, not the drawable's: the viewport does the stretching, so vertices go
  // up unscaled. Only the scissor below needs sx and sy.
  glUniform2f(g_gl.scale, 2.0f / s.width, 2.0f / s.height);
  glUniform1i(g_gl.sampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g_gl.font);
  glBindVertexArray(g_gl.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g_gl.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vertices.size() * sizeof(ImDrawVert)), s.vertices.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_gl.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.size() * sizeof(ImDrawIdx)), s.indices.data(),
               GL_STREAM_DRAW);
  const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  for (const DrawSnapshot::Command& c : s.commands) {
    // Rounded outwards so that no partly covered edge pixel is lost: at sx 2 a clip from 10.25 to
    // 20.25 becomes 20 to 41.
    const int x0 = int(std::floor(c.clip[0] * sx)), y0 = int(std::floor(c.clip[1] * sy));
    const int x1 = int(std::ceil(c.clip[2] * sx)), y1 = int(std::ceil(c.clip[3] * sy));
    // GL measures the scissor from the bottom: in a drawable 960 high, y 100 to 300 starts at 660
    // and is 200 high. A negative size would be a GL error, hence the max.
    glScissor(x0, drawableH - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
    // The index offset is passed in bytes, and the base vertex is added to each index, because the
    // copied indices still count from their own list's vertices.
    glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(c.indexCount), indexType,
                             reinterpret_cast<void*>(size_t(c.indexOffset) * sizeof(ImDrawIdx)),
                             GLint(c.vertexOffset));
  }
  // Scissor and blending left on would cut and mix whatever the device draws next.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace kuv::dialog
