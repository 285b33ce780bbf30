#include "program/graphics/hooks/graphic_hooks.h"

#include "program/graphics/data/graphic_data.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"

namespace {

// The main init's step: the module from its start (pool, live list, texts,
// the rotation mode of the device), then graphic.dat.
void DataLoad(GameContext* ctx) {
  AdvGraphicModuleInit(ctx, Kuv().Kuv3DIs() != 0);
  AdvLayerModuleInit();
  AdvGraphicInfoLoad();
}

}  // namespace

void AdvGraphicHooksInstall(EngineHooks& hooks) {
  GraphicHooks& g = hooks.graphic;
  g.dataLoad = DataLoad;
  g.dataRelease = [](GameContext*) { AdvGraphicInfoFree(); };
  g.clearFrameChannels = [](GameContext*) { AdvGraphicClearFrameChannels(); };
  g.update = AdvGraphicUpdate;
  g.applyAll = [](GameContext*) { AdvGraphicApplyAll(); };
  g.reset = AdvGraphicReset;
  // Movie sprites are the platform's.
  GraphicLaterEntries& later = AdvGraphicLater();
  later.movieLoad = [](KuvHandle list, const char* name, int priority) {
    return Kuv().KuvMSpriteLoad(list, name, priority);
  };
  later.movieInfoCreate = [](const char* name, int width, int height, int priority) {
    return Kuv().KuvMSpriteInfoCreate(name, width, height, priority);
  };
  later.moviePlay = [](KuvHandle sprite, int loop) { Kuv().KuvMSpritePlay(sprite, loop); };
}
