// The pixel particles of one layer sprite's rectangle: every pixel opaque
// enough flies off with its own velocity, delay and lifetime, drawn back
// into the same sprite at each update. One effect at a time, module state
// that lives for the whole run (snapshots do not keep it).
#pragma once
#include <cstdint>
#include <vector>

#include "kuv/include/kuv.h"

struct PixelParticle {
  float x, y;
  float vx, vy;
  uint32_t colour;  // the source pixel, alpha raised to at least 64
  uint16_t life;    // ms after the delay
  uint8_t alpha;    // the faded alpha of the last update
  uint8_t state;    // 0 gone, 1 visible, 2 waiting for its delay
  uint32_t delay;   // ms from the effect's start
};
static_assert(sizeof(PixelParticle) == 28);

struct ParticleParams {
  int32_t x, y, width, height;
  uint32_t duration;
  int32_t lifeRatio, gravity, spreadX, spreadY, drift, reserve;  // thousandths, spreads as given
};

struct ParticleEffect {
  KuvHandle sprite;
  int32_t x0, y0, x1, y1;
  int32_t spriteWidth, spriteHeight;
  uint32_t duration;
  float lifeRatio, gravity;
  int32_t spreadX, spreadY;
  float drift, reserve;
  uint8_t done;
  std::vector<PixelParticle> particles;
};

// The module's generator: state x 1664525 + 1013904223, the new state given.
uint32_t AdvParticleRandom();
// Seed 123456 again, as at program start (tests).
void AdvParticleRandomReset();

// Checks the rectangle against the sprite's size, stores the parameters and
// builds the particles; false after its trace.
bool AdvParticleInit(KuvHandle sprite, const ParticleParams& params);
// One update at time t (ms since the start as the script counts it).
void AdvParticleUpdate(uint32_t t);
ParticleEffect& AdvParticleEffect();
