/*
 * Breaks an area of a sprite into one particle per visible pixel, scatters them sideways and
 * gathers them again. The low byte of the emit map decides when a particle departs, and the force
 * map pushes it. Target and both map copies must be in place before AdvParticleFieldParam, which
 * collects the particles and sets the times. Each update then places the started particles from
 * the absolute time, scattering before T2 and gathering from T2 on, and writes them into the
 * target. All fields draw from one shared random generator.
 */
#include "program/graphics/particle/particle_field.h"

#include <algorithm>
#include <memory>

#include "program/engine/commands/command_helpers.h"

namespace {

ParticleFieldEffect g_fields[kParticleFieldCount];
std::unique_ptr<std::mt19937> g_random;

bool Ready(const ParticleFieldEffect& e) {
  return e.target && !e.emit.pixels.empty() && !e.force.pixels.empty();
}

// Positions past the edge take the last cell. The size must be at least 1 for the clamp to be
// valid, which Ready ensures by demanding maps with pixels.
int32_t Cell(float v, int32_t size) { return std::clamp(int32_t(v), 0, size - 1); }

uint32_t MapAt(const FieldMap& m, int32_t x, int32_t y) { return m.pixels[size_t(y) * size_t(m.width) + size_t(x)]; }

// o, the departure sweep's progress at t, is the same for every particle.
void Step(ParticleFieldEffect& e, FieldParticle& p, float t, float o, bool gathering) {
  if (!p.started) {
    const float We = float(e.emit.width), He = float(e.emit.height);
    const float ex = We * (p.x0 / We), ey = He * (p.y0 / He);
    const float e8 = float(MapAt(e.emit, Cell(ex, e.emit.width), Cell(ey, e.emit.height)) & 0xFFu);
    // While scattering, high values leave first: at o = 0.25 the threshold is 191.25, so 192 to
    // 255 may start. At o = 1 every value passes in both modes.
    const bool start = gathering ? e8 <= o * 255.0f : e8 >= (1.0f - o) * 255.0f;
    // A particle that has not started keeps its original place and alpha, and is still drawn
    // there.
    if (!start) return;
    p.started = 1;
    p.startTime = t;
    // The position is scaled by the ratio of the two map widths: x0 = 50 with an emit map 100 wide
    // and a force map 50 wide reads column 25.
    const int32_t fx = Cell(float(e.force.width) * (p.x0 / We), e.force.width);
    const int32_t fy = Cell(float(e.force.height) * (p.y0 / He), e.force.height);
    const uint32_t f = MapAt(e.force, fx, fy);
    // A byte of 0 becomes -1 and 255 becomes 1. With the jitter of 0.2 and the factor 200, the
    // horizontal shift reaches at most about 240 pixels.
    const float Fx = float(f & 0xFFu) / 255.0f * 2.0f - 1.0f;
    const float Fy = float((f >> 8) & 0xFFu) / 255.0f * 2.0f - 1.0f;
    p.dx = (AdvFieldUniform(-0.2f, 0.2f) + Fx) * 200.0f;
    p.dy = (AdvFieldUniform(-0.2f, 0.2f) + Fy) * 200.0f;
    p.dz = AdvFieldUniform(-0.2f, 0.2f) * 200.0f;
    p.tx = p.x0 + p.dx;
    p.ty = p.y0 + p.dy;
    p.tz = p.z0 + p.dz;
    // Between 20 and 100 percent of the time left until T2, so a scattering particle arrives no
    // later than T2. Starting at 1 s with T2 at 3 s gives 0.4 to 2 s.
    p.life = AdvFieldUniform(0.0f, 0.8f) * (e.T2 - t) + 0.2f * (e.T2 - t);
  }
  if (!gathering) {
    const float age = t - p.startTime;
    const float k = p.life > 0.0f ? std::clamp(age / p.life, 0.0f, 1.0f) : 1.0f;
    // Computed from the start point and the age, not from the last position, so uneven update
    // intervals cause no drift.
    p.x = p.x0 + (p.tx - p.x0) * k;
    p.y = p.y0;
    p.z = p.z0;
    // Fades out over the last 0.1 s of its life: with 0.05 s left, a peak of 200 is down to about
    // 100.
    p.alpha = age > p.life - 0.1f ? uint8_t(float(p.peakAlpha) * std::clamp((p.life - age) / 0.1f, 0.0f, 1.0f))
                                  : p.peakAlpha;
  } else {
    // Gathering lasts D seconds from T2, back from the point where the scatter ended. With T1 = 1
    // and T2 = 3 it is complete at 5 s.
    const float k = e.D > 0.0f ? std::clamp((t - e.T2) / e.D, 0.0f, 1.0f) : 1.0f;
    p.x = p.tx + (p.x0 - p.tx) * k;
    p.y = p.y0;
    p.z = p.z0;
    p.alpha = uint8_t(float(p.peakAlpha) * k);
  }
}

}  // namespace

ParticleFieldEffect* AdvParticleField(int32_t index) {
  return index >= 0 && index < kParticleFieldCount ? &g_fields[index] : nullptr;
}

std::mt19937& AdvFieldRandom() {
  // Made from the random device at first use, unless AdvFieldRandomSeed has already installed a
  // repeatable generator.
  if (!g_random) {
    std::random_device device;
    g_random = std::make_unique<std::mt19937>(device());
  }
  return *g_random;
}
void AdvFieldRandomSeed(uint32_t seed) { g_random = std::make_unique<std::mt19937>(seed); }

float AdvFieldUniform(float a, float b) {
  // The quotient is below 1, but rounding to float can lift the highest values to exactly 1, so b
  // itself can come out.
  const float g = float(double(uint32_t(AdvFieldRandom()())) / 4294967296.0);
  return a + (b - a) * g;
}

