// A game state and the graphics module over the platform double's sprites.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fake_kuv.h"

// Gives each test a fresh game state with both graphics modules started on the double. A derived
// SetUp calls this one first, a derived TearDown calls it last.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kuv.ServeLists();
    kuv.ServeSprites();
    kuv.ServeClock();
    // The double must serve lists before one can be created, and the context gets its list before
    // the modules start.
    ctx->taggedList = kuv.table.KuvListCreate();
    AdvGraphicLaterReset();
    AdvGraphicModuleInit(ctx, false);
    AdvLayerModuleInit();
  }
  void TearDown() override {
    // The module lets go of the context before the context's list is released.
    AdvGraphicModuleInit(nullptr, false);
    AdvLayerModuleInit();
    AdvGraphicLaterReset();
    kuv.table.KuvListRelease(ctx->taggedList);
  }

  // A layer object with a served sprite of w x h.
  GraphicObject* Layer(int n, int w = 100, int h = 50) {
    GraphicObject* o = AdvGraphicAlloc(kSectionLayer, n);
    o->hSprite = kuv.table.KuvSpriteCreate(kuv.renderList, w, h, 0);
    AdvLayerAttach(&ctx->layers[n], o);
    return o;
  }
  // This is the sprite's live log, so a test may clear it between steps.
  std::vector<std::string>& Ops(GraphicObject* o) { return kuv.SpriteOf(o->hSprite)->ops; }
  // Display requests queued, as {opcode, word 0}.
  std::vector<std::pair<uint32_t, uint32_t>> Queued() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    // The head carries no request; reading starts behind it.
    for (ListNode* n = ctx->taggedList->next; n; n = n->next) {
      auto* r = reinterpret_cast<const uint32_t*>(n->data);
      out.emplace_back(r[0], r[1]);
    }
    return out;
  }

  FakeKuv kuv;
  GameStatePtr gs = NewGameState();
  // Points into gs, which must therefore be declared first.
  GameContext* ctx = &gs->ctx;
};
