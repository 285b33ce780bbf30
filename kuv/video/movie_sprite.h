// Movie sprites: a sprite whose pixels are the frames of a movie playing
// in the scene, drawn by priority like any other sprite and able to loop
// between two points.
#pragma once
#include <cstdint>
#include <memory>

#include "kuv/video/player.h"

namespace kuv {

struct SpriteRecord;

// The movie object of a movie sprite (counted memory).
struct MovieObject {
  std::unique_ptr<video::Player> player;
  uint32_t loopStart = 0;  // ms
  uint32_t loopEnd = 0;    // ms, the duration after the build
  int32_t width = 0, height = 0;
  int32_t lockFlag = 0;  // set by KuvMSpriteLock, not read
  int32_t loop = 0;
  int32_t state = 0;  // 0 built, 1 playing, 2 stopped, 6 ended
  char name[260] = {};
  video::VideoFrame frame;  // the frame taken last, reused
};

enum MovieState : int32_t { kMovieBuilt = 0, kMoviePlaying = 1, kMovieStopped = 2, kMovieEnded = 6 };

// Stops and joins the sprite's decoder and frees its movie object (the
// first step of a sprite's release); nothing without one.
void MovieSpriteRelease(SpriteRecord* s);

// The movie behind a movie sprite, or null (tests wait on its decoder).
video::Player* MoviePlayerOf(KuvHandle sprite);

// Copies a w x h frame into a store of rows rows pitch pixels apart,
// clipped to both.
void MovieCopyFrame(uint32_t* dst, int pitch, int rows, const uint32_t* src, int w, int h);

}  // namespace kuv
