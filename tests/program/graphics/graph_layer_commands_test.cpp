// Cross-fades, faces, .ani programs, child layers and shakes, run by the VM
// from builder-made scripts over the platform double.
#include <gtest/gtest.h>

#include <fstream>

#include "program/graphics/anim/ani_player.h"
#include "program/graphics/display/display_queue.h"
#include "program/graphics/display/display_request.h"
#include "tests/program/graphics/display_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/aniwrite/aniwrite_writer.h"

namespace {

// The arguments of one KuvSpriteSetTransition call, kept so that a test can check which sprite
// came in and which went out.
struct TransitionCall {
  KuvHandle list, incoming, outgoing;
  int kind;
  uint32_t start, duration;
  KuvHandle handle;
};
std::vector<TransitionCall> g_transitions;
// What the platform double answers about a running transition: 1 once one is set, 0 after a
// cancel. A test writes 2 itself to report the end, since no time passes in the double.
int g_transitionState = 0;

// Effects on, transition handles served and their calls recorded.
void ServeTransitions(FakeKuv& kuv) {
  // Both globals outlive a test, so the calls and the state of an earlier one must go first.
  g_transitions.clear();
  g_transitionState = 0;
  kuv.table.KuvEffectEnableIs = [] { return 1; };
  kuv.table.KuvSpriteCreateTransitionHandle = []() -> KuvHandle { return 0x99; };
  kuv.table.KuvSpriteSetTransition = [](KuvHandle list, KuvHandle in, KuvHandle out, int kind, uint32_t start,
                                        uint32_t duration, KuvHandle handle) {
    g_transitions.push_back({list, in, out, kind, start, duration, handle});
    g_transitionState = 1;
    return 1;
  };
  // Sizes come from the double's own sprites. An unknown handle gives an empty rectangle and 0.
  // The lambda cannot capture kuv, so it goes through FakeKuv::Current().
  kuv.table.KuvSpriteGetRect = [](KuvHandle h, KuvRect* out) {
    const FakeKuv::Sprite* s = FakeKuv::Current()->SpriteOf(h);
    *out = s ? KuvRect{0, 0, s->width, s->height} : KuvRect{};
    return s ? 1 : 0;
  };
  kuv.table.KuvSpriteGetTransitionState = [](KuvHandle) { return g_transitionState; };
  kuv.table.KuvSpriteCancelTransition = [](KuvHandle) {
    g_transitionState = 0;
    return 1;
  };
}

// Lists the opcodes still waiting, in queue order. The walk starts behind the list's head and
// picks nodes by id, because other kinds of node may share the list. The first 32-bit word of a
// node's data is its opcode.
std::vector<uint32_t> QueuedOpcodes(GameContext* ctx) {
  std::vector<uint32_t> out;
  for (ListNode* n = ctx->taggedList->next; n; n = n->next)
    if (n->id == kListDisplayQueue) out.push_back(reinterpret_cast<const uint32_t*>(n->data)[0]);
  return out;
}

}  // namespace

TEST(GraphLayerCommands, AFaceHangsFromItsAnchorsByItsBottomCentre) {
  DisplayScript s(R"(
    face_init 0, 10, 640, 720, 1
    face_set file(F), 0, 0, 0
    face_init 1, 11, -1, -1, 0
    face_set file(F), 1, 5, 6
    end
  )");
  s.kuv.loadable = {{"F.png", {300, 400}}};
  s.Step();
  ASSERT_NE(s.Object(10), nullptr);
  // The anchor is the bottom centre: 640 - 300 / 2 = 490 across and 720 - 400 = 320 down.
  EXPECT_EQ(s.Object(10)->s.pos[0], 490);
  EXPECT_EQ(s.Object(10)->s.pos[1], 320);
  EXPECT_EQ(s.SpriteOf(10)->priority, 4999 - 10 + 134);
  EXPECT_EQ(s.Object(11)->s.pos[0], 5) << "no anchors: the sprite's own place";
  // The script has no run, so both shows are still in the queue and can be counted.
  EXPECT_EQ(QueuedOpcodes(s.ctx), (std::vector<uint32_t>{kDisplayShowFace, kDisplayShowFace}));
}

