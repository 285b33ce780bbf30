// Group 0x03, images loaded on the work thread: sp_load and sp_load_wait.
//
// The command clears the layer, allocates its object and posts a job naming
// the object by pool index and generation. The job decodes without the
// render lock and publishes into the object under it, lFileNo last; a job
// whose object was cleared or reused meanwhile releases its sprite instead.
// Nothing sleeps inside the render lock: sp_load_wait retries its call in
// later frames.
#include <cstring>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/render_lock.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"
#include "program/graphics/object/sprite_load.h"

namespace {

constexpr uint32_t kWaitLimitMs = 3000;

struct LoadJob {
  GameContext* ctx;
  uint32_t file;
  int32_t layer;
  int32_t now;
  int32_t index;
  uint32_t generation;
};

// The wait in progress: its layer and start, and the program counter after
// its call, by which a retry knows itself (its argument was popped by the
// first run of the call).
struct LoadWait {
  bool active;
  int32_t layer;
  uint32_t start;
  uint32_t pc;
};
LoadWait g_wait;

// Per layer, the generation of the object a job is loading into (0: none).
// Read and written under the render lock only; lFileNo cannot tell, since
// File.dat record 0 is a valid image.
uint32_t g_inFlight[kLayerCount];

bool InFlight(int32_t layer) {
  const uint32_t g = g_inFlight[layer];
  return g != 0 && g == AdvGraphicGeneration(kPoolSystem + layer);
}

bool Current(const LoadJob& job) {
  const LayerRecord& r = job.ctx->layers[job.layer];
  return AdvGraphicGeneration(job.index) == job.generation && r.object == uint32_t(job.index) + 1;
}

void RunJob(void* arg) {
  auto* job = static_cast<LoadJob*>(arg);
  KuvApi& kuv = Kuv();
  AdvRenderLockEnter();
  GameContext* ctx = job->ctx;
  char key[33] = {};
  GraphImage image;
  if (Current(*job)) {
    GraphImageResolve(ctx, job->file, AdvLayerPriority(ctx, job->layer), &image);
    std::memcpy(key, image.key, sizeof key);
  }
  // Decoded without the lock (given up by the loader on the work thread).
  const KuvHandle sprite =
      key[0] ? AdvSpriteLoadLocked(image.name, GraphScreenWidth(), GraphScreenHeight(), image.priority) : 0;
  if (!Current(*job)) {
    if (sprite) kuv.KuvSpriteRelease(kuv.KuvRenderGetActive(), sprite);
  } else {
    LayerRecord& r = ctx->layers[job->layer];
    GraphicObject* o = AdvLayerObject(&r);
    if (!sprite) {
      // Detached at once: nothing waits for a load that failed.
      AdvGraphicRelease(o);
      AdvLayerAttach(&r, nullptr);
    } else {
      o->hSprite = sprite;
      SpriteInfo info{};
      kuv.KuvSpriteGetInfo(sprite, &info);
      const GraphicInfo& rec = image.record;
      AdvGraphicBasePos(o, int32_t(info.x) + rec.x, int32_t(info.y) + rec.y, 0, info.x + float(rec.x),
                        info.y + float(rec.y), 0);
      AdvGraphicTakeSprite(o, &rec);
      AdvGraphicSetInfo(o, &rec, kInfoAll);
      GraphFileNoSet(o, job->file, image.key);  // lFileNo last: the load is published
    }
  }
  if (g_inFlight[job->layer] == job->generation) g_inFlight[job->layer] = 0;
  CommandTrace("sp_load  %s, %d, %d", key, job->layer, job->now);
  AdvRenderLockLeave();
  kuv.KuvMemoryFree(job);
}

int SpLoad(GameContext* ctx) {
  const uint32_t file = uint32_t(AdvArgPop(ctx));
  const int32_t layer = AdvArgPop(ctx), now = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  if (file == kNoImage) return 1;
  LayerRecord& r = ctx->layers[layer];
  if (AdvLayerObject(&r)) AdvLayerClear(&r);
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
  AdvLayerAttach(&r, o);
  r.flags = kLayerAsyncLoad;
  KuvApi& kuv = Kuv();
  auto* job = static_cast<LoadJob*>(kuv.KuvMemoryAlloc(sizeof(LoadJob), 1));
  if (!job) {
    AdvGraphicRelease(o);
    AdvLayerAttach(&r, nullptr);
    return 0;
  }
  *job = LoadJob{ctx, file, layer, now, o->index, AdvGraphicGeneration(o->index)};
  g_inFlight[layer] = job->generation;
  if (now || !kuv.KuvAttachWorkProcess(RunJob, job)) RunJob(job);
  return 1;
}

int SpLoadWait(GameContext* ctx) {
  const uint32_t now = CommandNow();
  LoadWait& w = g_wait;
  if (!w.active || w.pc != ctx->cursor.pc) {
    const int32_t layer = AdvArgPop(ctx);
    if (!GraphLayerOk(layer)) return 0;
    w = LoadWait{true, layer, now, ctx->cursor.pc};
  }
  // Until the job has published its image or failed (the layer emptied).
  if (InFlight(w.layer) && now - w.start < kWaitLimitMs && AdvScriptRetry(ctx)) {
    ctx->cursor.stop = 1;
    return 1;
  }
  const int32_t layer = w.layer;
  const uint32_t waited = now - w.start;
  w = LoadWait{};
  CommandTrace("sp_load_wait  %d : time %d", layer, int32_t(waited));
  return 1;
}

}  // namespace

void RegisterGraphLoadCommands(CommandTable& table) {
  table.Set(CMD_sp_load, SpLoad);
  table.Set(CMD_sp_load_wait, SpLoadWait);
}
