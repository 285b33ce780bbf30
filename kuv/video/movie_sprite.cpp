// Movie sprites: the build, the exports and the movie draw callback.
#include "kuv/video/movie_sprite.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "host/error.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/render/device.h"
#include "kuv/render/render_list.h"
#include "kuv/sound/channel/sound_core.h"
#include "kuv/sound/channel/volume_law.h"
#include "kuv/sprite/sprite.h"

namespace kuv {

namespace {

constexpr int kMovieSoundType = 4;

MovieObject* MovieOf(const SpriteRecord* s) { return s ? static_cast<MovieObject*>(s->movie) : nullptr; }

void FreeMovie(MovieObject* m) {
  if (!m) return;
  m->~MovieObject();  // the player stops and joins its thread first
  KuvMemoryFree(m);
}

// Opens the movie into a new object; null when it cannot be played.
MovieObject* MovieBuild(const char* name, bool sound) {
  void* mem = KuvMemoryAlloc(sizeof(MovieObject), 1);
  if (!mem) return nullptr;
  auto* m = new (mem) MovieObject();
  std::snprintf(m->name, sizeof m->name, "%s", name);
  std::string error;
  m->player = video::Player::Open(name, sound, &error);
  if (!m->player) {
    FreeMovie(m);
    return nullptr;
  }
  m->width = m->player->Width();
  m->height = m->player->Height();
  m->loopStart = 0;
  m->loopEnd = static_cast<uint32_t>(std::clamp<int64_t>(m->player->DurationMs(), 0, UINT32_MAX));
  return m;
}

// The attenuation of an effective volume at the primary volume.
int32_t MovieAttenuation(int effective) {
  sound::SoundCore* s = sound::Sound();
  if (!s) return sound::kSilence;
  std::lock_guard<std::recursive_mutex> lock(s->lock);
  return sound::AttenuationOf(effective, s->primary);
}

int MasterVolume(int type) {
  sound::SoundCore* s = sound::Sound();
  if (!s) return 0;
  std::lock_guard<std::recursive_mutex> lock(s->lock);
  return sound::MasterOf(*s, type);
}

int MovieRun(MovieObject* m) {
  if (m->player->Run()) {
    m->state = kMoviePlaying;
    return 1;
  }
  m->state = kMovieStopped;
  return 0;
}

int MovieStop(MovieObject* m) {
  if (!m || !m->player) {
    DebuggerWrite("KuvMPegStop lpMC is Nullptr\n");
    return 0;
  }
  if (!m->player->Running()) return 1;
  m->player->Stop();
  m->state = kMovieStopped;
  DebuggerWrite("Mpeg Stop\n");
  return 1;
}

// Completion, in every frame whether the sprite is shown or not: a looping
// movie seeks once to its loop start, with the stop at its loop end, and
// runs on; a refused seek and a movie that does not loop end it.
void MovieComplete(MovieObject* m) {
  if (m->state != kMoviePlaying || !m->player->Ended()) return;
  if (m->loop && m->player->Seek(m->loopStart, m->loopEnd) && MovieRun(m)) return;
  MovieStop(m);
  m->state = kMovieEnded;
}

int MovieDraw(void* device, void* object) {
  SpriteRecord* s = SpriteFromHandle(static_cast<KuvHandle>(reinterpret_cast<uintptr_t>(object)));
  if (!s) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (MovieObject* m = MovieOf(s); m && m->player) {
    MovieComplete(m);
    // The newest due frame goes into the store on this thread, so the draw
    // never waits on the decoder and no frame is drawn half written.
    if (m->player->TakeDueFrame(&m->frame)) {
      SpritePixels px = SpriteSurfacePixels(s->surface);
      if (px.pixels) {
        s->locked.store(1);
        MovieCopyFrame(px.pixels, px.pitch, px.rows, m->frame.pixels.data(), m->width, m->height);
        if (const RenderDeviceOps* ops = CurrentDeviceOps()) ops->unlockSurface(CurrentDevice(), s->surface);
        s->locked.store(0);
      }
    }
  }
  SpriteDraw(device, object);
  return 1;
}

}  // namespace

void MovieCopyFrame(uint32_t* dst, int pitch, int rows, const uint32_t* src, int w, int h) {
  const int cw = std::min(w, pitch), ch = std::min(h, rows);
  if (cw <= 0 || ch <= 0) return;
  for (int y = 0; y < ch; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * pitch, src + static_cast<size_t>(y) * w, static_cast<size_t>(cw) * 4);
}

void MovieSpriteRelease(SpriteRecord* s) {
  if (!s) return;
  MovieObject* m = MovieOf(s);
  s->movie = nullptr;
  FreeMovie(m);
}

video::Player* MoviePlayerOf(KuvHandle sprite) {
  MovieObject* m = MovieOf(SpriteFromHandle(sprite));
  return m ? m->player.get() : nullptr;
}

}  // namespace kuv

using kuv::MovieObject;
using kuv::SpriteRecord;

namespace {

MovieObject* MovieOrError(KuvHandle sprite, SpriteRecord** record = nullptr) {
  SpriteRecord* s = kuv::SpriteOrError(sprite);
  if (record) *record = s;
  return s ? static_cast<MovieObject*>(s->movie) : nullptr;
}

}  // namespace

