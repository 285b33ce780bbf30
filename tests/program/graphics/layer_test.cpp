// The layer table: shakes, transition ends, linked children, grid positions,
// clearing, the reset and the texts.
#include <algorithm>
#include <cstring>
#include <set>

#include "tests/program/graphics/graphics_fixture.h"

namespace {

// Drives the layer table frame by frame. Links are written straight into the records, and
// transitions are played by two hooks that read and change a shared table of states.
class Layers : public GraphicsTest {
 protected:
  // Both bits are added with OR, so other flags of the parent and an operation already in the slot
  // stay.
  void Link(int parent, int slot, int child) {
    LayerRecord& r = ctx->layers[parent];
    r.flags |= kLayerChildren;
    r.childOps[slot].mode |= kChildLinkBit;
    r.childOps[slot].source = child;
  }
  // The per-frame channels are emptied before the update fills them, so what a test reads belongs
  // to this frame alone.
  void Frame() {
    AdvGraphicClearFrameChannels();
    AdvGraphicUpdate(ctx);
  }
  // Transition handles and their states, as the platform would report them.
  static std::map<KuvHandle, int>& States() {
    // Static because the hooks are captureless lambdas. The table outlives a test, which is why
    // ServeTransitions empties it.
    static std::map<KuvHandle, int> states;
    return states;
  }
  static std::vector<KuvHandle>& Cancelled() {
    static std::vector<KuvHandle> cancelled;
    return cancelled;
  }
  // A handle without an entry reports state 0, and a cancel notes the handle, sets its state to 0
  // and succeeds. Calling this again within a test forgets the earlier handles and puts the
  // succeeding cancel back.
  void ServeTransitions() {
    States().clear();
    Cancelled().clear();
    AdvGraphicLater().transitionState = [](KuvHandle h) { return States().count(h) ? States()[h] : 0; };
    AdvGraphicLater().transitionCancel = [](KuvHandle h) {
      Cancelled().push_back(h);
      States()[h] = 0;
      return 1;
    };
  }
};

TEST_F(Layers, AShakeJittersTheLayerAndItsLinkedChildrenByHalfTheAmplitude) {
  // Mode 1 draws one number a frame, so the ten values serve the ten frames below.
  kuv.ServeRandom({0, 1, 2, 3, 4, 5, 6, 7, 13, -3});
  GraphicObject* parent = Layer(3);
  GraphicObject* child = Layer(70);
  Link(3, 2, 70);
  LayerRecord& r = ctx->layers[3];
  r.flags |= kLayerShake;
  r.shakeMode = 1;
  r.shakeAmplitude = 8;
  // A duration of -1 means without end.
  r.shakeDuration = -1;
  std::vector<int32_t> xs;
  for (int f = 0; f < 10; ++f) {
    Frame();
    xs.push_back(parent->frame.shake[0]);
    EXPECT_EQ(child->frame.shake[0], parent->frame.shake[0]);
    EXPECT_EQ(parent->frame.shake[1], 0);
    EXPECT_EQ(child->frame.shake[1], 0);
  }
  // r % 8 - 4 with a signed remainder: 13 gives 1, -3 gives -7.
  EXPECT_EQ(xs, (std::vector<int32_t>{-4, -3, -2, -1, 0, 1, 2, 3, 1, -7}));

  // Mode 2 draws one offset for x and another for y; an amplitude of 0 from
  // a damaged snapshot counts as 1.
  r.shakeMode = 2;
  // With an amplitude of 4 the two draws give 5 % 4 - 2 = -1 for x and 6 % 4 - 2 = 0 for y.
  kuv.ServeRandom({5, 6});
  r.shakeAmplitude = 4;
  Frame();
  EXPECT_EQ(parent->frame.shake[0], -1);
  EXPECT_EQ(parent->frame.shake[1], 0);
  EXPECT_EQ(child->frame.shake[1], 0);
  // Taken as 1, the amplitude leaves r % 1 - 0, which is 0 for any draw, and there is no division
  // by zero.
  r.shakeAmplitude = 0;
  Frame();
  EXPECT_EQ(parent->frame.shake[0], 0);
}

TEST_F(Layers, ATimedShakeEndsAfterItsDurationAndAnEndlessOneRunsOn) {
  kuv.ServeRandom({1});
  Layer(3);
  Layer(70);
  Link(3, 0, 70);
  LayerRecord& r = ctx->layers[3];
  LayerRecord& child = ctx->layers[70];
  r.flags |= kLayerShake;
  r.shakeMode = 0;
  r.shakeAmplitude = 8;
  r.shakeDuration = 50;
  r.shakeStart = 1000;
  // The child gets shake values of its own, to show that the end of the parent's shake wipes those
  // of its linked children too.
  child.shakeMode = 2;
  child.shakeAmplitude = 3;
  child.shakeDuration = 9;
  child.shakeStart = 5;
  // 49 ms after the start of a 50 ms shake it still runs; at 1050 the full 50 have passed and it
  // ends.
  kuv.now = 1049;
  Frame();
  EXPECT_TRUE(r.flags & kLayerShake);
  kuv.now = 1050;
  Frame();
  EXPECT_FALSE(r.flags & kLayerShake);
  for (const LayerRecord* l : {&r, &child})
    EXPECT_EQ(l->shakeMode | l->shakeAmplitude | l->shakeDuration | int32_t(l->shakeStart), 0);

  r.flags |= kLayerShake;
  r.shakeAmplitude = 8;
  r.shakeDuration = -1;
  r.shakeStart = 0;
  // Nearly the whole 32-bit range has passed since the start at 0, and read as signed the elapsed
  // time would be -16. Neither may end an endless shake.
  kuv.now = 0xFFFFFFF0u;
  Frame();
  EXPECT_TRUE(r.flags & kLayerShake);
}

TEST_F(Layers, FinishedTransitionsEndByTheirMode) {
  ServeTransitions();
  GraphicObject* change = Layer(1);
  GraphicObject* clear = Layer(2);
  const KuvHandle clearSprite = clear->hSprite;
  ctx->layers[1].transitionMode = 2;
  ctx->layers[1].transitionHandle = 501;
  ctx->layers[2].transitionMode = 1;
  ctx->layers[2].transitionHandle = 502;
  // State 1 is a transition still running, state 2 a finished one. Of the two, only layer 2 may
  // end in this frame.
  States()[501] = 1;
  States()[502] = 2;
  Frame();
  EXPECT_EQ(Cancelled(), std::vector<KuvHandle>{502});
  EXPECT_EQ(ctx->layers[2].object, 0u) << "a finished clear transition releases the layer";
  EXPECT_EQ(ctx->layers[2].transitionMode, 0);
  EXPECT_NE(kuv.SpriteOf(clearSprite), nullptr) << "the platform released it with the transition";
  EXPECT_EQ(ctx->layers[1].transitionMode, 2);
  States()[501] = 2;
  Frame();
  // A finished change transition drops its mode but, unlike a clear, leaves the layer its object.
  EXPECT_EQ(ctx->layers[1].transitionMode, 0);
  EXPECT_EQ(AdvLayerObject(&ctx->layers[1]), change);

  // Finishing at once: any started state; an unknown one is traced.
  ctx->layers[1].transitionMode = 2;
  States()[501] = 1;
  // The per-frame update left state 1 alone; this call ends such a transition at once.
  SpriteTransitionCancel(&ctx->layers[1]);
  EXPECT_EQ(ctx->layers[1].transitionMode, 0);
  States()[501] = 7;
  SpriteTransitionCancel(&ctx->layers[1]);
  EXPECT_EQ(kuv.TraceTexts(0),
            std::vector<std::string>{"*** ERROR SpriteTransitionCancel  state = 00000007 / layer=1"});
}

TEST_F(Layers, CancellingNowAndFinishingTheSourcesOfARenderList) {
  ServeTransitions();
  EXPECT_EQ(AdvLayerTransitionCancel(&ctx->layers[0]), 1) << "no transition: nothing to do";
  EXPECT_TRUE(Cancelled().empty());
  Layer(1);
  ctx->layers[1].transitionMode = 1;
  ctx->layers[1].transitionHandle = 601;
  EXPECT_EQ(AdvLayerTransitionCancel(&ctx->layers[1]), 1);
  EXPECT_EQ(ctx->layers[1].object, 0u) << "a cancelled clear transition releases the layer";
  // From here the platform refuses to cancel, and that answer has to reach the caller.
  AdvGraphicLater().transitionCancel = [](KuvHandle) { return 0; };
  Layer(2);
  ctx->layers[2].transitionMode = 2;
  ctx->layers[2].transitionHandle = 602;
  EXPECT_EQ(AdvLayerTransitionCancel(&ctx->layers[2]), 0) << "the platform refused";

  // Slots of mode 17 name the layers whose transitions finish before a draw.
  ServeTransitions();
  GraphicObject* source = Layer(5);
  source->s.pos[0] = 33;
  ctx->layers[5].transitionMode = 2;
  ctx->layers[5].transitionHandle = 605;
  States()[605] = 1;
  // Slot 0 has mode 17 and names layer 5. Slot 1 has another mode with the link bit, so its layer
  // 1 must not be touched.
  ctx->layers[9].childOps[0] = LayerChildOp{17, 5, {}, {}, 0, 0};
  ctx->layers[9].childOps[1] = LayerChildOp{kChildLinkBit | 2, 1, {}, {}, 0, 0};
  AdvRenderSourcesFinish(ctx, 9);
  EXPECT_EQ(Cancelled(), std::vector<KuvHandle>{605});
  EXPECT_EQ(ctx->layers[5].transitionMode, 0);
  // Once the transition is over, the source's position goes to its sprite straight away, so that
  // the draw finds it in place.
  EXPECT_EQ(Ops(source).front(), "SetPos 33 0 0");
}

TEST_F(Layers, OnlyParentsBelow64DriveTheirLinkedChildren) {
  GraphicObject* p3 = Layer(3, 100, 50);
  GraphicObject* c70 = Layer(70, 100, 50);
  GraphicObject* p70child3 = p3;
  p3->s.pos[0] = 120;
  p3->s.pos[1] = 30;
  Link(3, 0, 70);
  Frame();
  // The child stands at 0, 0 itself; 120 and 30 come from its parent.
  EXPECT_EQ(AdvGraphicPosX(c70), 120);
  EXPECT_EQ(AdvGraphicPosY(c70), 30);

  // The link now runs the other way. Layer 3's children flag is cleared, so if layer 3 moved to
  // 999 it could only be through parent 70.
  Link(70, 0, 3);
  c70->s.pos[0] = 999;
  ctx->layers[3].flags = 0;
  Frame();
  EXPECT_EQ(AdvGraphicPosX(p70child3), 120) << "child 3 of parent 70 does not move";
  // Layer 3's children flag is off by now, yet 70 still counts as its child: the answer goes by
  // the link in the slot, not by the flag. Layer 3 is linked only from parent 70, which does not
  // count.
  EXPECT_TRUE(AdvLayerIsLinkedChild(ctx, c70));
  EXPECT_FALSE(AdvLayerIsLinkedChild(ctx, p3));
}

TEST(LayerGrid, PositionsOnBothGrids) {
  const struct {
    bool eight;
    int step, type;
    int32_t x, y;
  } cases[] = {
      {false, 10, 0, 440, 0},    {false, -1, 0, -400, 0}, {false, 21, 0, 1280, 0}, {false, 0, 1, -200, 720 - 100},
      {false, 20, 2, 1080, 520}, {false, 5, 3, 120, 120}, {true, 1, 0, -200, 0},   {true, 9, 0, 1280 - 200, 0},
      {true, 10, 0, 1280, 0},    {true, 0, 0, -400, 0},   {true, 3, 7, 120, 120},
  };
  // The screen is 1280 x 720 and the image 400 x 200. On the wide grid a step is 1280 / 20 = 64,
  // so step 10 gives 640 - 200 = 440; steps -1 and 21 put the image just outside the left and
  // right edges. The eight-part grid has steps of 160 counted from 1, so step 3 gives 320 - 200 =
  // 120, and steps 0 and 10 are the places outside. Type 0 sets the image at the top, type 2 on
  // the bottom edge, and type 1 centres it on that edge, 720 - 100.
  for (const auto& c : cases) {
    int32_t x = 0, y = 0;
    AdvLayerGridPosOn(1280, 720, c.eight, 400, 200, c.step, c.type, &x, &y);
    EXPECT_EQ(x, c.x) << c.eight << " " << c.step;
    EXPECT_EQ(y, c.y) << c.eight << " " << c.type;
  }
}

TEST_F(Layers, ClearQueuesTheOldSpriteAndAKeptSourceAndReleasesNothingYet) {
  GraphicObject* o = Layer(4);
  const KuvHandle old = o->hSprite;
  const KuvHandle kept = kuv.table.KuvSpriteCreate(kuv.renderList, 8, 8, 0);
  LayerRecord& r = ctx->layers[4];
  // A pending transition still owns its kept source, so clearing the layer has two sprites to give
  // up.
  r.transitionPending = 1;
  r.transitionMode = 2;
  r.transitionSource = kept;
  r.transitionHandle = 77;
  r.value = 5;
  static std::vector<KuvHandle> handlesReleased;
  handlesReleased.clear();
  AdvGraphicLater().transitionHandleRelease = [](KuvHandle h) { handlesReleased.push_back(h); };
  EXPECT_EQ(AdvLayerClear(&r), 1);
  // Each request carries the sprite's handle in its first word, the kept source ahead of the
  // layer's own sprite. The sprites live on until the queue is worked off, while the transition
  // handle is released at once.
  EXPECT_EQ(Queued(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x030005, kept}, {0x030005, old}}));
  EXPECT_TRUE(kuv.released.empty());
  EXPECT_EQ(handlesReleased, std::vector<KuvHandle>{77});
  EXPECT_EQ(r.object | uint32_t(r.value) | uint32_t(r.transitionMode), 0u);

  // A clear transition puts its source back so that it is released.
  GraphicObject* p = Layer(5);
  const KuvHandle source = p->hSprite;
  // In a clear transition the object has no sprite and the record's source holds it. Without being
  // put back, that sprite would never be queued.
  p->hSprite = 0;
  ctx->layers[5].transitionMode = 1;
  ctx->layers[5].transitionSource = source;
  AdvLayerClear(&ctx->layers[5]);
  EXPECT_EQ(Queued().back(), (std::pair<uint32_t, uint32_t>{0x030005, source}));

  // Release frees both now.
  GraphicObject* q = Layer(6);
  const KuvHandle kept2 = kuv.table.KuvSpriteCreate(kuv.renderList, 8, 8, 0);
  ctx->layers[6].transitionPending = 1;
  ctx->layers[6].transitionSource = kept2;
  const KuvHandle qs = q->hSprite;
  // Unlike the clear, this does not go through the queue: both sprites are gone when the call
  // returns.
  AdvLayerRelease(&ctx->layers[6]);
  EXPECT_EQ(kuv.SpriteOf(qs), nullptr);
  EXPECT_EQ(kuv.SpriteOf(kept2), nullptr);
}

