#include "kuv/sound/decode/fill.h"

#include <algorithm>
#include <cstring>

namespace kuv::sound {

namespace {

constexpr uint32_t kPrimeSilence = 128;

// The source's own bytes into a static buffer until it is full.
uint32_t StaticFill(SoundChannel& c, uint8_t* dst, uint32_t n) {
  uint32_t done = 0;
  while (done < n) {
    const uint32_t got = c.source->Read(dst + done, n - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

uint32_t StreamFill(SoundChannel& c, uint8_t* dst, uint32_t n) {
  if (!c.source) return 0;
  uint32_t done = 0;
  int emptyLoops = 0;  // loops that brought nothing: a loop with no data
  while (done < n) {
    if (c.readPosition < c.end) {
      const uint32_t want = std::min(n - done, c.end - c.readPosition);
      const uint32_t got = c.source->StreamRead(dst + done, want);
      done += got;
      c.readPosition += got;
      if (got == 0) c.readPosition = c.end;  // the source ended before its end point
      if (got > 0) emptyLoops = 0;
      if (c.readPosition < c.end) continue;
    }
    if (c.type == 0) {
      // A voice stream: silence for the rest, then its loop start.
      std::memset(dst + done, 0, n - done);
      c.source->StreamSeek(c.loopStart);
      c.readPosition = c.loopStart;
      return n;
    }
    if (c.type == 3 && c.loop && c.loopStart < c.end && emptyLoops++ < 2 && c.source->StreamSeek(c.loopStart)) {
      c.readPosition = c.loopStart;
      continue;
    }
    if (c.type == 3) c.endReached = 1;
    break;
  }
  return done;
}

void SoundFillHalf(SoundCore& s, SoundChannel& c, int part, bool stream) {
  if (!c.loaded || !c.source) return;
  const uint32_t half = stream ? kHalfBytes : c.bufferBytes;
  if (c.endReached) {
    if (c.type == 3 && c.playedPosition < c.end) {
      Region r;
      if (s.mixer.Lock(c.buffer, static_cast<uint32_t>(part) * half, half, &r)) {
        std::memset(r.first, 0, r.firstBytes);
        s.mixer.Unlock(c.buffer);
      }
    } else {
      c.command = kCmdRelease;  // played out: the thread releases it
    }
    return;
  }
  Region r;
  if (!s.mixer.Lock(c.buffer, static_cast<uint32_t>(part) * half, half, &r)) return;
  std::memset(r.first, 0, r.firstBytes);
  if (r.second) std::memset(r.second, 0, r.secondBytes);
  if (stream) {
    StreamFill(c, r.first, r.firstBytes);
    if (r.second) StreamFill(c, r.second, r.secondBytes);
  } else {
    StaticFill(c, r.first, r.firstBytes);
    if (r.second) StaticFill(c, r.second, r.secondBytes);
  }
  s.mixer.Unlock(c.buffer);
}

void SoundPrime(SoundCore& s, SoundChannel& c) {
  if (!c.loaded || !c.source) return;
  if (c.endReached) {
    c.command = kCmdRelease;
    return;
  }
  Region r;
  if (!s.mixer.Lock(c.buffer, 0, kHalfBytes, &r)) return;
  const uint32_t got = StreamFill(c, r.first, r.firstBytes);
  // What a short source leaves of the half is silence, not an older sound.
  std::memset(r.first + got, 0, r.firstBytes - got);
  std::memset(r.first, 0, std::min(kPrimeSilence, r.firstBytes));
  s.mixer.Unlock(c.buffer);
}

}  // namespace kuv::sound
