/*
 * Turns the sufficiently opaque pixels of a sprite's rectangle into particles and moves them one
 * step per update, writing them back into the same sprite. Init checks the rectangle, stores the
 * parameters in the single module-wide effect and builds the particle array from the locked
 * pixels. An update first moves the particles whose delay is over and only then locks the sprite
 * to write pixels. Once an update finds no particle waiting or visible, later updates return at
 * once until the next init.
 */
#include "program/graphics/particle/particles.h"

#include <algorithm>
#include <new>

#include "program/engine/commands/command_helpers.h"

namespace {

constexpr size_t kReserved = 30000;
uint32_t g_random = 123456;
ParticleEffect g_effect{};

// The particles of the locked rectangle; false when the array cannot grow.
bool Build(ParticleEffect& e) {
  e.particles.clear();
  e.done = 0;
  KuvApi& kuv = Kuv();
  int pitch = 0, rows = 0;
  const uint32_t* pixels = kuv.KuvSpriteLock(e.sprite, &pitch, &rows);
  // A sprite that does not lock counts as built, with no particles; false is kept for lack of
  // memory.
  if (!pixels) return true;
  bool grown = true;
  try {
    if (e.particles.capacity() < kReserved) e.particles.reserve(kReserved);
    // The stated life ratio outside 0-1 would make the spare time negative.
    const float ratio = std::clamp(e.lifeRatio, 0.0f, 1.0f);
    const uint32_t m = uint32_t((1.0f - ratio) * float(e.duration));
    const int32_t y1 = std::min(e.y1, rows), x1 = std::min(e.x1, pitch);
    for (int32_t y = e.y0; y < y1; ++y) {
      for (int32_t x = e.x0; x < x1; ++x) {
        const uint32_t p = pixels[size_t(y) * size_t(pitch) + size_t(x)];
        if ((p >> 24) < 16) continue;
        PixelParticle q{};
        q.x = float(x);
        q.y = float(y);
        // Alpha 16-63 is raised to 64 and higher values stay, so 0x20FF0000 becomes 0x40FF0000.
        q.colour = (p >> 24) < 64 ? (p & 0xFFFFFFu) | 0x40000000u : p;
        const uint32_t r1 = AdvParticleRandom();
        // A spread of 1000 gives -500 to 499, so -1.0 to 0.998 pixels per update; a spread of 1
        // gives no speed.
        q.vx = float(double(int32_t(r1 % uint32_t(e.spreadX)) - (e.spreadX >> 1)) * 0.002);
        const uint32_t r2 = AdvParticleRandom();
        q.vy = float(double(int32_t(r2 % uint32_t(e.spreadY)) - (e.spreadY >> 1)) * 0.002);
        // Ratio 1 leaves no spare time, and the test keeps the modulo from dividing by zero.
        const uint32_t o = m != 0 ? AdvParticleRandom() % m : 0;
        q.life = uint16_t(uint32_t(float(e.duration) * ratio + float(o)));
        const uint32_t r4 = AdvParticleRandom();
        q.delay = (e.duration >> 10) * (r4 & 1023u);
        // Every particle must end within the duration: with 3000 ms, life 2000 and delay 1500
        // would end at 3500, so the delay becomes 1000.
        if (q.delay + q.life > e.duration) q.delay = e.duration - q.life;
        e.particles.push_back(q);
      }
    }
  } catch (const std::bad_alloc&) {
    // Caught here so that the unlock below still runs.
    e.particles.clear();
    grown = false;
  }
  kuv.KuvSpriteUnlock(e.sprite);
  return grown;
}

}  // namespace

uint32_t AdvParticleRandom() {
  g_random = g_random * 1664525u + 1013904223u;
  return g_random;
}
void AdvParticleRandomReset() { g_random = 123456; }
ParticleEffect& AdvParticleEffect() { return g_effect; }

