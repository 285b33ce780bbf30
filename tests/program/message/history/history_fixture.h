// The backlog page over the button world: the font double, a window layout,
// the sprite queries the page reads (rectangles, the sprite under the
// mouse, array releases), line images and voices, and lines put straight
// into the store.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "program/message/history/history_page.h"
#include "program/message/history/history_store.h"
#include "tests/program/message/button/button_fixture.h"
#include "tests/program/message/text/fake_font.h"

struct HistoryWorld : ButtonWorld {
  static constexpr const char* kSource =
      ".file AAAA\n.file JUMP\n.file ICON\n.file SEP\n.file FACE_SE\n.file EXTRA_SE\n"
      "@start:\nnop\nnop\nend\n@face:\nnop\nend\n@jump:\nnop\nend\n@jhover:\nnop\nend\n@arrive:\nnop\nend\n";

  FakeFont font{kuv};
  static inline KuvHandle under = 0;  // what KuvSpriteGetForeground answers

  HistoryWorld() : ButtonWorld(kSource) {
    kuv.table.KuvSpriteGetRect = [](KuvHandle h, KuvRect* out) {
      FakeKuv::Sprite* s = FakeKuv::Current()->SpriteOf(h);
      if (!s || !out) return 0;
      *out = KuvRect{0, 0, s->width, s->height};
      for (auto it = s->ops.rbegin(); it != s->ops.rend(); ++it)
        if (std::sscanf(it->c_str(), "SetRect %d %d %d %d", &out->left, &out->top, &out->right, &out->bottom) == 4)
          break;
      return 1;
    };
    kuv.table.KuvSpriteReleaseArray = [](KuvHandle list, KuvHandle* sprites, int n) {
      for (int i = 0; i < n; ++i) {
        if (sprites[i]) FakeKuv::Current()->table.KuvSpriteRelease(list, sprites[i]);
        sprites[i] = 0;
      }
      return 1;
    };
    under = 0;
    kuv.table.KuvSpriteGetForeground = [](int, int, int) -> KuvHandle { return under; };
    kuv.table.KuvInputGetMouseX = [] { return 100; };
    kuv.table.KuvInputGetMouseY = [] { return 100; };
    for (const char* name : {"JUMP.png", "IC12.png", "IC99.png"}) kuv.loadable[name] = {40, 120};
    kuv.loadable["ICON.png"] = {16, 16};
    kuv.loadable["SEP.png"] = {200, 4};
    for (const char* name : {"VO12A.ogg", "VOB1.ogg", "OTHER.ogg", "FACE_SE.wav", "EXTRA_SE.wav"})
      kuv.AddSound(name);
    SoundState& s = ctx->sound;
    s.masterVolume = s.voiceVolume = 10000;
    s.masterOn = s.voiceOn = 1;
    TextWindow& w = ctx->textWindow;
    w.fontSize = 24;
    w.width = 400;
    w.height = 100;
  }
  ~HistoryWorld() { AdvHistoryReset(ctx); }

  HistoryPage& page() { return ctx->history.page; }

  // A committed line as the text commands leave it; name null = nameless.
  void Line(const char* name, const char* text, const char* voice = "", int32_t id = -1, uint32_t face = 1) {
    AdvHistoryAppend(ctx, nullptr, kHistoryPush);
    AdvHistoryAppend(ctx, name, kHistoryName);
    AdvHistoryAppend(ctx, text, kHistoryText);
    HistoryEntry& e = ctx->history.entries[0];
    std::snprintf(e.voice, sizeof e.voice, "%s", voice);
    e.historyId = id;
    e.faceButton = face;
    e.scriptPoint = 0x100 + uint32_t(ctx->history.count);
    ++ctx->history.count;
  }

  // history_init with name (0, 0), text (10, 30), icon (-20, 4), spacing 6.
  void Layout(int32_t spacing = 6) {
    ASSERT_EQ(Run(CMD_history_init, {0, 0, 10, 30, -20, 4, spacing, 0x112233, 0x445566}), 1);
  }

  // The last position, rectangle and visibility of a sprite.
  std::string LastOp(KuvHandle h, const std::string& prefix) {
    FakeKuv::Sprite* s = kuv.SpriteOf(h);
    if (!s) return "";
    for (auto it = s->ops.rbegin(); it != s->ops.rend(); ++it)
      if (it->rfind(prefix, 0) == 0) return *it;
    return "";
  }
  int32_t Bottom(KuvHandle h) {
    KuvRect r{};
    kuv.table.KuvSpriteGetRect(h, &r);
    return r.bottom;
  }
  bool Shown(KuvHandle h) { return LastOp(h, "ViewCtrl") == "ViewCtrl 1"; }
};
