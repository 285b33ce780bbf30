// The sound module over the platform double's channel model: a game state
// with a script image whose File.dat names the sounds, the module installed,
// commands run through the real command table.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/format.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"
#include "program/main/modules.h"
#include "tests/support/engine_fixture.h"

struct SoundWorld {
  FakeKuv kuv;
  TempFolder folder;
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
  scriptbuild::Image image;

  static constexpr const char* kFiles =
      ".file AAAA\n.file BGM_A\n.file BGM_B\n.file SE_A\n.file SE_B\n.file SE_LOOP\n.file SE_\n.file NONE\n";

  // files: the .file lines of File.dat (record 0 first); code: the script.
  explicit SoundWorld(const std::string& files = kFiles, const std::string& code = "nop\nnop\nend\n") {
    kuv.ServeSound();
    kuv.ServeClock();
    kuv.ServeInput();
    kuv.ServeLists();
    kuv.ServeTaskData(gs.get());
    AdvModulesInstall();
    AdvStartupSettings().screenWidth = 1280;
    // Record 0 is no sound's: a name operand of 0 means none.
    image = BuildInto(folder.path(), files + code);
    kuv.ServeFilesFrom(folder.path());
    EXPECT_EQ(AdvScriptLoad(ctx), 1);
    ctx->taggedList = kuv.table.KuvListCreate();
    ctx->cursor.pc = 24;
    ctx->vars.resultIndex = 1;
    for (const char* name : {"BGM_A.ogg", "BGM_B.ogg", "SE_A.wav", "SE_B.ogg", "SE_LOOP.ogg", "TONE.wav"})
      kuv.AddSound(name);
  }
  ~SoundWorld() {
    AdvTaggedListFreeAll(ctx);
    kuv.table.KuvListRelease(ctx->taggedList);
    AdvStartupSettingsReset();
  }

  uint32_t File(const std::string& name) const { return image.fileRecords.at(name); }

  // Runs a command with its arguments in pop order; the handler's answer.
  int Run(uint32_t code, std::vector<int32_t> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) AdvArgPush(ctx, *it);
    ctx->vars.workRegisters[1] = -12345;
    return AdvCommandTable().Find(code)(ctx);
  }
  int32_t Result() const { return ctx->vars.workRegisters[1]; }

  SoundState& sound() { return ctx->sound; }
  std::string Hex(SoundHandle h) const { return host::Format("%08X", h); }
  bool Logged(const std::string& line) const {
    for (const std::string& l : kuv.soundLog)
      if (l == line) return true;
    return false;
  }
  bool Traced(int window, const std::string& text) const {
    for (const std::string& t : kuv.TraceTexts(window))
      if (t == text) return true;
    return false;
  }
};
