/*
 * Opens a round hole in one sprite and throws sparks from it, all on a single module record. Init
 * copies the sprite's pixels; each update turns the script time into a step that widens the
 * radius, clears alpha inside it, spawns and moves sparks, and draws them straight into the
 * sprite. Cutting and spawning consult the copy, so what earlier steps did to the sprite does not
 * change which pixels count. Init has to come before the updates, and uninit drops the copy and
 * the sparks.
 */
#include "program/graphics/particle/hole_wind.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "program/engine/commands/command_helpers.h"

namespace {

// Candidates of one spawn: the factor stays a number a script means, not
// a loop without end.
constexpr int64_t kSpawnCandidatesMax = 65536;
HoleWindEffect g_hole{};

float Hash(int32_t n) {
  // The arithmetic is unsigned so that it wraps instead of overflowing. The mask keeps 31 bits,
  // which map linearly from 1 at v = 0 down to about -1.
  const uint32_t m = (uint32_t(n) << 13) ^ uint32_t(n);
  const uint32_t v = (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return float(1.0 - double(v) / 1073741824.0);
}

bool Inside(int64_t x, int64_t y, int32_t w, int32_t h) { return x >= 0 && y >= 0 && x < w && y < h; }

// The disc of the current radius cut from the sprite where the source copy
// is not transparent; only offsets whose pixel lies in the sprite are
// visited.
void Cut(HoleWindEffect& e, uint32_t* pixels, int pitch, int rows) {
  const int32_t w = std::min(e.width, pitch), h = std::min(e.height, rows);
  const int64_t R = int64_t(e.radius);
  // Squared before truncation, so the fraction of the radius still counts: 2.5 gives R = 2 but R2
  // = 6, and the row at i = 2 then reaches one column to each side.
  const int64_t R2 = int64_t(double(e.radius) * double(e.radius));
  const int64_t cx = int64_t(e.cx), cy = int64_t(e.cy);
  const int64_t iFrom = std::max(-R, -cy), iTo = std::min(R, int64_t(h) - 1 - cy);
  const int64_t jFrom = std::max(-R, -cx), jTo = std::min(R, int64_t(w) - 1 - cx);
  for (int64_t i = iFrom; i <= iTo; ++i) {
    // The columns of this row with i^2 + j^2 <= R2: |j| <= floor(sqrt(R2 - i^2)).
    const int64_t left = R2 - i * i;
    if (left < 0) continue;
    // The floating-point root can land one off near a perfect square; the two loops settle it in
    // integers.
    int64_t span = int64_t(std::sqrt(double(left)));
    while (span * span > left) --span;
    while ((span + 1) * (span + 1) <= left) ++span;
    const int64_t from = std::max(jFrom, -span), to = std::min(jTo, span);
    // The copy's rows are e.width pixels long while the sprite's pitch comes from the current
    // lock, so each side is addressed with its own stride.
    const uint32_t* src = e.source.data() + size_t(cy + i) * size_t(e.width);
    uint32_t* dst = pixels + size_t(cy + i) * size_t(pitch);
    for (int64_t x = cx + from; x <= cx + to; ++x)
      if (src[x] >> 24) dst[x] &= 0x00FFFFFFu;
  }
}

void Spawn(HoleWindEffect& e) {
  // A spawn of 10 tries 50 candidates per step; zero or a negative value tries none.
  const int64_t n = std::min(int64_t(e.spawn * 5.0f), kSpawnCandidatesMax);
  for (int32_t k = 1; k <= n; ++k) {
    const float u1 = AdvSinHash(k + 1);
    // Negative hashes are rejected, which also keeps the square root valid. The root spreads
    // candidates evenly over the disc's area instead of crowding the centre. The hashes depend on
    // k alone, so each step tries the same directions, scaled by the current radius.
    if (u1 < 0.0f) continue;
    const float rr = std::sqrt(u1) * e.radius;
    const float angle = AdvSinHash(k) * 6.2831855f;
    const float c = std::cos(angle), s = std::sin(angle);
    const float px = c * rr + e.cx, py = s * rr + e.cy;
    // The limit is -1 because the conversion below truncates toward zero, taking -0.5 to pixel 0.
    // NaN fails the test as well.
    if (!(px > -1.0f && py > -1.0f && px < float(e.width) && py < float(e.height))) continue;
    const int32_t ix = int32_t(px), iy = int32_t(py);
    if (!Inside(ix, iy, e.width, e.height) || (e.source[size_t(iy) * size_t(e.width) + size_t(ix)] >> 24) < 16)
      continue;
    // The id runs on across steps, so speeds differ even though the candidate directions repeat.
    const int32_t id = e.spawned++;
    // Maps the hash from (-1, 1) to between 0 and spawn: 0.5 with a spawn of 10 gives 7.5.
    const float speed = AdvSinHash(id + 3) * e.spawn * 0.5f + e.spawn * 0.5f;
    HoleWindParticle p{};
    p.id = id;
    p.x = px;
    p.y = py;
    p.vx = c * speed;
    p.vy = s * speed;
    p.size = AdvSinHash(id + 4) * 1.5f + 1.0f;
    p.life = p.maxLife = e.duration;
    e.particles.push_back(p);
  }
}

void Step(HoleWindEffect& e, float dt, float T) {
  KuvApi& kuv = Kuv();
  int pitch = 0, rows = 0;
  // Without a lock the radius and the sparks still advance; only cutting and drawing are left out.
  uint32_t* pixels = e.sprite ? kuv.KuvSpriteLock(e.sprite, &pitch, &rows) : nullptr;
  if (e.active) {
    e.elapsed += dt;
    // A growth time of 0 is over at once.
    const float progress = e.duration > 0.0f ? std::min(1.0f, e.elapsed / e.duration) : 1.0f;
    e.radius = e.maxRadius * progress;
    if (pixels && !e.source.empty()) Cut(e, pixels, pitch, rows);
    if (!e.source.empty()) Spawn(e);
    // Cleared after the cut at full radius; later steps only move, age and draw the remaining
    // sparks.
    if (progress >= 1.0f) e.active = 0;
  }
  // The predicate also moves and ages each spark, relying on being applied exactly once per
  // element.
  std::erase_if(e.particles, [dt](HoleWindParticle& p) {
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.z += p.vz * dt;
    p.life -= dt;
    return p.life <= 0.0f;
  });
  // The wind changes the velocity after the move, so it takes effect in the next step. Its
  // vertical push is a fifth of the others.
  for (HoleWindParticle& p : e.particles) {
    p.vx += AdvValueNoise(p.y * 0.02f + T) * 30.0f * dt;
    p.vy += AdvValueNoise(p.x * 0.02f + T + 10.0f) * 30.0f * 0.2f * dt;
    p.vz += AdvValueNoise(p.z * 0.02f + T + 20.0f) * 30.0f * dt;
  }
  if (pixels) {
    const int32_t w = std::min(e.width, pitch), h = std::min(e.height, rows);
    for (const HoleWindParticle& p : e.particles) {
      if (!(p.x > -1.0f && p.y > -1.0f && p.x < float(w) && p.y < float(h))) continue;
      // Sparks with no life left were erased above, so maxLife is above zero here. Half the life
      // left gives alpha 127.
      const uint32_t alpha = uint32_t(p.life / p.maxLife * 255.0f);
      pixels[size_t(int32_t(p.y)) * size_t(pitch) + size_t(int32_t(p.x))] = alpha << 24 | 0xFFC896u;
    }
    kuv.KuvSpriteUnlock(e.sprite);
  }
}

}  // namespace

float AdvSinHash(int32_t n) {
  const float a = float(n) * 12.9898f;
  const float s = float(std::sin(double(a)));
  // fmod keeps the sign of its dividend, hence the negative results that Spawn rejects.
  const float m = s * 43758.547f;
  return float(std::fmod(double(m), 1.0));
}

float AdvValueNoise(float x) {
  const float fl = std::floor(x);
  const int32_t i = int32_t(fl);
  const float f = x - float(i);
  // Smoothstep weight with zero slope at both ends, so neighbouring cells join without a kink: f =
  // 0.25 gives 0.15625.
  const float w = (3.0f - 2.0f * f) * f * f;
  return (1.0f - w) * Hash(i) + w * Hash(int32_t(uint32_t(i) + 1u));
}

HoleWindEffect& AdvHoleWindEffect() { return g_hole; }

bool AdvHoleWindInit(KuvHandle sprite, int32_t cx, int32_t cy, int32_t maxRadius, int32_t spawn, int32_t durationMs) {
  HoleWindEffect& e = g_hole;
  KuvApi& kuv = Kuv();
  int pitch = 0, rows = 0;
  const uint32_t* pixels = kuv.KuvSpriteLock(sprite, &pitch, &rows);
  e.sprite = sprite;
  // The full pitch is taken as the width, so the copy is one contiguous block. A failed lock gives
  // size 0 and an empty copy, with which nothing is cut or spawned.
  e.width = pixels ? pitch : 0;
  e.height = pixels ? rows : 0;
  e.particles.clear();
  e.spawned = 0;
  e.clock = 0.0f;
  // Switched off before the copy, so running out of memory leaves the effect stopped.
  e.active = 0;
  try {
    e.source.assign(pixels, pixels + size_t(e.width) * size_t(e.height));
  } catch (const std::bad_alloc&) {
    e.source.clear();
    if (pixels) kuv.KuvSpriteUnlock(sprite);
    CommandTraceTo(0, "*** ERROR sp_hole_wind_init NOT enoutgh Memory");
    return false;
  }
  e.radius = 0.0f;
  e.elapsed = 0.0f;
  e.active = 1;
  e.cx = float(cx);
  e.cy = float(cy);
  e.maxRadius = float(maxRadius);
  e.spawn = float(spawn);
  e.duration = float(durationMs) / 1000.0f;
  if (pixels) kuv.KuvSpriteUnlock(sprite);
  // The first update's step is therefore the whole script time passed to it.
  e.lastTime = 0;
  return true;
}

void AdvHoleWindUpdate(uint32_t time) {
  HoleWindEffect& e = g_hole;
  // Time going backwards is a very large step: the hole completes.
  const float dt = float(time - e.lastTime) / 1000.0f;
  Step(e, dt, e.clock);
  e.lastTime = time;
  e.clock += dt;
}

// Compares the summed steps with the growth time, so sparks may still be alive when this returns
// 1.
int AdvHoleWindIsEnd() { return g_hole.clock >= g_hole.duration ? 1 : 0; }

void AdvHoleWindUninit() {
  HoleWindEffect& e = g_hole;
  // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
  std::vector<uint32_t>().swap(e.source);
  e.particles.clear();
  e.spawned = 0;
  // The hole ends with its copy.
  e.active = 0;
}