extern "C" KuvHandle KuvMSpriteLoad(KuvHandle list, const char* name, int priority) {
  if (!kuv::RenderListFromHandle(list)) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (!name || !*name) return 0;
  MovieObject* m = kuv::MovieBuild(name, true);
  if (!m) return 0;
  m->player->SetAttenuation(kuv::MovieAttenuation(kuv::MasterVolume(kuv::kMovieSoundType)));
  SpriteRecord* s = kuv::SpriteNew(priority);
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  if (s) s->surface = ops ? ops->createSurface(kuv::CurrentDevice(), m->width, m->height) : nullptr;
  if (!s || !s->surface) {
    kuv::SpriteFree(s);
    kuv::FreeMovie(m);
    return 0;
  }
  s->movie = m;
  s->imageWidth = s->cellWidth = m->width;
  s->imageHeight = s->cellHeight = m->height;
  s->rect = {0, 0, m->width, m->height};
  s->node = KuvRenderInsert(list, reinterpret_cast<void*>(static_cast<uintptr_t>(s->handle)), kuv::MovieDraw, priority);
  if (!s->node) {
    s->movie = nullptr;
    kuv::FreeMovie(m);
    kuv::SpriteSurfaceFree(s->surface);
    kuv::SpriteFree(s);
    return 0;
  }
  s->list = list;
  return s->handle;
}

extern "C" KuvHandle KuvMSpriteInfoCreate(const char* name, int width, int height, int priority) {
  if (name) {
    // Opened once for the frame size, and closed again.
    std::string error;
    std::unique_ptr<kuv::video::Player> p = kuv::video::Player::Open(name, false, &error);
    if (!p) return 0;
    width = p->Width();
    height = p->Height();
  }
  return KuvSpriteInfoCreate(nullptr, width, height, priority);
}

extern "C" int KuvMSpritePlay(KuvHandle sprite, int loop) {
  MovieObject* m = MovieOrError(sprite);
  if (!m) return 0;
  m->loop = loop;
  if (kuv::MovieRun(m)) return 1;
  kuv::MovieStop(m);
  return kuv::MovieRun(m);
}

extern "C" int KuvMSpriteStop(KuvHandle sprite) {
  MovieObject* m = MovieOrError(sprite);
  if (!m) return 0;
  kuv::MovieStop(m);
  return 1;
}

// Pausing is not offered: the flag only answers.
extern "C" int KuvMSpritePause(int flag) {
  if (flag) return 1;
  host::SetLastError(host::kErrorInvalidHandle);
  return 0;
}

extern "C" int KuvMSpriteSetLoop(KuvHandle sprite, int flag) {
  MovieObject* m = MovieOrError(sprite);
  if (!m) return 0;
  m->loop = flag;
  return 1;
}

extern "C" int KuvMSpriteIsLoop(KuvHandle sprite) {
  MovieObject* m = MovieOrError(sprite);
  return m ? m->loop : 0;
}

extern "C" int KuvMSpriteSetLoopPoint(KuvHandle sprite, uint32_t startMs, uint32_t endMs) {
  MovieObject* m = MovieOrError(sprite);
  if (!m) return 0;
  m->loopStart = startMs;
  if (endMs != 0) m->loopEnd = endMs;
  return 1;
}

extern "C" int KuvMSpriteGetState(KuvHandle sprite) {
  MovieObject* m = MovieOrError(sprite);
  return m ? m->state : 0;
}

extern "C" int KuvMSpriteCheck(KuvHandle sprite) {
  SpriteRecord* s = nullptr;
  MovieObject* m = MovieOrError(sprite, &s);
  return m ? 1 : 0;
}

extern "C" int KuvMSpriteLock(KuvHandle sprite) {
  MovieObject* m = MovieOrError(sprite);
  if (!m) return 0;
  m->lockFlag = 1;
  return 1;
}

extern "C" int KuvMSpriteUnlock(KuvHandle sprite) {
  MovieObject* m = MovieOrError(sprite);
  if (!m) return 0;
  m->lockFlag = 0;
  return 1;
}

// The volume law with an effective volume of volume percent of the type-4
// master volume; a volume above 100 % is clamped by the law.
extern "C" int KuvMSpriteSetVolume(KuvHandle sprite, int volume) {
  MovieObject* m = MovieOrError(sprite);
  if (!m || !m->player->HasAudio()) return 0;
  const int64_t effective = static_cast<int64_t>(volume) * kuv::MasterVolume(kuv::kMovieSoundType) / 100;
  m->player->SetAttenuation(kuv::MovieAttenuation(static_cast<int>(std::clamp<int64_t>(effective, -1, 1000000))));
  return 1;
}

extern "C" int KuvMSpriteSetVolumeEx(KuvHandle sprite, int volume) {
  MovieObject* m = MovieOrError(sprite);
  if (!m || !m->player->HasAudio()) return 0;
  const int64_t effective = static_cast<int64_t>(volume) * 100;
  m->player->SetAttenuation(kuv::MovieAttenuation(static_cast<int>(std::clamp<int64_t>(effective, -1, 1000000))));
  return 1;
}