void AdvParticleFieldTarget(ParticleFieldEffect& e, KuvHandle sprite, int32_t x, int32_t y, int32_t w, int32_t h) {
  e.target = sprite;
  e.x = x;
  e.y = y;
  e.w = w;
  e.h = h;
  SpriteInfo info{};
  Kuv().KuvSpriteGetInfo(sprite, &info);
  e.targetWidth = info.imageWidth;
  e.targetHeight = info.imageHeight;
}

void AdvParticleFieldMapCopy(FieldMap& map, KuvHandle sprite) {
  KuvApi& kuv = Kuv();
  SpriteInfo info{};
  kuv.KuvSpriteGetInfo(sprite, &info);
  int pitch = 0, rows = 0;
  const uint32_t* pixels = kuv.KuvSpriteLock(sprite, &pitch, &rows);
  // Only the image part of each locked row is kept, packed without the padding, because MapAt
  // steps by the map's own width.
  map.width = pixels ? std::clamp(info.imageWidth, 0, pitch) : 0;
  map.height = pixels ? std::clamp(info.imageHeight, 0, rows) : 0;
  map.pixels.clear();
  // If either side is 0 the map becomes empty, and Ready then refuses the effect.
  if (map.width <= 0 || map.height <= 0) map.width = map.height = 0;
  map.pixels.reserve(size_t(map.width) * size_t(map.height));
  for (int32_t y = 0; y < map.height; ++y)
    map.pixels.insert(map.pixels.end(), pixels + size_t(y) * size_t(pitch), pixels + size_t(y) * size_t(pitch) + size_t(map.width));
  if (pixels) kuv.KuvSpriteUnlock(sprite);
}

bool AdvParticleFieldParam(ParticleFieldEffect& e, int32_t t1Ms, int32_t t2Ms, int32_t flagA, int32_t flagB) {
  e.flagA = uint8_t(flagA);
  e.flagB = uint8_t(flagB);
  e.T1 = float(t1Ms) * 0.001f;
  e.T2 = float(t2Ms) * 0.001f;
  e.D = e.T2 - e.T1;
  // Emptied before the check, so a refused call leaves no particles from an earlier run.
  e.particles.clear();
  if (!Ready(e)) return false;
  KuvApi& kuv = Kuv();
  e.particles.reserve(size_t(std::max(e.targetWidth, 0)) * size_t(std::max(e.targetHeight, 0)));
  int pitch = 0, rows = 0;
  const uint32_t* pixels = kuv.KuvSpriteLock(e.target, &pitch, &rows);
  if (pixels) {
    const int32_t w = std::min(e.targetWidth, pitch), h = std::min(e.targetHeight, rows);
    for (int32_t r = 0; r < e.h; ++r) {
      for (int32_t c = 0; c < e.w; ++c) {
        // The area may reach outside the sprite; such pixels are passed over, and the 64-bit sums
        // cannot overflow.
        const int64_t px = int64_t(e.x) + c, py = int64_t(e.y) + r;
        if (px < 0 || py < 0 || px >= w || py >= h) continue;
        const uint32_t v = pixels[size_t(py) * size_t(pitch) + size_t(px)];
        if ((v >> 24) < 16) continue;
        FieldParticle p{};
        p.x0 = p.x = float(px);
        p.y0 = p.y = float(py);
        p.blue = uint8_t(v);
        p.green = uint8_t(v >> 8);
        p.red = uint8_t(v >> 16);
        // peakAlpha keeps the original value, which both phases scale; alpha is overwritten as the
        // particle moves.
        p.alpha = p.peakAlpha = uint8_t(v >> 24);
        e.particles.push_back(p);
      }
    }
    kuv.KuvSpriteUnlock(e.target);
  }
  e.startClock = CommandNow();
  e.lastTime = 0.0f;
  return true;
}

void AdvParticleFieldUpdate(ParticleFieldEffect& e, int32_t flag, int32_t timeMs) {
  e.updateFlag = flag;
  const float t = float(timeMs) * 0.001f;
  const bool gathering = t >= e.T2;
  if (Ready(e)) {
    const float o = e.T1 > 0.0f ? std::clamp(t / e.T1, 0.0f, 1.0f) : 1.0f;
    // The particles advance even if the lock below fails.
    for (FieldParticle& p : e.particles) Step(e, p, t, o, gathering);
    KuvApi& kuv = Kuv();
    int pitch = 0, rows = 0;
    if (uint32_t* pixels = kuv.KuvSpriteLock(e.target, &pitch, &rows)) {
      const int32_t w = std::min(e.targetWidth, pitch), h = std::min(e.targetHeight, rows);
      for (const FieldParticle& p : e.particles) {
        // Pixels are overwritten, not blended, so drawing a faded particle would erase what lies
        // beneath it.
        if (p.alpha == 0) continue;
        const float fx = p.x + p.z * 0.5f, fy = p.y + p.z * 0.5f;
        if (!(fx > -1.0f && fy > -1.0f && fx < float(w) && fy < float(h))) continue;
        const int32_t px = int32_t(fx), py = int32_t(fy);
        pixels[size_t(py) * size_t(pitch) + size_t(px)] =
            uint32_t(p.alpha) << 24 | uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue;
      }
      kuv.KuvSpriteUnlock(e.target);
    }
  }
  e.lastTime = t;
}

// Leaves Ready false, so further updates only record their flag and time until a target and both
// maps are set again.
void AdvParticleFieldReset(ParticleFieldEffect& e) {
  e.particles.clear();
  e.emit.pixels.clear();
  e.force.pixels.clear();
  e.target = 0;
}
