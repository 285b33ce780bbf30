// Texts on layers with the real platform's fonts and the software device:
// sp_text on an empty layer makes a sprite of the text's size with ink,
// draw_text inks only inside the layer's sprite.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "kuv/include/kuv.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/main/modules.h"
#include "tests/program/graphics/real_platform.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/render_list_fixture.h"

namespace {

class LayerTexts : public RenderListTest {
 protected:
  void SetUp() override {
    RenderListTest::SetUp();
    BindRealPlatform(kuv);
    ctx->taggedList = KuvListCreate();
    AdvModulesInstall();
    AdvGraphicLaterReset();
    AdvGraphicModuleInit(ctx, false);
    AdvLayerModuleInit();
    KuvFontSetFontSize(24);
  }
  void TearDown() override {
    AdvGraphicReset(ctx);
    AdvGraphicModuleInit(nullptr, false);
    AdvLayerModuleInit();
    KuvListRelease(ctx->taggedList);
    AdvEngineHooksReset();
    RenderListTest::TearDown();
  }

  // Runs a command with its arguments in pop order; its handler's answer.
  int Call(uint32_t code, std::initializer_list<int32_t> args) {
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) AdvArgPush(ctx, *it);
    ctx->vars.resultIndex = 0;
    return AdvCommandTable().Find(code)(ctx);
  }
  int32_t Text(int n, const char* text) {
    std::strcpy(ctx->vars.stringVariables[n], text);
    return int32_t(kStringVarFlag | uint32_t(n));
  }
  // Pixels of a sprite whose alpha is not 0, inside and outside a rect.
  void Ink(KuvHandle s, const KuvRect& r, int* inside, int* outside) {
    int pitch = 0, rows = 0;
    const uint32_t* px = KuvSpriteLock(s, &pitch, &rows);
    ASSERT_NE(px, nullptr);
    *inside = *outside = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < pitch; ++x) {
        if ((px[y * pitch + x] >> 24) == 0) continue;
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        ++(in ? *inside : *outside);
      }
    KuvSpriteUnlock(s);
  }

  FakeKuv kuv;
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
};

TEST_F(LayerTexts, SpTextOnAnEmptyLayerMakesASpriteOfTheTextsSize) {
  ASSERT_EQ(Call(CMD_sp_text, {12, Text(0, "Text"), 100, 50, 0}), 1);
  const GraphicObject* o = AdvLayerObject(&ctx->layers[12]);
  ASSERT_NE(o, nullptr);
  int size[2] = {0, 0};
  KuvFontGetSize("Text", size);
  ASSERT_GT(size[0], 0);
  SpriteInfo info{};
  KuvSpriteGetInfo(o->hSprite, &info);
  EXPECT_GE(info.cellWidth, size[0]);
  EXPECT_LE(info.cellWidth, size[0] + 3);
  EXPECT_EQ(o->lFileNo, kFileNameHeld);
  EXPECT_STREQ(o->szFileName, "#00000000");
  EXPECT_EQ(o->s.pos[0], 100);
  EXPECT_EQ(o->s.pos[1], 50);
  int inside = 0, outside = 0;
  Ink(o->hSprite, KuvRect{0, 0, info.imageWidth, info.imageHeight}, &inside, &outside);
  EXPECT_GT(inside, 0) << "the glyphs are in it";
  ASSERT_EQ(AdvLayerTexts(&ctx->layers[12]).size(), 1u);
  EXPECT_EQ(AdvLayerTexts(&ctx->layers[12])[0].x, 0);
  // A second text goes into the same sprite at its own place.
  ASSERT_EQ(Call(CMD_sp_text, {12, Text(0, "B"), 3, 4, 0}), 1);
  EXPECT_EQ(AdvLayerTexts(&ctx->layers[12]).size(), 2u);
  EXPECT_EQ(AdvLayerTexts(&ctx->layers[12])[1].x, 3);
}

TEST_F(LayerTexts, DrawTextInksOnlyInsideItsSpriteAndKeepsTheSourceRect) {
  ASSERT_EQ(Call(CMD_sp_create, {3, Text(1, "#00000000"), 0, 0, 60, 30}), 1);
  const GraphicObject* o = AdvLayerObject(&ctx->layers[3]);
  ASSERT_NE(o, nullptr);
  const KuvRect cut{0, 0, 50, 20};
  KuvSpriteSetRect(o->hSprite, &cut);
  // A text longer than the sprite, starting inside it.
  ASSERT_EQ(Call(CMD_draw_text, {3, Text(0, "WWWWWWWWWW"), 10, 4, 0}), 1);
  int inside = 0, outside = 0;
  Ink(o->hSprite, KuvRect{10, 4, 60, 30}, &inside, &outside);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  KuvRect after{};
  KuvSpriteGetRect(o->hSprite, &after);
  EXPECT_EQ(after.right, 50);
  EXPECT_EQ(after.bottom, 20);
}

}  // namespace
