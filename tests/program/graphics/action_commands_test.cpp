// Group 0x11 through the main task on the platform double: the real action
// engine and graphic objects, layers with served sprites, the clock stepped
// by hand.
#include <string>

#include "host/msgbox.h"
#include "host/sjis.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/action/action_engine.h"
#include "program/graphics/action/action_state.h"
#include "program/graphics/hooks/graphic_hooks.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/engine/vm/return_list.h"
#include "tests/program/engine/run/main_task_fixture.h"

namespace {

// Runs a script through the whole main update with the action and graphic hooks installed. Objects
// must be made with Layer before the first Step, because the script starts to use them there.
struct ActionTask : MainTask {
  explicit ActionTask(const std::string& source) : MainTask(source) {
    kuv.ServeSprites();
    AdvGraphicHooksInstall(AdvEngineHooks());
    AdvActionHooksInstall(AdvEngineHooks());
    // A fixed random value makes the random waits predictable: 12345 % 200 is 145.
    kuv.table.KuvRandom = [] { return 12345; };
  }
  // This body runs before the base destructor, so the lists are released while the game state and
  // the platform double still exist.
  ~ActionTask() {
    host::SetMessageBoxHook(nullptr);
    AdvActionRelease(ctx);
  }
  // The sprite matters as well as the object: a move on an object without one is traced as an
  // error and not shown.
  GraphicObject* Layer(int n) {
    GraphicObject* o = AdvGraphicAlloc(kSectionLayer, n);
    o->hSprite = kuv.table.KuvSpriteCreate(kuv.renderList, 64, 64, 0);
    AdvLayerAttach(&ctx->layers[n], o);
    return o;
  }
  // The clock moves before the update, so the work of a step already sees the new time.
  void Step(uint32_t ms = 20) {
    kuv.now += ms;
    AdvMainUpdate(ctx);
  }
  // Compares whole texts, so an expected trace must be spelled out in full.
  bool Traced(int window, const std::string& text) const {
    for (const std::string& t : kuv.TraceTexts(window))
      if (t == text) return true;
    return false;
  }
  ActionList& List(int n) { return ctx->actions.lists[n]; }
};

// The modules must be installed before the lookup, since a command without a handler answers with
// AdvCommandNotBuilt. The fixed total also catches a command that drops out of the list or loses
// its named mark, which the loop would pass over.
TEST(ActionCommands, EveryCommandOfTheGroupIsBuilt) {
  FakeKuv kuv;
  AdvModulesInstall();
  size_t count = 0;
  const CommandInfo* list = CommandList(&count);
  int built = 0;
  for (size_t i = 0; i < count; ++i) {
    if (list[i].group != CMD_GROUP_ACTION || !list[i].named) continue;
    EXPECT_NE(AdvCommandTable().Find(list[i].code), AdvCommandNotBuilt) << list[i].name;
    ++built;
  }
  EXPECT_EQ(built, 48);
}

// The script runs ahead of the action engine within a frame, so W1 still sees the list running
// although it ends in that same frame. Its changes land in full whatever their times: 100 + 30 =
// 130 for the move and 255 - 55 = 200 for the alpha.
TEST(ActionCommands, RunWithLimitZeroCommitsEverythingInTheFirstFrame) {
  ActionTask t(R"(
    action_set_straight 0, 0, 100, 0, 0, 1000
    action_set_straight 0, 0, 30, 0, 0, 1000
    action_set_fade 3, 1, -55, 500
    action_run -1, 0
    is_action_run -1 -> W1
    wait_yield
    is_action_run -1 -> W2
    action_run 4, 1000
    action_run 4, 1000
    action_run 16, 0
    wait_yield
    end
  )");
  GraphicObject* o = t.Layer(0);
  GraphicObject* p = t.Layer(1);
  t.Step();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(o->s.pos[0], 130);
  EXPECT_EQ(p->s.colour[3], 200);
  t.Step();
  EXPECT_EQ(t.W(2), 0);
  int runs = 0;
  // The comparison adds 1 for each matching trace.
  for (const std::string& s : t.kuv.TraceTexts(10)) runs += s == "action_run 4, 1000";
  EXPECT_EQ(runs, 1);  // the second run of a running list does nothing
  EXPECT_TRUE(t.Traced(0, "action_run count over [16]"));
}

// The limit of 400 ms decides, not the 5000 ms wait section. While the script is held the cursor
// keeps one saved point. Twenty steps of 20 ms reach the limit, but the engine runs after the
// script, so the mov follows one step later.
TEST(ActionCommands, SyncRunHoldsTheScriptUntilItsLimit) {
  ActionTask t(R"(
    action_set_wait 0, 5000
    action_sync_run 0, 400
    mov W2, 1
    end
  )");
  t.Step();
  EXPECT_EQ(t.ctx->cursor.count, 1u);
  for (int i = 0; i < 20; ++i) t.Step();
  EXPECT_EQ(t.W(2), 0);  // the list ended 400 ms after its start, at the end of this frame
  EXPECT_EQ(t.ctx->cursor.count, 0u);
  t.Step();
  EXPECT_EQ(t.W(2), 1);
}

// With skipping on, neither the 5000 ms limit nor the 1000 ms move is waited for, yet the object
// still gets its whole change of 70.
TEST(ActionCommands, SyncRunWhileSkippingStartsAndEndsAtOnce) {
  ActionTask t(R"(
    action_set_straight 0, 0, 70, 0, 0, 1000
    action_sync_run 0, 5000
    is_action_run 0 -> W1
    mov W2, 1
    end
  )");
  GraphicObject* o = t.Layer(0);
  t.ctx->state.skipOn = 1;
  t.Step();
  t.Step();
  EXPECT_EQ(t.W(2), 1);
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(t.ctx->cursor.count, 0u);
  EXPECT_EQ(o->s.pos[0], 70);
}

// The window is sorted and held to 0..1000, so 800, 200 becomes 200..800 and -5, 2000 becomes
// 0..1000. A section keeps the window that was set when it was added, packed with the start in the
// low half and the end in the high half.
TEST(ActionCommands, EaseRangeWaitRandomAndTheirBounds) {
  ActionTask t(R"(
    set_action_ease_range 800, 200
    action_set_scale_ex 0, 0, 16, 50, 100
    set_action_ease_range -5, 2000
    action_set_scale_ex 0, 0, 16, 50, 100
    action_set_wait_random 1, 300, 100
    action_set_wait_random 1, 200, 200
    action_set_wait_random 1, -10, 100
    end
  )");
  t.Step();
  const ActionLine& l0 = t.List(0).lines[0];
  ASSERT_EQ(l0.count, 2);
  EXPECT_EQ(l0.sections[0].words[kSectionWindow], 200 | 800 << 16);
  EXPECT_EQ(l0.sections[1].words[kSectionWindow], 0 | 1000 << 16);
  EXPECT_EQ(l0.sections[0].words[0], 16);
  EXPECT_EQ(l0.sections[0].words[kSectionKind], 13);
  const ActionLine& l1 = t.List(0).lines[1];
  ASSERT_EQ(l1.count, 3);
  // The bounds 300, 100 are sorted too, giving 100 + 145 = 245 ms. Equal bounds or a negative one
  // give a wait of 0.
  EXPECT_EQ(l1.sections[0].words[kSectionTime], 100 + 12345 % 200);
  EXPECT_EQ(l1.sections[1].words[kSectionTime], 0);
  EXPECT_EQ(l1.sections[2].words[kSectionTime], 0);
  EXPECT_EQ(l1.sections[0].words[kSectionKind], 3);
}

TEST(ActionCommands, RefusedAddersStillPopAllTheirArguments) {
  ActionTask t(R"(
    mov W1, 0
  @fill:
    action_set_wait 2, 10
    add W1, 1
    mov W3, W1
    lt W3, 121
    jz @done, W3
    jmp @fill
  @done:
    action_set_straight 60, 0, 1, 2, 3, 4
    action_set_circle 60, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10
    set_active_action 5 -> W4
    get_active_action -> W5
    set_active_action -1 -> W6
    end
  )");
  // Preset so that a refused command, which writes no result, can be told from one that answers 0.
  t.W(6) = 99;
  t.Step();
  EXPECT_EQ(t.List(0).lines[2].count, 120);
  EXPECT_TRUE(t.Traced(0, "action section over [120]"));
  EXPECT_TRUE(t.Traced(0, "action line over [60]"));
  EXPECT_EQ(t.ctx->vars.argIndex, 0);
  EXPECT_EQ(t.W(4), 0);
  EXPECT_EQ(t.W(5), 5);
  EXPECT_EQ(t.W(6), 99);  // refused: no result
  EXPECT_TRUE(t.Traced(0, "action count over [-1][old=5]"));
}

// A layer counts only while a running list holds a move for it, so the same question about layer 0
// gives 0 before the run and 1 after it.
TEST(ActionCommands, IsActionLayerAnswersForMovesOfARunningList) {
  ActionTask t(R"(
    action_set_fade 0, 1, 10, 1000
    action_set_scale 0, 1, 50, 1000
    action_set_straight 1, 0, 5, 0, 0, 1000
    is_action_layer 0 -> W1
    action_run 0, 5000
    is_action_layer 0 -> W2
    is_action_layer 1 -> W3
    is_action_layer 0x7000000 -> W4
    end
  )");
  t.Layer(0);
  t.Layer(1);
  // Preset to a value other than 0, so the 0 expected below must have been written by the command.
  t.W(4) = 9;
  t.Step();
  EXPECT_EQ(t.W(1), 0);  // not running yet
  EXPECT_EQ(t.W(2), 1);
  EXPECT_EQ(t.W(3), 0);  // only faded and scaled
  EXPECT_EQ(t.W(4), 0);
}

// There is room for one pushed copy. The second push finishes the first copy, which puts its 10
// into the object, and then stores the list that moves by 20. The pop brings that list back still
// running, so its 20 is not yet part of the stored position, and the count of live blocks matches
// the one taken after the first step.
TEST(ActionCommands, PushTwiceThenPopLeavesTheCountedBlocksAsTheyWere) {
  ActionTask t(R"(
    action_set_straight 0, 0, 10, 0, 0, 1000
    action_run 0, 5000
    wait_yield
    action_push
    is_action_run 0 -> W1
    action_set_straight 0, 0, 20, 0, 0, 1000
    action_run 0, 5000
    wait_yield
    action_push
    action_pop
    is_action_run 0 -> W2
    wait_yield
    end
  )");
  GraphicObject* o = t.Layer(0);
  t.Step();
  const int blocks = t.kuv.liveBlocks;
  EXPECT_EQ(AdvActionStateCount(), 1);
  t.Step();
  EXPECT_EQ(t.W(1), 0);
  t.Step();
  EXPECT_EQ(t.W(2), 1);
  EXPECT_EQ(t.kuv.liveBlocks, blocks);
  EXPECT_EQ(o->s.pos[0], 10);  // the first copy ended in full when the second push came
  EXPECT_EQ(t.List(0).lines[0].sections[0].words[1], 20);
}

TEST(ActionCommands, PushWithoutMemoryShowsItsWarning) {
  ActionTask t(R"(
    action_run 0, 5000
    action_push
    end
  )");
  static std::string text, caption;
  host::SetMessageBoxHook([](const host::MessageBoxRequest& r) {
    text = r.text;
    caption = r.caption;
    return host::kIdOk;
  });
  // A lambda without captures is needed for the function table, so the real allocator is kept in a
  // static. It must be saved before the entry is replaced, or the lambda would call itself.
  static void* (*real)(int, int);
  real = t.kuv.table.KuvMemoryAlloc;
  t.kuv.table.KuvMemoryAlloc = [](int size, int flags) -> void* {
    // Only a block of the size of a whole list fails, so the other allocations of the step go on
    // as usual.
    return size == int(sizeof(ActionList)) ? nullptr : real(size, flags);
  };
  t.Step();
  EXPECT_EQ(text, SJ("メモリ不足の可能性があります。"));
  EXPECT_EQ(caption, SJ("警告"));
  EXPECT_EQ(t.List(0).running, 1);
  EXPECT_EQ(t.ctx->actions.pushedCopy, 0u);
}

// List 9 has no sections, so each frame is one pass of its loop and a count of 2 is used up by the
// second step.
TEST(ActionCommands, StopAndClearFlagsLoopsAndTheAllCommands) {
  ActionTask t(R"(
    set_action_stop 0, 1
    set_action_clear 0
    action_set_straight 0, 0, 100, 0, 0, 1000
    action_run 0, 5000
    action_loop_run_all 2
    is_action_run 9 -> W1
    wait_yield
    wait_yield
    is_action_run 9 -> W2
    action_clear_all
    is_action_run 0 -> W3
    end
  )");
  GraphicObject* o = t.Layer(0);
  t.Step();
  EXPECT_EQ(t.W(1), 1);
  t.Step(500);
  AdvActionUninitAll(t.ctx);  // what a click does: list 0 stops where it is
  EXPECT_EQ(o->s.pos[0], 50);
  EXPECT_EQ(t.List(0).running, 0);
  t.Step();
  EXPECT_EQ(t.W(2), 0);  // two passes of an empty loop
  EXPECT_EQ(t.W(3), 0);
}

// On the main line action_sync_wait only waits a frame. Under a thread entry it also ends the
// lists, which commits their moves in full: 30 and 40.
TEST(ActionCommands, SyncWaitEndsTheListsOfAScriptThreadAndWaitsAFrame) {
  ActionTask t(R"(
    action_set_straight 0, 0, 30, 0, 0, 1000
    set_active_action 1
    action_set_straight 0, 1, 40, 0, 0, 1000
    action_run 0, 5000
    action_run 1, 5000
    wait_yield
    action_sync_wait 1
    mov W1, 1
    action_sync_wait -1
    mov W2, 1
    action_sync_wait 16
    end
  )");
  GraphicObject* o = t.Layer(0);
  GraphicObject* p = t.Layer(1);
  t.Step();
  t.Step();  // the main line: a frame's wait, the lists untouched
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(t.List(1).running, 1);
  // Puts a thread entry on the return list, so that the next action_sync_wait finds itself inside
  // a script thread.
  AdvDataEntryPush(t.ctx, kListReturn, t.ctx->cursor.pc, kEntryThread);
  t.Step();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.W(2), 0);
  EXPECT_EQ(t.List(0).running, 0);
  EXPECT_EQ(t.List(1).running, 0);
  EXPECT_EQ(o->s.pos[0], 30);
  EXPECT_EQ(p->s.pos[0], 40);
  int traced = 0;
  for (const std::string& s : t.kuv.TraceTexts(0)) traced += s == "** error action_sync_wait(-1) method from thread call";
  EXPECT_EQ(traced, 1);
  // The popped entry is a memory block that now belongs to the caller. Removing it also puts the
  // script back on the main line for the last step.
  t.kuv.table.KuvMemoryFree(AdvDataEntryPop(t.ctx, kListReturn));
  t.Step();
  EXPECT_EQ(t.W(2), 1);
  EXPECT_TRUE(t.Traced(0, "action_sync_wait count over [16]"));
  EXPECT_EQ(t.ctx->actions.syncWaitFlag, 0);
}

}  // namespace
