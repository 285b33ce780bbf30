// Hole wind: a circular hole grows from a centre and cuts a layer sprite's
// alpha away while sparks fly off inside it on a turbulent wind. One effect
// at a time, module state for the whole run.
#pragma once
#include <cstdint>
#include <vector>

#include "kuv/include/kuv.h"

struct HoleWindParticle {
  int32_t id;
  float x, y, z;
  float vx, vy, vz;  // pixels per second
  float size;        // in [1, 2.5), kept only
  float life, maxLife;
};

struct HoleWindEffect {
  std::vector<HoleWindParticle> particles;
  int32_t spawned;
  KuvHandle sprite;
  int32_t width, height;
  std::vector<uint32_t> source;  // the sprite's pixels at init
  float cx, cy;
  float radius, maxRadius;
  float spawn;
  float duration, elapsed;  // seconds
  uint8_t active;
  float clock;
  uint32_t lastTime;
};

// fmod(sin(n x 12.9898) x 43758.547, 1): the product and the scaling in
// single precision, the sine and the remainder in double, each rounded to
// single; in (-1, 1).
float AdvSinHash(int32_t n);
// One-dimensional value noise over the integer hash, smooth between the
// integers; in (-1, 1].
float AdvValueNoise(float x);

// Starts on the sprite (false when its pixels cannot be copied, after the
// trace).
bool AdvHoleWindInit(KuvHandle sprite, int32_t cx, int32_t cy, int32_t maxRadius, int32_t spawn, int32_t durationMs);
// One step for the script's time in ms since the start.
void AdvHoleWindUpdate(uint32_t time);
int AdvHoleWindIsEnd();
void AdvHoleWindUninit();
HoleWindEffect& AdvHoleWindEffect();
