// The display queue and group 0x16 over the platform double: requests wait
// for run, apply in order, and run starts the screen transition.
#include <gtest/gtest.h>

#include <algorithm>

#include "program/graphics/display/display_queue.h"
#include "program/graphics/display/display_request.h"
#include "tests/program/graphics/display_fixture.h"

namespace {

// Looks the sprite up by name, since its handle no longer resolves after the release.
bool Released(const FakeKuv& kuv, const std::string& name) {
  return std::count(kuv.released.begin(), kuv.released.end(), name) > 0;
}

// The second sp_set puts a new object on the layer and queues the release of A. By the time run
// applies the requests, both show requests find the object with B, so A is released without having
// been shown.
TEST(DisplayQueue, TwoSetsOnOneLayerBeforeOneRunShowTheSecondImageOnly) {
  DisplayScript s(R"(
    sp_set file(A), 0, 10, 2
    sp_set file(B), 0, 10, 2
    sp_set none, 1, 0, 0
    mov W1, 1
    run 0, 0, 0
    mov W2, 1
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}, {"B.png", {64, 32}}};
  s.Step();
  EXPECT_EQ(s.W(1), 1);
  EXPECT_EQ(s.W(2), 0) << "run ends the step";
  // Both requests show the layer's second object; the first one's release
  // was queued by the second sp_set, and sp_set of none queued nothing.
  EXPECT_TRUE(Released(s.kuv, "A.png"));
  EXPECT_FALSE(Released(s.kuv, "B.png"));
  ASSERT_NE(s.SpriteOf(0), nullptr);
  EXPECT_EQ(s.SpriteOf(0)->name, "B.png");
  EXPECT_TRUE(s.SpriteOf(0)->info.visible);
  EXPECT_EQ(s.Queued(), 0);
  // Three sp_set commands and one run give a single transition.
  ASSERT_EQ(s.Effects().size(), 1u);
  EXPECT_EQ(s.Effects()[0].kind, 0);
  EXPECT_TRUE(s.Traced(10, "run  0, 0"));
  EXPECT_TRUE(s.Traced(10, "sp_set  A, 0, 10"));
}