TEST_F(Layers, TheResetLeavesNothingLiveAndFaceSlotsUnused) {
  // The first and last layers and the two on either side of the border at 64.
  for (int n : {0, 63, 64, 127}) Layer(n);
  AdvLayerTexts(&ctx->layers[0]).push_back(LayerTextEntry{1, 0, 0, 20, 0, 0, 0, 0, "hello"});
  AdvGraphicReset(ctx);
  EXPECT_EQ(AdvGraphicFirst(), nullptr);
  EXPECT_TRUE(kuv.sprites.empty());
  // The AND of four words is -1 only if every one of them is -1.
  for (const FaceSlot& f : ctx->faces) EXPECT_EQ(f.layer & f.priorityOffset & f.x & f.y, -1);
  EXPECT_TRUE(AdvLayerTexts(&ctx->layers[0]).empty());
  // The list number is the layer's index plus one, and the reset must not lose it.
  EXPECT_EQ(ctx->layers[9].textList, 10u) << "each record keeps its own list";
}

TEST_F(Layers, ChildOpsClearKeepsLinksAndFacesShowBothSprites) {
  LayerRecord& r = ctx->layers[2];
  r.flags = kLayerChildren;
  r.childOps[0].mode = 5;
  r.childOps[0].source = 9;
  r.childOps[1].mode = kChildLinkBit | 17;
  r.childOps[2].mode = kChildLinkBit;
  r.childOps[2].source = 70;
  // Only a slot whose mode is the bare link bit survives. Slot 1 has that bit too, but mode 17
  // beside it, and is cleared like the plain operation in slot 0.
  AdvLayerChildOpsClear(&r);
  EXPECT_EQ(r.childOps[0].mode | uint32_t(r.childOps[0].source) | r.childOps[1].mode, 0u);
  EXPECT_EQ(r.childOps[2].mode, kChildLinkBit);
  EXPECT_EQ(r.childOps[2].source, 70);

  AdvGraphicReset(ctx);
  GraphicObject* o = Layer(10);
  const KuvHandle source = kuv.table.KuvSpriteCreate(kuv.renderList, 1, 1, 0);
  ctx->layers[10].transitionMode = 2;
  // During a change transition two sprites show the face, the kept source and the layer's own, so
  // hiding or showing it has to reach both.
  ctx->layers[10].transitionSource = source;
  ctx->faces[3].layer = 10;
  EXPECT_TRUE(AdvLayerIsFace(ctx, 10));
  AdvFaceViewCtrl(ctx, 1);
  EXPECT_EQ(kuv.SpriteOf(source)->ops, std::vector<std::string>{"ViewCtrl 1"});
  EXPECT_EQ(Ops(o), std::vector<std::string>{"ViewCtrl 1"});
  EXPECT_EQ(AdvLayerNumber(ctx, &ctx->layers[127]), 127);
  EXPECT_EQ(AdvLayerNumber(ctx, &r + 200), -1);
}

