// Group 0x0B, movies: the full-window video that holds the script until it
// ends, and movie sprites, movies drawn into a layer's sprite like an image
// (loaded by sp_set_ex's loader, which tries ".mpg" among its extensions).
#include <algorithm>
#include <cstdio>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/state/util.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/object/graphic_object.h"

namespace {

constexpr int32_t kVolumeMax = 10000;
constexpr int kMovieEnded = 0x04;
// The platform's master volume type that the window video uses.
constexpr int kVideoVolumeType = 0;

bool LayerIn(int32_t layer) { return uint32_t(layer) < uint32_t(kLayerCount); }

// The movie sprite of a layer's object, or 0 (for another object too).
KuvHandle MovieOf(const GraphicObject* o) {
  return o && Kuv().KuvMSpriteCheck(o->hSprite) ? o->hSprite : 0;
}

bool FastForward(GameContext* ctx) { return AdvFastForwardIs(ctx); }

// Runs a group-0x03 handler on the arguments on the stack.
int RunGraphHandler(GameContext* ctx, uint32_t code) {
  CommandHandler handler = AdvCommandTable().Find(code);
  return handler ? handler(ctx) : 0;
}

int MoviePlay(GameContext* ctx) {
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  const int flags = AdvArgPop(ctx) & 0xFFFF;
  char name[33] = {};
  AdvGetFileName(ctx, name, file, 1);
  UtilExtensionCut(name);
  if (FastForward(ctx) || AdvStartupSettings().movieSkip) return 1;
  // A voice may have lowered the music; the video plays over its full level.
  AdvEngineHooks().sound.bgmVolumeRestore(ctx);
  KuvApi& kuv = Kuv();
  bool started = false;
  for (const char* extension : {".wmv", ".mpg"}) {
    char path[64];
    std::snprintf(path, sizeof path, "%s%s", name, extension);
    if (kuv.KuvVideoPlay(path, flags)) {
      CommandTrace("movie_play  %s", path);
      started = true;
      break;
    }
  }
  if (!started) CommandTraceTo(0, "error movie_play [%s]", name);
  // The main task waits while the video plays; after a failure the script
  // goes on in the next frame.
  ctx->cursor.stop = 1;
  return 1;
}

int MspSet(GameContext* ctx) {
  int32_t image[5];
  for (int32_t& v : image) v = AdvArgPop(ctx);
  const int32_t loop = AdvArgPop(ctx), start = AdvArgPop(ctx), end = AdvArgPop(ctx);
  // The first five go back for sp_set_ex, to pop in the same order.
  for (int n = 4; n >= 0; --n) AdvArgPush(ctx, image[n]);
  RunGraphHandler(ctx, CMD_sp_set_ex);
  const int32_t layer = image[1];
  GraphicObject* o = GraphLayerObject(ctx, layer);
  if (!o) {
    AdvSetResult(ctx, 0);
    return 0;
  }
  AdvGraphicApply(o);
  LayerRecord& r = ctx->layers[layer];
  r.flags |= kLayerMovie;
  r.movieLoop = loop;
  KuvApi& kuv = Kuv();
  kuv.KuvMSpriteSetLoopPoint(o->hSprite, uint32_t(start), uint32_t(end));
  const int played = kuv.KuvMSpritePlay(o->hSprite, loop);
  // While fast-forwarding the loader makes size records, which do not play.
  const int result = FastForward(ctx) ? 1 : played;
  AdvSetResult(ctx, result);
  if (!result) {
    CommandTraceTo(0, "error msp_set loop[%d], sp[%d], ep[%d]", loop, start, end);
    return 0;
  }
  CommandTrace("msp_set loop[%d], sp[%d], ep[%d]", loop, start, end);
  return 1;
}

int MspCls(GameContext* ctx) {
  const int result = RunGraphHandler(ctx, CMD_sp_cls);
  CommandTrace("msp_cls");
  return result;
}

// The wait keeps the layer number, not its object: a clear frees the object
// and a new image may reuse it, so the layer is looked at again each frame,
// and a layer that no longer holds a movie sprite ends the wait.
int MspWait(GameContext* ctx) {
  ctx->cursor.stop = 1;
  MovieRunWords& m = ctx->movieRun;
  const uint32_t callPc = ctx->cursor.pc;
  KuvApi& kuv = Kuv();
  // A word left by another call (its script moved on) is no wait of this one.
  if (m.waitLayer == 0 || m.waitPc != callPc) {
    m.waitLayer = 0;
    const int32_t layer = AdvArgPop(ctx);
    if (!LayerIn(layer)) return 1;
    const GraphicObject* o = GraphLayerObject(ctx, layer);
    if (!o) return 1;
    const KuvHandle sprite = MovieOf(o);
    if (!sprite) {
      CommandTrace("not msp %d", layer);
      return 1;
    }
    // A looping movie ends at the end of its current pass.
    kuv.KuvMSpriteSetLoop(sprite, 0);
    CommandTrace("msp_wait %d", layer);
    if (AdvScriptRetry(ctx)) {
      m.waitLayer = layer + 1;
      m.waitPc = callPc;
    }
    return 1;
  }
  const KuvHandle sprite = MovieOf(GraphLayerObject(ctx, m.waitLayer - 1));
  if (!sprite || (kuv.KuvMSpriteGetState(sprite) & kMovieEnded) || AdvSkipIs(ctx) != 0) {
    m.waitLayer = 0;
    return 1;
  }
  if (!AdvScriptRetry(ctx)) m.waitLayer = 0;
  return 1;
}

int Lock(GameContext* ctx, bool on, const char* trace) {
  const int32_t layer = AdvArgPop(ctx);
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  if (!o) return 1;
  if (const KuvHandle sprite = MovieOf(o)) {
    if (on)
      Kuv().KuvMSpriteLock(sprite);
    else
      Kuv().KuvMSpriteUnlock(sprite);
  }
  CommandTrace(trace, layer);
  return 1;
}
int MspLock(GameContext* ctx) { return Lock(ctx, true, "msp_lock %d"); }
int MspUnlock(GameContext* ctx) { return Lock(ctx, false, "msp_unlock %d"); }

int MspPlay(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), loop = AdvArgPop(ctx);
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  if (!o) return 1;
  const KuvHandle sprite = MovieOf(o);
  if (!sprite) {
    CommandTraceTo(0, SJ("msp_play : 初期化していないレイヤーを指定しました。").c_str());
    return 1;
  }
  LayerRecord& r = ctx->layers[layer];
  r.flags |= kLayerMovie;
  r.movieLoop = loop;
  Kuv().KuvMSpritePlay(sprite, loop);
  CommandTrace("msp_play %d, %d", layer, loop);
  return 1;
}