TEST(DisplayQueue, AClearedImageStaysUntilTheNextRun) {
  DisplayScript s(R"(
    sp_set file(A), 4, 10, 2
    run 0, 0, 0
    sp_cls 4
    mov W1, 1
    run 3, 200, 0
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  s.Step();
  // The handle is taken now, because after the second step the layer has no object left to ask for
  // it.
  const KuvHandle a = s.Object(4)->hSprite;
  EXPECT_TRUE(s.Visible(a));
  s.kuv.table.KuvEffectEx = [](int kind, uint32_t time, int parameter, int) {
    // The platform captures the old picture here: the image is still there.
    DisplayScript::Effects().push_back({kind, time, parameter});
    return 1;
  };
  // Covers sp_cls and the second run; the clear takes effect in that run's flush.
  s.Step();
  EXPECT_EQ(s.W(1), 1);
  EXPECT_EQ(s.Object(4), nullptr);
  EXPECT_TRUE(Released(s.kuv, "A.png"));
  EXPECT_EQ(s.kuv.SpriteOf(a), nullptr);
  ASSERT_EQ(s.Effects().size(), 2u);
  EXPECT_EQ(s.Effects()[1].kind, 3);
  EXPECT_EQ(s.Effects()[1].time, 200u);
}

// Skipping drops the transition and the button lock but not the flush: the image is visible and
// the step still ends at run, so W1 stays 0.
TEST(DisplayQueue, RunWhileSkippingFlushesAndStopsWithoutTransitionOrLock) {
  DisplayScript s(R"(
    sp_set file(A), 0, 10, 2
    run 5, 300, 0
    mov W1, 1
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  s.ctx->state.skipOn = 1;
  s.Step();
  EXPECT_EQ(s.W(1), 0);
  EXPECT_TRUE(s.SpriteOf(0)->info.visible);
  EXPECT_TRUE(s.Effects().empty());
  EXPECT_EQ(AdvButtonHeaderGet(s.ctx).lockLength, 0);
  EXPECT_TRUE(s.Traced(10, "run  skip"));
}

// A refused run neither ends the step nor touches the queue, so W1 is set and the image has to
// wait for the valid run behind it.
TEST(DisplayQueue, RunLocksButtonsAndAnEffectAbove100IsRefused) {
  DisplayScript s(R"(
    sp_set file(A), 0, 10, 2
    run 101, 0, 0
    mov W1, 1
    run 2, 50, 0
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  s.Step();
  EXPECT_EQ(s.W(1), 1);
  EXPECT_TRUE(s.Traced(0, "no = 101"));
  ASSERT_EQ(s.Effects().size(), 1u) << "the refused run left the queue for the next";
  EXPECT_EQ(s.Effects()[0].kind, 2);
  EXPECT_TRUE(s.SpriteOf(0)->info.visible);
  const ButtonSystemHeader h = AdvButtonHeaderGet(s.ctx);
  // The lock is 100 for a transition of 50, so it is not simply the transition's time. It starts
  // at the clock of the step that ran.
  EXPECT_EQ(h.lockLength, 100);
  EXPECT_EQ(h.lockStart, s.kuv.now);
}

// While recording, run stores its effect and lets the step go on, so W1 is set. run_stack 0 then
// flushes the queue, starts effect 5 with 300 and ends the step before W2.
TEST(DisplayQueue, RunStackShowsNothingUntilItsEndThenRunsTheRecordedEffect) {
  DisplayScript s(R"(
    run_stack 1
    sp_set file(A), 0, 10, 2
    run 5, 300, 0
    mov W1, 1
    run_stack 0
    mov W2, 1
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  s.kuv.table.KuvEffectEx = [](int kind, uint32_t time, int parameter, int) {
    DisplayScript::Effects().push_back({kind, time, parameter});
    return 1;
  };
  // Recording: run only notes the effect; the step goes on to run_stack 0.
  s.Step();
  EXPECT_EQ(s.W(1), 1);
  EXPECT_EQ(s.W(2), 0);
  EXPECT_TRUE(s.SpriteOf(0)->info.visible);
  ASSERT_EQ(s.Effects().size(), 1u);
  EXPECT_EQ(s.Effects()[0].kind, 5);
  EXPECT_EQ(s.Effects()[0].time, 300u);
  EXPECT_TRUE(s.Traced(10, "run_stack[1][5][300][0]"));
  // The record is cleared once used, or the same effect could start a second time.
  EXPECT_EQ(s.ctx->state.deferredRun[0], 0);
  EXPECT_EQ(s.ctx->state.deferredRun[1], 0);
}

TEST(DisplayQueue, NothingIsShownWhileRunStackRecords) {
  DisplayScript s(R"(
    run_stack 1
    sp_set file(A), 0, 10, 2
    mov W1, 1
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  s.Step();
  // The sprite already exists at this point; only its showing is held back.
  EXPECT_FALSE(s.SpriteOf(0)->info.visible) << "nothing is shown while recording and nothing ran";
}

struct TransitionCall {
  KuvHandle target, source;
  int kind;
  uint32_t parameter;
};
// Global because the recording function has no captures. The test clears it before use.
std::vector<TransitionCall> g_transitions;

TEST(DisplayQueue, RunNoWaitPassesTheLayersParameterAndRunPassesZero) {
  DisplayScript s(R"(
    run_no_wait
    mov W1, 1
    wait_yield
    run 0, 0, 0
    end
  )");
  g_transitions.clear();
  s.kuv.table.KuvSpriteSetTransition = [](KuvHandle, KuvHandle in, KuvHandle out, int kind, uint32_t, uint32_t p,
                                          KuvHandle) {
    g_transitions.push_back({in, out, kind, p});
    return 1;
  };
  // Builds by hand a layer with a pending transition and queues its request. The parameter is 40
  // plus the layer, so 43 and 45 tell the two layers apart, and 77 is just a source value that is
  // easy to recognise.
  auto prepare = [&](int layer) {
    GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
    o->hSprite = s.kuv.table.KuvSpriteCreate(s.kuv.renderList, 8, 8, 0);
    LayerRecord& r = s.ctx->layers[layer];
    AdvLayerAttach(&r, o);
    r.transitionMode = 2;
    r.transitionPending = 1;
    r.transitionKind = 1;
    r.transitionTarget = o->hSprite;
    r.transitionSource = 77;
    r.transitionParameter = 40 + layer;
    AdvDisplayRequestPush(s.ctx, kDisplayChangeTransition, uint32_t(layer), 0, 0);
  };
  prepare(3);
  s.Step();
  // run_no_wait does not end the step; the script goes on to wait_yield.
  ASSERT_EQ(s.W(1), 1);
  // Prepared between the steps, so this request is applied by run and not by run_no_wait.
  prepare(5);
  s.Step();
  ASSERT_EQ(g_transitions.size(), 2u);
  EXPECT_EQ(g_transitions[0].parameter, 43u);
  EXPECT_EQ(g_transitions[0].source, 77u);
  // Layer 5 held 45, but run passes 0 and also clears the stored parameter.
  EXPECT_EQ(g_transitions[1].parameter, 0u);
  EXPECT_EQ(s.ctx->layers[5].transitionParameter, 0);
  EXPECT_EQ(s.ctx->layers[5].transitionPending, 0);
  EXPECT_EQ(s.ctx->layers[5].transitionSource, 0u);
  EXPECT_TRUE(s.SpriteOf(5)->info.visible);
  EXPECT_FALSE(AdvDisplayNoWait()) << "every flush clears it";
  EXPECT_TRUE(s.Traced(10, "run_no_wait"));
}

TEST(DisplayQueue, TheVmResetFlushesBeforeItResets) {
  DisplayScript s(R"(
    sp_set file(A), 0, 10, 2
    reset
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  s.Step();
  const auto& calls = s.kuv.calls;
  // Showing A must come before the first release. Had nothing been released, the second search
  // would end at the list's end and the comparison would still hold; the empty sprite list below
  // rules that out.
  const auto shown = std::find(calls.begin(), calls.end(), "KuvSpriteViewCtrl");
  ASSERT_NE(shown, calls.end());
  EXPECT_LT(shown - calls.begin(), std::find(calls.begin(), calls.end(), "KuvSpriteRelease") - calls.begin());
  EXPECT_TRUE(s.kuv.sprites.empty());
}

TEST(DisplayQueue, TheResetOfALoadReleasesTheSpritesWhoseReleaseWasQueued) {
  DisplayScript s(R"(
    sp_set file(A), 0, 10, 2
    run 0, 0, 0
    sp_set file(B), 0, 10, 2
    sp_cls -1
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}, {"B.png", {64, 32}}};
  s.Step();
  s.Step();
  // A was replaced by B, and sp_cls -1 took B off, but no run has followed to carry out the
  // releases.
  EXPECT_EQ(s.kuv.sprites.size(), 2u) << "both wait for the next run";
  // The reset must release both itself. Their objects have left the layer, so the queued requests
  // are what still leads to the sprites.
  AdvScriptReset(s.ctx);
  EXPECT_TRUE(s.kuv.sprites.empty());
}

TEST(DisplayQueue, ButtonRequestsReachTheButtonObjectsAndSkipMissingOnes) {
  static GameContext* ctx = nullptr;
  DisplayScript s("end\n");
  ctx = s.ctx;
  // Grouped objects are numbered group by group, so this is button 7 of group 2, the pair the hook
  // below answers for.
  GraphicObject* button = AdvGraphicAlloc(kSectionGrouped, 2 * kButtonObjects + 7);
  button->hSprite = s.kuv.table.KuvSpriteCreate(s.kuv.renderList, 8, 8, 0);
  static GraphicObject* held = button;
  // The initialiser of a static runs once per process, so a repeated run of the test needs this
  // assignment to avoid the old object.
  held = button;
  EngineHooks& hooks = AdvEngineHooks();
  hooks.buttons.object = [](GameContext*, int32_t group, int32_t n) -> GraphicObject* {
    return group == 2 && n == 7 ? held : nullptr;
  };
  hooks.buttons.groupSet = [](GameContext*, int32_t group) { return KuvHandle(100 + group); };
  static std::vector<int> rows;
  rows.clear();
  s.kuv.table.KuvButtonSetPos = [](KuvHandle set, KuvHandle, int row) {
    // Packs set and row into one number: set 102, which the hook returns for group 2, and row 12
    // become 102012.
    rows.push_back(int(set) * 1000 + row);
    return 1;
  };
  AdvDisplayRequestPush(ctx, kDisplayButtonSet, 2, 7, 0);
  AdvDisplayRequestPush(ctx, kDisplayButtonSet, 2, 8, 0);  // no object: skipped
  AdvDisplayRequestPush(ctx, kDisplayButtonToggle, 2, 7, 4);
  AdvDisplayRequestPush(ctx, 0x1234567, 1, 2, 3);  // nothing pushes it: freed
  AdvDisplayQueueRun(ctx);
  EXPECT_TRUE(s.Visible(button->hSprite));
  // Exactly one row: the toggle moved the button, while the set requests and the unknown code
  // moved nothing.
  EXPECT_EQ(rows, std::vector<int>{102 * 1000 + 12});
  AdvDisplayRequestPush(ctx, kDisplayButtonHide, 2, 7, 0);
  AdvDisplayQueueRun(ctx);
  EXPECT_FALSE(s.Visible(button->hSprite));
  EXPECT_EQ(s.Queued(), 0);
}

TEST(DisplayQueue, APushWithoutMemoryIsLoggedAndQueuesNothing) {
  DisplayScript s("end\n");
  // Replaced only after the setup, which needs a working allocator, so the push is what meets the
  // failure.
  s.kuv.table.KuvMemoryAlloc = [](int, int) -> void* { return nullptr; };
  EXPECT_EQ(AdvDisplayRequestPush(s.ctx, kDisplayShowSet, 3, 0, 0), 0);
  ASSERT_EQ(s.kuv.errorLog.size(), 1u);
  EXPECT_NE(s.kuv.errorLog[0].find("code[0x00030002]"), std::string::npos);
  EXPECT_EQ(s.Queued(), 0);
}

TEST(DisplayQueue, ALayerThatLostItsObjectIsTracedAndSkipped) {
  DisplayScript s("end\n");
  AdvDisplayRequestPush(s.ctx, kDisplayShowSet, 9, 0, 0);
  // This request must leave the queue as well, without stopping the run.
  AdvDisplayRequestPush(s.ctx, kDisplayShowSet, 500, 0, 0);
  AdvDisplayQueueRun(s.ctx);
  EXPECT_TRUE(s.Traced(0, "drawlayer = 9"));
  EXPECT_EQ(s.Queued(), 0);
}

}  // namespace
