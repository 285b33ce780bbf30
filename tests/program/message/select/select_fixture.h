// The choice module over the platform double: sprites, lists, clock, keys
// and a mouse of the double; caption sprites are 8 pixels a byte and 16
// high, and a sprite is hit inside its cell at its position while visible.
// Scripts run through the real step loop, one AdvScriptRun a frame.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/main/modules.h"
#include "program/message/select/select.h"
#include "tests/support/engine_fixture.h"

struct FakeChoicePlatform {
  int mouseX = -1, mouseY = -1;
  std::vector<std::pair<int, int>> cursorMoves;
  int inputClears = 0;

  static FakeChoicePlatform*& Current() {
    static FakeChoicePlatform* current = nullptr;
    return current;
  }

  explicit FakeChoicePlatform(KuvApi& t) {
    Current() = this;
    t.KuvSpriteCreateText = [](KuvHandle list, const char* text, int priority, uint32_t colour) -> KuvHandle {
      const std::string s = text ? text : "";
      if (s == "FAIL") return 0;
      FakeKuv* kuv = FakeKuv::Current();
      const KuvHandle h = kuv->table.KuvSpriteCreate(list, int(8 * s.size()), 16, priority);
      FakeKuv::Sprite* sprite = kuv->SpriteOf(h);
      sprite->name = "text:" + s;
      sprite->info.colour = colour;
      return h;
    };
    t.KuvSpriteReleaseArray = [](KuvHandle list, KuvHandle* sprites, int n) {
      for (int i = 0; i < n; ++i) {
        if (sprites[i]) FakeKuv::Current()->table.KuvSpriteRelease(list, sprites[i]);
        sprites[i] = 0;
      }
      return 1;
    };
    t.KuvSpriteRectSetPos = [](KuvHandle h, int column, int row) {
      FakeKuv::Sprite* s = FakeKuv::Current()->SpriteOf(h);
      if (!s) return 0;
      s->ops.push_back("RectSetPos " + std::to_string(column) + " " + std::to_string(row));
      return 1;
    };
    t.KuvSpriteHit = [](KuvHandle h, int x, int y, int) {
      FakeKuv::Sprite* s = FakeKuv::Current()->SpriteOf(h);
      if (!s || !s->info.visible) return 0;
      const int left = int(s->info.x), top = int(s->info.y);
      return x >= left && x < left + s->info.cellWidth && y >= top && y < top + s->info.cellHeight ? 1 : 0;
    };
    t.KuvCursorSetPos = [](int x, int y) {
      Current()->cursorMoves.emplace_back(x, y);
      Current()->mouseX = x;
      Current()->mouseY = y;
    };
    t.KuvInputGetMouseX = [] { return Current()->mouseX; };
    t.KuvInputGetMouseY = [] { return Current()->mouseY; };
    t.KuvInputClear = [] {
      ++Current()->inputClears;
      FakeKuv::Current()->keyPush = 0;
      FakeKuv::Current()->keyPull = 0;
    };
  }
  ~FakeChoicePlatform() { Current() = nullptr; }
};

struct ChoiceWorld : LoadedScript {
  FakeChoicePlatform platform{kuv.table};
  StartupSettings saved;

  explicit ChoiceWorld(const std::string& source) : LoadedScript(source) {
    kuv.ServeLists();
    kuv.ServeClock();
    kuv.ServeSprites();
    kuv.ServeInput();
    kuv.ServeSound();
    kuv.ServeTaskData(gs.get());
    kuv.now = 1000;
    kuv.loadable["CHOICE.png"] = {200, 40};
    saved = AdvStartupSettings();
    AdvStartupSettings().screenWidth = 1280;
    AdvStartupSettings().screenHeight = 720;
    ctx->taggedList = kuv.table.KuvListCreate();
    ctx->save.buffer1 = static_cast<uint8_t*>(kuv.table.KuvMemoryAlloc(kSaveBufferBytes, 1));
    ctx->save.buffer2 = static_cast<uint8_t*>(kuv.table.KuvMemoryAlloc(kSaveBufferBytes, 1));
    AdvModulesInstall();
    AdvGraphicLaterReset();
    AdvGraphicModuleInit(ctx, false);
    AdvLayerModuleInit();
    AdvScriptReset(ctx);
    ctx->save.screenThumbnail = 0;
    ctx->textWindow.buttonGroup = kTextNoButtonGroup;
    ctx->cursor.pc = At("start");
    kuv.traces.clear();
  }
  ~ChoiceWorld() {
    AdvSelectRelease(ctx);
    AdvTaggedListFreeAll(ctx);
    AdvGraphicModuleInit(nullptr, false);
    AdvLayerModuleInit();
    AdvGraphicLaterReset();
    kuv.table.KuvListRelease(ctx->taggedList);
    ctx->taggedList = nullptr;
    kuv.table.KuvMemoryFree(ctx->save.buffer1);
    kuv.table.KuvMemoryFree(ctx->save.buffer2);
    ctx->save.buffer1 = ctx->save.buffer2 = nullptr;
    AdvEngineHooksReset();
    AdvStartupSettings() = saved;
  }

  uint32_t At(const std::string& label) const { return kCodeBase + image.labelOffsets.at(label); }
  SelectState& S() { return ctx->select; }
  FakeKuv::Sprite* Sprite(KuvHandle h) { return kuv.SpriteOf(h); }
  FakeKuv::Sprite& Background(int i) { return *kuv.SpriteOf(S().backgrounds[i]); }
  FakeKuv::Sprite& Caption(int i) { return *kuv.SpriteOf(S().captions[i]); }
  int32_t W(int n) const { return ctx->vars.workRegisters[n]; }

  // One frame: the input of this frame, the input lock's expiry, the step.
  void Frame(uint32_t push = 0, uint32_t pull = 0) {
    kuv.now += 16;
    kuv.keyPush = push;
    kuv.keyPull = pull;
    ButtonSystem& b = ctx->buttons;
    if (b.lockLength != 0 && kuv.now - b.lockStart >= uint32_t(b.lockLength)) b.lockLength = 0;
    AdvScriptRun(ctx);
  }
  // The mouse onto the centre of item i's background.
  void Hover(int i) {
    const SpriteInfo& info = Background(i).info;
    platform.mouseX = int(info.x) + info.cellWidth / 2;
    platform.mouseY = int(info.y) + info.cellHeight / 2;
  }
  int Traced(int window, const std::string& text) const {
    int n = 0;
    for (const std::string& t : kuv.TraceTexts(window)) n += t == text;
    return n;
  }
  // The last "RectSetPos" of a sprite's operations, as "column row".
  static std::string LastRow(const FakeKuv::Sprite& s) {
    for (auto it = s.ops.rbegin(); it != s.ops.rend(); ++it)
      if (it->rfind("RectSetPos ", 0) == 0) return it->substr(11);
    return "";
  }
};
