// A builder-made script loaded into a fresh game state, with lists, counted
// memory, a clock and the task data served by the platform double, run frame
// by frame the way the scheduler runs it: message dispatch, the script
// thread, then the main step.
#pragma once
#include <string>

#include "tests/support/engine_fixture.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/script_thread.h"
#include "host/sjis.h"
#include "program/engine/vm/vm.h"
#include "program/main/modules.h"

struct VmScript : LoadedScript {
  static constexpr uint32_t kFrameMs = 16;

  explicit VmScript(const std::string& source) : LoadedScript(source) {
    kuv.ServeLists();
    kuv.ServeClock();
    kuv.ServeTaskData(gs.get());
    ctx->taggedList = kuv.table.KuvListCreate();
    AdvModulesInstall();
    AdvScriptReset(ctx);
    kuv.traces.clear();  // the stand-ins of the set-up's reset
  }
  ~VmScript() {
    AdvTaggedListFreeAll(ctx);
    kuv.table.KuvListRelease(ctx->taggedList);
    ctx->taggedList = nullptr;
    AdvEngineHooksReset();
    AdvFrameHookSet(nullptr);
    AdvSchedulerPhaseSet(kPhaseMain);
  }

  void Frame() {
    kuv.now += kFrameMs;
    if (AdvMessageDispatch(ctx)) return;
    if (!AdvScriptThreadRun(ctx)) return;
    AdvSchedulerPhaseSet(kPhaseMain);
    AdvScriptRun(ctx);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  int32_t& W(int n) { return ctx->vars.workRegisters[n]; }
  int32_t& T(int n) { return ctx->vars.tempMemory[n]; }
  uint32_t Label(const std::string& name) { return kCodeBase + image.labelOffsets.at(name); }
  bool Traced(int window, const std::string& text) const {
    for (const std::string& t : kuv.TraceTexts(window))
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
};
