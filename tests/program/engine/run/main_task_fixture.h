// The main task on the platform double: a builder-made script loaded by
// AdvMainInit, frames run by AdvMainUpdate, and the modules that are not
// built replaced by hooks that record the order in which they run.
#pragma once
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/main_task.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/script_thread.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/vm.h"
#include "program/main/modules.h"

// What the recording hooks saw and what they answer.
struct HookLog {
  std::vector<std::string> order;
  int effectRunning = 0;
  int syncAction = 0;
  int buttonReacts = 0;
  int screenEffectEnds = 0;
  int lockDepth = 0;
  int lockEnters = 0;
};
inline HookLog g_log;

constexpr KuvHandle kRenderList = 0x20001;

// The modules as start-up installs them, then recorders over the entries
// the tests watch; the platform double serves a render list and counts the
// render lock.
inline void InstallRecordingHooks(FakeKuv& kuv) {
  g_log = HookLog{};
  AdvModulesInstall();
  EngineHooks& h = AdvEngineHooks();
  h.graphic.clearFrameChannels = [](GameContext*) { g_log.order.push_back("clear"); };
  h.sound.update = [](GameContext*) { g_log.order.push_back("sound"); };
  h.action.update = [](GameContext*) { g_log.order.push_back("action"); };
  h.anim.update = [](GameContext*) { g_log.order.push_back("anim"); };
  h.graphic.update = [](GameContext*) { g_log.order.push_back("graphic"); };
  h.graphic.followersUpdate = [](GameContext*) { g_log.order.push_back("follow"); };
  h.graphic.applyAll = [](GameContext*) { g_log.order.push_back("apply"); };
  h.text.waitUpdate = [](GameContext*) { g_log.order.push_back("textwait"); };
  h.effect.update = [](GameContext*) {
    g_log.order.push_back("effects");
    return g_log.screenEffectEnds;
  };
  h.platform.effectIs = [] { return g_log.effectRunning; };
  h.action.syncIs = [](GameContext*) { return g_log.syncAction; };
  h.buttons.update = [](GameContext*) {
    if (!g_log.buttonReacts) return 0;
    g_log.buttonReacts = 0;
    g_log.order.push_back("button");
    return 1;
  };
  kuv.table.KuvEffectEnableIs = [] { return 1; };  // transitions are on after start-up
  kuv.table.KuvRenderInit = [] { return kRenderList; };
  kuv.table.KuvRenderLockEnter = [] {
    ++g_log.lockDepth;
    ++g_log.lockEnters;
    return 1;
  };
  kuv.table.KuvRenderLockLeave = [] {
    --g_log.lockDepth;
    return 1;
  };
}

struct MainTask {
  static constexpr uint32_t kFrameMs = 16;
  FakeKuv kuv;
  TempFolder folder;
  GameStatePtr gs = NewGameState();
  scriptbuild::Image image;
  GameContext* ctx = &gs->ctx;

  explicit MainTask(const std::string& source) {
    image = BuildInto(folder.path(), source);
    kuv.ServeFilesFrom(folder.path());
    kuv.ServeLists();
    kuv.ServeClock();
    kuv.ServeInput();
    kuv.ServeTaskData(gs.get());
    AdvStartupSettingsReset();
    AdvCopyField(AdvStartupSettings().saveFolder, kSaveFolderSize, folder.path());
    AdvStartupSettings().screenWidth = 320;
    AdvStartupSettings().screenHeight = 180;
    InstallRecordingHooks(kuv);
    EXPECT_EQ(AdvMainInit(ctx), 0);
    kuv.traces.clear();  // the stand-ins of the init's reset
  }
  ~MainTask() {
    AdvMainRelease(ctx);
    AdvEngineHooksReset();
    AdvFrameHookSet(nullptr);
    AdvSchedulerPhaseSet(kPhaseMain);
    AdvClickLatchClear();
  }

  // One frame of the task walk; the order log starts afresh.
  void Frame() {
    g_log.order.clear();
    kuv.now += kFrameMs;
    AdvMainUpdate(ctx);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  int32_t& W(int n) { return ctx->vars.workRegisters[n]; }
  bool Called(const std::string& name) const {
    for (const std::string& c : kuv.calls)
      if (c == name) return true;
    return false;
  }
};
