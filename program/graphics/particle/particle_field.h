// The particle field: the pixels of a rectangle of a layer sprite leave in
// the order of a grey emit map, fly sideways towards targets pushed by a
// force map plus chance and fade, then gather back and fade in. A list of
// exactly one effect (index 0), module state for the whole run.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "kuv/include/kuv.h"

struct FieldMap {
  int32_t width, height;
  std::vector<uint32_t> pixels;
};

struct FieldParticle {
  float x0, y0, z0;
  float x, y, z;
  float tx, ty, tz;
  float dx, dy, dz;
  uint8_t red, green, blue, alpha;
  uint8_t peakAlpha;
  uint8_t started;
  uint8_t spare[2];
  float startTime;
  float life;
};
static_assert(sizeof(FieldParticle) == 64);

struct ParticleFieldEffect {
  FieldMap emit, force;
  std::vector<FieldParticle> particles;
  int32_t updateFlag;
  KuvHandle target;
  int32_t targetWidth, targetHeight;
  int32_t x, y, w, h;
  uint8_t flagA, flagB;
  float T1, T2, D;
  uint32_t startClock;
  float lastTime;
};

constexpr int kParticleFieldCount = 1;
// The effect of an index, null outside the list.
ParticleFieldEffect* AdvParticleField(int32_t index);

// The program's one generator (seeded from the system's random source on
// first use) and U(a, b) = a + (b - a) x g, g one 32-bit draw / 2^32.
std::mt19937& AdvFieldRandom();
void AdvFieldRandomSeed(uint32_t seed);
float AdvFieldUniform(float a, float b);

void AdvParticleFieldTarget(ParticleFieldEffect& e, KuvHandle sprite, int32_t x, int32_t y, int32_t w, int32_t h);
// A copy of the sprite's pixels into the map.
void AdvParticleFieldMapCopy(FieldMap& map, KuvHandle sprite);
// Sets the times and builds the particles; false (nothing built) without a
// target, an emit map and a force map.
bool AdvParticleFieldParam(ParticleFieldEffect& e, int32_t t1Ms, int32_t t2Ms, int32_t flagA, int32_t flagB);
void AdvParticleFieldUpdate(ParticleFieldEffect& e, int32_t flag, int32_t timeMs);
void AdvParticleFieldReset(ParticleFieldEffect& e);