bool AdvParticleInit(KuvHandle sprite, const ParticleParams& p) {
  SpriteInfo info{};
  Kuv().KuvSpriteGetInfo(sprite, &info);
  const int32_t w = info.imageWidth, h = info.imageHeight;
  // The 64-bit sums keep a large x + width from wrapping past the check. A rejected rectangle
  // leaves the earlier effect as it was.
  const int64_t right = int64_t(p.x) + p.width, bottom = int64_t(p.y) + p.height;
  if (p.x < 0 || p.x >= w || right < 0 || right > w || p.y < 0 || p.y >= h || bottom < 0 || bottom > h) {
    CommandTraceTo(0, "*** ERROR sp_particle_init over rect (%d, %d, %d, %d)", p.x, p.y, p.width, p.height);
    return false;
  }
  ParticleEffect& e = g_effect;
  e.sprite = sprite;
  e.x0 = p.x;
  e.y0 = p.y;
  e.x1 = int32_t(right);
  e.y1 = int32_t(bottom);
  e.spriteWidth = w;
  e.spriteHeight = h;
  e.duration = p.duration;
  e.lifeRatio = float(p.lifeRatio) / 1000.0f;
  e.gravity = float(p.gravity) / 1000.0f;
  // The spreads are divisors of a modulo in the build, so 0 becomes 1.
  e.spreadX = p.spreadX ? p.spreadX : 1;
  e.spreadY = p.spreadY ? p.spreadY : 1;
  e.drift = float(p.drift) / 1000.0f;
  e.reserve = float(p.reserve) / 1000.0f;
  const uint32_t start = CommandNow();
  if (!Build(e)) {
    CommandTraceTo(0, "*** ERROR sp_particle_init NOT enough memory");
    return false;
  }
  CommandTraceTo(0, "sp_particle_init  %d ms / %d nums", int32_t(CommandNow() - start), int32_t(e.particles.size()));
  return true;
}

void AdvParticleUpdate(uint32_t t) {
  ParticleEffect& e = g_effect;
  if (e.done) return;
  bool allDone = true;
  // Read once: the particles' byte fields may alias the effect's words.
  const float driftStep = e.drift * 0.05f, gravity = e.gravity;
  const float width = float(e.spriteWidth), height = float(e.spriteHeight);
  for (PixelParticle& q : e.particles) {
    q.state = 0;
    if (t < q.delay) {
      q.state = 2;
      allDone = false;
      continue;
    }
    const uint32_t elapsed = t - q.delay;
    if (elapsed >= q.life) continue;
    q.vx += driftStep;
    q.vy += gravity;
    q.x += q.vx;
    q.y += q.vy;
    // Skipped for this update only: the particle keeps moving and may come back while the effect
    // runs.
    if (q.x < 0.0f || q.x >= width || q.y < 0.0f || q.y >= height) continue;
    const uint32_t remaining = q.life - elapsed;
    const uint32_t alpha = q.colour >> 24;
    q.alpha = uint8_t(remaining >= 100 ? alpha : uint32_t(float(remaining) * 0.01f * float(alpha)));
    if (q.alpha == 0) continue;
    q.state = 1;
    allDone = false;
  }
  e.done = allDone ? 1 : 0;
  if (e.done) return;
  KuvApi& kuv = Kuv();
  int pitch = 0, rows = 0;
  uint32_t* pixels = kuv.KuvSpriteLock(e.sprite, &pitch, &rows);
  if (!pixels) return;
  for (const PixelParticle& q : e.particles) {
    if (q.state == 0) continue;
    const int32_t x = int32_t(q.x), y = int32_t(q.y);
    // The lock's own size bounds the write, since the sprite size was stored at init.
    if (x < 0 || y < 0 || x >= pitch || y >= rows) continue;
    pixels[size_t(y) * size_t(pitch) + size_t(x)] = q.colour;
  }
  kuv.KuvSpriteUnlock(e.sprite);
}