TEST(GraphLayerCommands, CopyThenSetThenTransitionBlendsAtRunAndEndsInModeZero) {
  DisplayScript s(R"(
    sp_set file(A), 5, 0, 0
    run 0, 0, 0
    sp_copy_image 5
    sp_set file(B), 5, 0, 0
    sp_transition 5, 1, 0
    run 0, 0, 0
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}, {"B.png", {64, 32}}};
  ServeTransitions(s.kuv);
  // Each run ends a step, so four steps carry the script past both of them to its end.
  for (int i = 0; i < 4; ++i) s.Step();
  ASSERT_EQ(g_transitions.size(), 1u);
  const TransitionCall& t = g_transitions[0];
  ASSERT_NE(s.Object(5), nullptr);
  EXPECT_EQ(t.list, s.kuv.renderList);
  // The incoming sprite is the one the layer's object now holds; the outgoing one is the copy made
  // before the second sp_set.
  EXPECT_EQ(t.incoming, s.Object(5)->hSprite);
  EXPECT_EQ(s.kuv.SpriteOf(t.incoming)->name.find("B"), 0u);
  EXPECT_EQ(s.kuv.SpriteOf(t.outgoing)->name.find("A"), 0u);
  EXPECT_EQ(t.kind, 1);
  EXPECT_EQ(t.duration, 0u);
  EXPECT_EQ(t.handle, 0x99u);
  // Mode 2 lasts while the blend runs. Once the platform reports state 2, the next update brings
  // the layer back to mode 0.
  EXPECT_EQ(s.ctx->layers[5].transitionMode, 2);
  g_transitionState = 2;
  AdvGraphicUpdate(s.ctx);
  EXPECT_EQ(s.ctx->layers[5].transitionMode, 0);
}

TEST(GraphLayerCommands, SetTransitionCentresTheNewImageOrShowsPlainlyWhileSkipping) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    DisplayScript s(R"(
      sp_set_ex file(A), 5, 100, 100, 0
      run 0, 0, 0
      sp_set_transition file(B), 5, 0, 300
      end
    )");
    s.kuv.loadable = {{"A.png", {64, 32}}, {"B.png", {128, 64}}};
    ServeTransitions(s.kuv);
    s.Step();
    // Set only after the first step, so image A is loaded and shown the normal way in both rounds.
    if (skip) s.ctx->state.sceneSkip = 1;
    s.Step();
    GraphicObject* o = s.Object(5);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(s.kuv.SpriteOf(o->hSprite)->name.find("B"), 0u);
    // The centre stays where it was: A is 64 by 32 at 100, 100, so its centre is 132, 116. B is
    // 128 by 64, which puts its corner at 68, 84.
    EXPECT_EQ(o->s.pos[0], 100 - 32);
    EXPECT_EQ(o->s.pos[1], 100 - 16);
    const LayerRecord& r = s.ctx->layers[5];
    if (skip) {
      // While skipping there is no blend: the old sprite is queued for release and the new one for
      // a plain show.
      EXPECT_EQ(QueuedOpcodes(s.ctx), (std::vector<uint32_t>{kDisplaySpriteRelease, kDisplayShowSet}));
      EXPECT_EQ(r.transitionMode, 0);
      EXPECT_EQ(r.transitionSource, 0u);
    } else {
      EXPECT_EQ(QueuedOpcodes(s.ctx), (std::vector<uint32_t>{kDisplayChangeTransition}));
      EXPECT_EQ(r.transitionMode, 2);
      EXPECT_EQ(r.transitionParameter, 300);
    }
  }
}

