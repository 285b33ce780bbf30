// A builder-made script run by the VM over the platform double's sprites,
// lists and clock, with every module installed as the game installs them.
#pragma once
#include <string>
#include <vector>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/main/modules.h"
#include "tests/support/engine_fixture.h"

// One call of KuvEffectEx; its fourth argument is not recorded.
struct EffectCall {
  int kind;
  uint32_t time;
  int parameter;
};

// The constructor serves the platform's lists, clock and sprites before it installs and resets the
// modules that use them. The destructor takes the same state down again, because settings, hooks
// and module state are global and would leak into the next test.
struct DisplayScript : LoadedScript {
  // The list is static because the recording function is a plain pointer without captures and
  // can't reach the fixture. The constructor empties it for each script.
  static std::vector<EffectCall>& Effects() {
    static std::vector<EffectCall> calls;
    return calls;
  }

  explicit DisplayScript(const std::string& source) : LoadedScript(source) {
    kuv.ServeLists();
    kuv.ServeClock();
    kuv.ServeSprites();
    kuv.ServeTaskData(gs.get());
    kuv.now = 1000;
    StartupSettings& settings = AdvStartupSettings();
    saved = settings;
    settings.screenWidth = 1280;
    settings.screenHeight = 720;
    settings.positionAdjust = 1;
    ctx->taggedList = kuv.table.KuvListCreate();
    AdvModulesInstall();
    AdvGraphicLaterReset();
    AdvGraphicModuleInit(ctx, false);
    AdvLayerModuleInit();
    AdvScriptReset(ctx);
    Effects().clear();
    kuv.table.KuvEffectEx = [](int kind, uint32_t time, int parameter, int) {
      Effects().push_back({kind, time, parameter});
      return 1;
    };
    // Drops what the setup traced, so tests see the script's own lines.
    kuv.traces.clear();
  }
  ~DisplayScript() {
    // The entries are freed while the list's handle is still valid; the list itself goes further
    // down.
    AdvTaggedListFreeAll(ctx);
    AdvGraphicModuleInit(nullptr, false);
    AdvLayerModuleInit();
    AdvGraphicLaterReset();
    kuv.table.KuvListRelease(ctx->taggedList);
    ctx->taggedList = nullptr;
    AdvEngineHooksReset();
    AdvStartupSettings() = saved;
  }
  StartupSettings saved;

  // One step of the script, up to its next stop.
  void Step() {
    // The clock moves first, so the first step runs at 1016.
    kuv.now += 16;
    AdvScriptRun(ctx);
  }
  int32_t& W(int n) { return ctx->vars.workRegisters[n]; }
  int32_t& T(int n) { return ctx->vars.tempMemory[n]; }
  GraphicObject* Object(int layer) { return AdvLayerObject(&ctx->layers[layer]); }
  FakeKuv::Sprite* SpriteOf(int layer) {
    GraphicObject* o = Object(layer);
    return o ? kuv.SpriteOf(o->hSprite) : nullptr;
  }
  // Also false for a handle whose sprite is gone, so it can't tell hidden from released.
  bool Visible(KuvHandle h) {
    FakeKuv::Sprite* s = kuv.SpriteOf(h);
    return s && s->info.visible;
  }
  int Queued() { return AdvDataEntryCount(ctx, kListDisplayQueue); }
  bool Traced(int window, const std::string& text) const {
    for (const std::string& t : kuv.TraceTexts(window))
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
};