TEST_F(Layers, TextsAreDrawnWithTheirFontAndThePlatformsSettingsComeBack) {
  // The settings in force before a redraw. They differ from those of the text entry below, so a
  // setting that is not put back shows.
  struct Font {
    int type = 1, effect = 2, size = 24, colour = 0x111111, second = 0x222222;
  };
  // Static, like the log, because the hooks cannot capture.
  static Font font;
  font = Font{};
  static std::vector<std::string> log;
  log.clear();
  kuv.table.KuvFontGetType = [] { return font.type; };
  kuv.table.KuvFontGetEffect = [] { return font.effect; };
  kuv.table.KuvFontGetFontSize = [] { return font.size; };
  kuv.table.KuvFontGetColor = [](int* c, int* s) {
    *c = font.colour;
    *s = font.second;
  };
  kuv.table.KuvFontSetType = [](int t) {
    font.type = t;
    return 1;
  };
  kuv.table.KuvFontSetEffect = [](int e) { font.effect = e; };
  kuv.table.KuvFontSetFontSize = [](int s) { font.size = s; };
  kuv.table.KuvFontSetColor = [](int c, int s) {
    font.colour = c;
    font.second = s;
  };
  kuv.table.KuvSpriteCreateTextEx = [](KuvHandle, const char* text, int x, int y, uint32_t colour) {
    char line[128];
    // The line records the font as it is at the moment of drawing, which proves that the entry's
    // settings were in place before the text was made.
    std::snprintf(line, sizeof line, "%s %d %d %08X: %d %d %d %06X %06X", text, x, y, colour, font.type, font.effect,
                  font.size, font.colour, font.second);
    log.push_back(line);
    return 1;
  };
  // The layer has no object yet, so the redraw leaves a trace and draws nothing.
  AdvLayerTextRedraw(&ctx->layers[8]);
  EXPECT_EQ(kuv.TraceTexts(0), std::vector<std::string>{"error hSprite or lpImage = nullptr"});
  Layer(8);
  AdvLayerTexts(&ctx->layers[8]).push_back(LayerTextEntry{1, 3, 4, 30, 0xAAAAAA, 0xBBBBBB, 5, 6, "abc"});
  AdvLayerTextRedraw(&ctx->layers[8]);
  EXPECT_EQ(log, std::vector<std::string>{"abc 5 6 FFFFFFFF: 3 4 30 AAAAAA BBBBBB"});
  // Three settings in one number: 1 * 1000 + 2 * 100 + 24 = 1224, the values from before the
  // redraw.
  EXPECT_EQ(font.type * 1000 + font.effect * 100 + font.size, 1224);
  EXPECT_EQ(font.colour, 0x111111);
  EXPECT_EQ(font.second, 0x222222);
  AdvLayerTextClear(&ctx->layers[8]);
  EXPECT_TRUE(AdvLayerTexts(&ctx->layers[8]).empty());
}

}  // namespace
