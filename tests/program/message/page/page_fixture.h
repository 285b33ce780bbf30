// A page script run by the main task on the platform double: the window's
// sprites, the font double, sound channels, a read-bit map, the page's real
// per-frame update, and the words the page reads.
#pragma once
#include <string>
#include <vector>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/system/system_files.h"
#include "program/message/page/page_wait.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_life.h"
#include "tests/program/engine/commands/command_fixture.h"
#include "tests/program/message/text/fake_font.h"

constexpr uint32_t kKeyEnter = 0x4, kKeyPrimary = 0x00800000, kKeyCtrl = 0x8;

struct PageScript : CommandScript {
  FakeFont font{kuv};
  std::vector<uint8_t> readBits = std::vector<uint8_t>(64, 0);

  // The window is built by the script's first line; every test page starts
  // after it.
  explicit PageScript(const std::vector<std::string>& lines, int textSpeed = 10) : CommandScript(Source(lines)) {
    kuv.ServeSprites();
    kuv.ServeSound();
    AdvTextSettingsReset(true);
    AdvEngineHooks().text.waitUpdate = [](GameContext* c) { AdvTextWaitUpdate(c); };
    gs->textReadBits = readBits.data();
    gs->textReadBytes = uint32_t(readBits.size());
    Sys(kSysTextSpeed) = textSpeed;
    Sys(kSysAutoSpeed) = 40;
  }
  ~PageScript() {
    AdvTextRelease(ctx);
    AdvTextSettingsReset(true);
    gs->textReadBits = nullptr;
    gs->textReadBytes = 0;
  }
  static std::string Source(const std::vector<std::string>& lines) {
    std::vector<std::string> all = {"text_init 24, 10, 20, 301, 100, 0, 0, 0"};
    all.insert(all.end(), lines.begin(), lines.end());
    all.push_back("mov W9, 1");
    return Lines(all);
  }
  int32_t& Sys(int word) { return gs->system.words[word]; }
  TextWindow& Window() { return ctx->textWindow; }
  uint32_t Mode() { return ctx->textWindow.modeWord; }
  // One frame with these keys pushed (the push lasts one frame).
  void Press(uint32_t keys) {
    kuv.keyPush = keys;
    Frame();
    kuv.keyPush = 0;
  }
  // Frames of ms each until the mode word is 0 or n frames have passed.
  int FramesUntilEnded(int n) {
    for (int i = 1; i <= n; ++i) {
      Frame();
      if (Mode() == 0) return i;
    }
    return -1;
  }
  int Traces(const std::string& text) const {
    int n = 0;
    for (const std::string& t : kuv.TraceTexts(10)) n += t == text;
    return n;
  }
  void MarkRead(uint32_t unit) { readBits[unit / 8] |= uint8_t(1u << (unit % 8)); }
};