TEST(GraphLayerCommands, AFailedSetTransitionLoadGivesTheOldImageBack) {
  DisplayScript s(R"(
    sp_set file(A), 5, 0, 0
    run 0, 0, 0
    sp_set_transition file(Missing), 5, 0, 0
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  ServeTransitions(s.kuv);
  s.Step();
  // The second step tries the missing file; the object must hold this same handle afterwards, with
  // no transition left pending.
  const KuvHandle old = s.Object(5)->hSprite;
  s.Step();
  EXPECT_EQ(s.Object(5)->hSprite, old);
  EXPECT_EQ(s.ctx->layers[5].transitionPending, 0);
  EXPECT_EQ(s.ctx->layers[5].transitionSource, 0u);
}

TEST(GraphLayerCommands, AChildLayerFollowsItsParentAtItsOffset) {
  DisplayScript s(R"(
    sp_set_ex file(A), 3, 100, 50, 0
    sp_set_ex file(A), 4, 0, 0, 0
    sp_set_child 3, 4, 10, 20, 0
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  s.Step();
  // The child gets its place in the update, not in sp_set_child: 100 + 10 and 50 + 20.
  AdvGraphicUpdate(s.ctx);
  EXPECT_EQ(AdvGraphicPosX(s.Object(4)), 110);
  EXPECT_EQ(AdvGraphicPosY(s.Object(4)), 70);
  // Moving the parent alone changes nothing for the child until the next update, which gives 200 +
  // 10.
  s.Object(3)->s.pos[0] = 200;
  AdvGraphicUpdate(s.ctx);
  EXPECT_EQ(AdvGraphicPosX(s.Object(4)), 210);
  EXPECT_TRUE(s.ctx->layers[3].flags & kLayerChildren);
}

TEST(GraphLayerCommands, ShakesWaitForEffectsUnlessEndlessAndStopAtZero) {
  struct Case {
    bool skip;
    const char* source;
    bool shaking;
  };
  // A duration of 1000 is dropped while skipping, but -1, the endless shake, starts anyway. The
  // last row starts an endless shake and stops it with duration 0.
  for (const Case& c : {Case{true, "sp_set_shake 3, 2, 8, 1000", false}, Case{false, "sp_set_shake 3, 2, 8, 1000", true},
                        Case{true, "sp_set_shake 3, 2, 8, -1", true},
                        Case{false, "sp_set_shake 3, 2, 8, -1\nsp_set_shake 3, 2, 8, 0", false}}) {
    SCOPED_TRACE(c.source);
    DisplayScript s(std::string("sp_set file(A), 3, 0, 0\n") + c.source + "\nend\n");
    s.kuv.loadable = {{"A.png", {64, 32}}};
    // Effects are on in all rows, so only the scene skip can keep a shake from starting.
    s.kuv.table.KuvEffectEnableIs = [] { return 1; };
    if (c.skip) s.ctx->state.sceneSkip = 1;
    s.Step();
    const LayerRecord& r = s.ctx->layers[3];
    EXPECT_EQ((r.flags & kLayerShake) != 0, c.shaking);
    if (c.shaking) {
      EXPECT_EQ(r.shakeAmplitude, 8);
    }
  }
}

TEST(GraphLayerCommands, SlotsAndIndicesOutsideTheirTablesAreRefused) {
  DisplayScript s(R"(
    sp_set file(A), 5, 0, 0
    face_init 8, 10, 0, 0, 0
    face_set file(A), -1, 0, 0
    face_cls 9
    sp_set_child 5, 4, 0, 0, 10
    sp_transition 5, 3, 0
    sp_set_transition file(A), 5, -2, 0
    sp_cls_transition 5, 7, 0
    sp_set_anime_ex 128, file(A), 0, 0, 0, 0, 0, 0, 0, 0, 0
    end
  )");
  s.kuv.loadable = {{"A.png", {64, 32}}};
  s.Step();
  // Each number is the bad value of one call above, in the script's order, so a missing trace
  // points to the command that let its value through.
  for (int n : {8, -1, 9, 10, 3, -2, 7})
    EXPECT_TRUE(s.Traced(0, "no = " + std::to_string(n))) << n;
  EXPECT_TRUE(s.Traced(0, "illegal layer : sp_set_anime_ex 128"));
  EXPECT_EQ(s.ctx->layers[5].transitionMode, 0);
  // The refused child slot 10 must not end up in slot 0 either.
  EXPECT_EQ(s.ctx->layers[5].childOps[0].mode, 0u);
}

TEST(GraphLayerCommands, SetAnimeStartsNowOrAtTheNextRun) {
  TempFolder folder("anime_cmd");
  std::string bytes, error;
  ASSERT_TRUE(aniwrite::Build("move 40 0 0 500\nwait 500\nkeep\nend\n", &bytes, &error)) << error;
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // script loads it.
  std::ofstream(folder.path() + "/mover.ani", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  for (const int start : {0, 1}) {
    SCOPED_TRACE(start);
    DisplayScript s("sp_set file(A), 5, 0, 0\nrun 0, 0, 0\nsp_set_anime 5, file(mover), " + std::to_string(start) +
                    "\nwait 1, 0\nrun 0, 0, 0\nend\n");
    s.kuv.loadable = {{"A.png", {64, 32}}};
    s.kuv.ServeFilesFrom(folder.path());
    AdvAnimHooksInstall(AdvEngineHooks());
    s.Step();
    s.Step();
    const int32_t slot = s.Object(5)->dwAnimeNo;
    ASSERT_GT(slot, 0);
    // With start 0 the program already runs and stands at its wait command; with start 1 it is
    // only loaded until the next run.
    EXPECT_EQ(AdvAnimState(slot), start ? kAniLoaded : kAniWaiting);
    // These steps take the script through its own wait and the following run, which starts the
    // loaded program.
    for (int i = 0; i < 3; ++i) s.Step();
    EXPECT_EQ(AdvAnimState(slot), kAniWaiting);
    // The animation slots do not belong to the script's context, so they are released before the
    // next round.
    AdvAnimReleaseAll();
  }
}