int MspStop(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  if (const KuvHandle sprite = MovieOf(GraphLayerObject(ctx, layer))) {
    Kuv().KuvMSpriteStop(sprite);
    CommandTrace("msp_stop %d", layer);
  }
  return 1;
}

int MovieSetVolumeType(GameContext* ctx) {
  Kuv().KuvSetVideoVolumeType(AdvArgPop(ctx));
  return 1;
}

int MovieSetVolume(GameContext* ctx) {
  const int64_t volume = int64_t(AdvArgPop(ctx)) * 100;
  MovieRunWords& m = ctx->movieRun;
  m.volume = int32_t(std::clamp<int64_t>(volume, 0, kVolumeMax));
  Kuv().KuvSoundSetVolume(m.mute ? 0 : m.volume, kVideoVolumeType);
  CommandTrace("movie_set_volume  %d", m.volume);
  return 1;
}

int MovieGetVolume(GameContext* ctx) {
  const int32_t volume = int32_t(int64_t(ctx->movieRun.volume) * 100 / kVolumeMax);
  AdvSetResult(ctx, volume);
  CommandTrace("[%d] movie_get_volume", volume);
  return 1;
}

int MovieMute(GameContext* ctx) {
  MovieRunWords& m = ctx->movieRun;
  m.mute = AdvArgPop(ctx);
  Kuv().KuvSoundSetVolume(m.mute ? 0 : m.volume, kVideoVolumeType);
  CommandTrace("movie_mute %d", m.mute);
  return 1;
}

// The layer's object for the two questions; -1 after the command's error
// trace for a layer outside the table or without an object.
const GraphicObject* AskedObject(GameContext* ctx, int32_t layer, const char* command) {
  if (!LayerIn(layer)) {
    CommandTraceTo(0, "error: %s %d", command, layer);
    return nullptr;
  }
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  if (!o) CommandTraceTo(0, "error: %s %d / no image", command, layer);
  return o;
}

int MspGetState(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx);
  const GraphicObject* o = AskedObject(ctx, layer, "msp_get_state");
  const KuvHandle sprite = MovieOf(o);
  AdvSetResult(ctx, !o ? -1 : sprite ? Kuv().KuvMSpriteGetState(sprite) : 0);
  return 1;
}

int MspSetVolume(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), volume = AdvArgPop(ctx);
  const GraphicObject* o = AskedObject(ctx, layer, "msp_set_volume");
  const KuvHandle sprite = MovieOf(o);
  if (sprite) Kuv().KuvMSpriteSetVolumeEx(sprite, std::clamp(volume, 0, 100));
  AdvSetResult(ctx, !o ? -1 : sprite ? 1 : 0);
  return 1;
}

}  // namespace

void RegisterMovieCommands(CommandTable& table) {
  table.Set(CMD_movie_play, MoviePlay);
  table.Set(CMD_msp_set, MspSet);
  table.Set(CMD_msp_cls, MspCls);
  table.Set(CMD_msp_wait, MspWait);
  table.Set(CMD_msp_lock, MspLock);
  table.Set(CMD_msp_unlock, MspUnlock);
  table.Set(CMD_msp_play, MspPlay);
  table.Set(CMD_msp_stop, MspStop);
  table.Set(CMD_movie_set_volume_type, MovieSetVolumeType);
  table.Set(CMD_movie_set_volume, MovieSetVolume);
  table.Set(CMD_movie_get_volume, MovieGetVolume);
  table.Set(CMD_movie_mute, MovieMute);
  table.Set(CMD_msp_get_state, MspGetState);
  table.Set(CMD_msp_set_volume, MspSetVolume);
}
