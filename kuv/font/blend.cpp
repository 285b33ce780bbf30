// Drawing a gray-level glyph (levels 0-64) into 32-bit B, G, R, A pixels in
// one of the four effects. Every write is clipped to the buffer on all four
// sides: origins may be negative and edge stamps reach past the glyph.
#include <algorithm>

#include "kuv/font/font_state.h"

namespace kuv::font {

namespace {

struct Target {
  uint8_t* bytes;
  int width;
  int height;
};

struct Stamp {
  int dx, dy;
  float weight;
};

// Edge of 1 pixel: orthogonal neighbours full, diagonal ones 0.7.
constexpr Stamp kEdge1[] = {
    {-1, -1, 0.7f}, {0, -1, 1.0f}, {1, -1, 0.7f}, {-1, 0, 1.0f},
    {1, 0, 1.0f},   {-1, 1, 0.7f}, {0, 1, 1.0f},  {1, 1, 0.7f},
};

// Edge of 2 pixels: the ring at distance 1 full, the outer ring of the 5 x 5
// square without its corners 0.45.
constexpr Stamp kEdge2[] = {
    {-1, -2, 0.45f}, {0, -2, 0.45f}, {1, -2, 0.45f},                                  //
    {-2, -1, 0.45f}, {-1, -1, 1.0f}, {0, -1, 1.0f},  {1, -1, 1.0f}, {2, -1, 0.45f},   //
    {-2, 0, 0.45f},  {-1, 0, 1.0f},  {1, 0, 1.0f},   {2, 0, 0.45f},                   //
    {-2, 1, 0.45f},  {-1, 1, 1.0f},  {0, 1, 1.0f},   {1, 1, 1.0f},  {2, 1, 0.45f},    //
    {-1, 2, 0.45f},  {0, 2, 0.45f},  {1, 2, 0.45f},
};

inline uint8_t* PixelAt(const Target& t, int x, int y) {
  if (x < 0 || y < 0 || x >= t.width || y >= t.height) return nullptr;
  return t.bytes + (static_cast<size_t>(y) * t.width + x) * 4;
}

inline void Mix(uint8_t* p, uint32_t colour, int keep, int a) {
  p[0] = static_cast<uint8_t>((p[0] * keep + (colour & 0xFF) * a) >> 8);
  p[1] = static_cast<uint8_t>((p[1] * keep + (colour >> 8 & 0xFF) * a) >> 8);
  p[2] = static_cast<uint8_t>((p[2] * keep + (colour >> 16 & 0xFF) * a) >> 8);
  p[3] = std::max<uint8_t>(p[3], static_cast<uint8_t>(a));
}

// The glyph's rows and columns that land inside the buffer at (x0, y0).
struct Span {
  int c0, c1, r0, r1;
};
Span Visible(const Target& t, const Glyph& g, int x0, int y0, int margin) {
  Span s;
  s.c0 = std::max(0, -x0 - margin);
  s.r0 = std::max(0, -y0 - margin);
  s.c1 = std::min(g.blackBoxX, t.width - x0 + margin);
  s.r1 = std::min(g.blackBoxY, t.height - y0 + margin);
  return s;
}

void Plain(const Target& t, const Glyph& g, int x0, int y0, uint32_t colour) {
  const Span s = Visible(t, g, x0, y0, 0);
  for (int r = s.r0; r < s.r1; ++r) {
    const uint8_t* row = g.bits.data() + static_cast<size_t>(r) * g.pitch;
    for (int c = s.c0; c < s.c1; ++c) {
      const int level = row[c];
      if (level == 0) continue;
      uint8_t* p = PixelAt(t, x0 + c, y0 + r);
      if (!p) continue;
      Mix(p, colour, (256 - 4 * level) & 255, (4 * level - 1) & 255);
    }
  }
}

template <size_t N>
void Stamped(const Target& t, const Glyph& g, int x0, int y0, uint32_t colour, const Stamp (&stamps)[N]) {
  const Span s = Visible(t, g, x0, y0, 2);
  for (int r = s.r0; r < s.r1; ++r) {
    const uint8_t* row = g.bits.data() + static_cast<size_t>(r) * g.pitch;
    for (int c = s.c0; c < s.c1; ++c) {
      const int level = row[c];
      if (level == 0) continue;
      const int a0 = (4 * level - 1) & 255;
      for (const Stamp& st : stamps) {
        uint8_t* p = PixelAt(t, x0 + c + st.dx, y0 + r + st.dy);
        if (!p) continue;
        const int a = static_cast<int>(st.weight * static_cast<float>(a0));
        Mix(p, colour, 255 - a, a);
      }
    }
  }
}

}  // namespace

void DrawGlyph(uint32_t* pixels, int width, int height, const Glyph& g, int gx, int gy, int effect,
               uint32_t colour, uint32_t second) {
  if (!pixels || width <= 0 || height <= 0 || g.bits.empty() || g.blackBoxX <= 0 || g.blackBoxY <= 0) return;
  if (static_cast<size_t>(g.pitch) * g.blackBoxY > g.bits.size() || g.pitch < g.blackBoxX) return;
  const Target t{reinterpret_cast<uint8_t*>(pixels), width, height};
  switch (effect) {
    case 0:
      Plain(t, g, gx + 1, gy + 1, colour);
      break;
    case 1:
      Stamped(t, g, gx + 1, gy + 1, second, kEdge1);
      Plain(t, g, gx + 1, gy + 1, colour);
      break;
    case 2:
      // Clipped like everything else rather than pushed inside the buffer,
      // so a shadow never moves away from its glyph.
      Plain(t, g, gx + 2, gy + 2, second);
      Plain(t, g, gx + 1, gy + 1, colour);
      break;
    case 3:
      Stamped(t, g, gx + 2, gy + 2, second, kEdge2);
      Plain(t, g, gx + 2, gy + 2, colour);
      break;
    default:
      break;
  }
}

}  // namespace kuv::font
