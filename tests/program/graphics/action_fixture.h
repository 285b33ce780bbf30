// The action engine over the graphics fixture: lists filled section by
// section, frames of the test clock, and the objects' summed positions.
#pragma once
#include <initializer_list>

#include "program/graphics/action/action_engine.h"
#include "program/graphics/action/action_state.h"
#include "tests/program/graphics/graphics_fixture.h"

class ActionTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    AdvEaseWindowReset();
  }
  void TearDown() override {
    AdvActionRelease(ctx);
    EXPECT_EQ(AdvActionStateCount(), 0);
    GraphicsTest::TearDown();
  }

  ActionList& List(int n) { return ctx->actions.lists[n]; }
  // Words 0.. of a section of the kind, its time.
  void Add(int list, int line, int kind, std::initializer_list<int32_t> words, int32_t time) {
    ActionLine& l = List(list).lines[line];
    ActionSection& s = l.sections[l.count++];
    s = {};
    int n = 0;
    for (int32_t w : words) s.words[n++] = w;
    s.words[kSectionKind] = kind;
    s.words[kSectionTime] = time;
  }
  // A straight move of an object (by pool index).
  void Straight(int list, int line, const GraphicObject* o, int32_t dx, int32_t time) {
    Add(list, line, 0, {o->index, dx, 0, 0}, time);
  }
  void Start(int list, int32_t mode, int32_t limit) {
    List(list).mode = mode;
    List(list).limit = limit;
    AdvActionListStart(&List(list));
  }
  // One frame: the clock moves, the frame channels clear, the runner runs.
  void Frame(uint32_t ms = 20) {
    kuv.now += ms;
    AdvGraphicClearFrameChannels();
    AdvActionUpdate(ctx);
  }
  int32_t X(const GraphicObject* o) { return AdvGraphicPosX(o); }
};
