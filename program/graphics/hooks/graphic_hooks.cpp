#include "program/graphics/hooks/graphic_hooks.h"

#include "program/graphics/data/graphic_data.h"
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
}
