// Block 26: its bytes pinned against a block built field by field, damaged
// blocks read back without overrun, and a loaded list starting again.
#include <algorithm>

#include "tests/program/graphics/action_fixture.h"
#include "tests/support/le_bytes.h"

namespace {

void PutLine(std::string& b, uint32_t index, const ActionLine& line) {
  Put32(b, index);
  Put32(b, uint32_t(line.count));
  Put32(b, 0);  // the live state is never stored
  for (const ActionSection& s : line.sections)
    for (int32_t w : s.words) Put32(b, uint32_t(w));
}

// The block header: active list, clear and stop flags, the window.
std::string Header(uint32_t active, int clearAt, int stopAt, uint32_t start, uint32_t end) {
  std::string b;
  Put32(b, active);
  for (int i = 0; i < 16; ++i) Put32(b, i == clearAt);
  for (int i = 0; i < 16; ++i) Put32(b, i == stopAt);
  Put32(b, start);
  Put32(b, end);
  return b;
}

void PutListHeader(std::string& b, uint32_t start, int32_t limit, int32_t mode) {
  Put32(b, 1);  // running
  for (uint32_t w : {0u, 0u, 0u, start, uint32_t(limit), uint32_t(mode)}) Put32(b, w);
}

}  // namespace

TEST_F(ActionTest, TheBlockHoldsTheRunningListsLinesAndNoAddress) {
  GraphicObject* o = Layer(0);
  ctx->actions.active = 3;
  ctx->actions.clearFlags[1] = 1;
  ctx->actions.stopFlags[4] = 1;
  AdvEaseWindow() = {200, 800};
  Straight(3, 2, o, 10, 1000);
  Straight(3, 2, o, -4, 500);
  Add(3, 7, 2, {o->index, -60}, 300);
  kuv.now = 5000;
  Start(3, kActionModeRun, 777);
  Frame(0);  // line 2 holds a live state now
  ASSERT_NE(List(3).lines[2].state, 0u);

  std::string expected = Header(3, 1, 4, 200, 800);
  for (int i = 0; i < 3; ++i) Put32(expected, 0);
  Put32(expected, 1);
  // The line marker compares counts with line numbers: line 2 (count 2) stays.
  for (uint32_t w : {0u, 2u, 0u, 5000u, 777u, 1u}) Put32(expected, w);
  PutLine(expected, 2, List(3).lines[2]);
  PutLine(expected, 7, List(3).lines[7]);
  Put32(expected, 0xFFFFFFFF);
  for (int i = 4; i < 16; ++i) Put32(expected, 0);

  std::string bytes;
  host::ByteCursor w = host::ByteCursor::Appender(&bytes);
  AdvActionSave(ctx, w);
  ASSERT_EQ(bytes.size(), expected.size());
  const auto diff = std::mismatch(bytes.begin(), bytes.end(), expected.begin());
  EXPECT_TRUE(diff.first == bytes.end()) << "first difference at byte " << (diff.first - bytes.begin());
  host::ByteCursor dry = host::ByteCursor::Reader(bytes);
  EXPECT_TRUE(AdvActionCheck(ctx, dry));
  EXPECT_EQ(dry.remaining(), 0u);
}

TEST_F(ActionTest, ALoadedRunningListStartsAgainFromItsFirstSectionsAtTheLoadsClock) {
  GraphicObject* o = Layer(0);
  Straight(6, 0, o, 100, 1000);
  Straight(6, 0, o, 20, 100);
  kuv.now = 1000;
  Start(6, kActionModeRun, 3000);
  Frame(0);
  Frame(1000);  // into the second section
  std::string bytes;
  host::ByteCursor w = host::ByteCursor::Appender(&bytes);
  AdvActionSave(ctx, w);
  AdvActionRelease(ctx);
  o = Layer(0);  // as the reset before a load leaves it

  kuv.now = 90000;
  host::ByteCursor r = host::ByteCursor::Reader(bytes);
  AdvActionLoad(ctx, r);
  EXPECT_EQ(r.remaining(), 0u);
  const ActionList& l = List(6);
  EXPECT_EQ(l.running, 1);
  EXPECT_EQ(l.start, 90000u);
  EXPECT_EQ(l.limit, 3000);
  EXPECT_EQ(l.states[0].index, 0);
  EXPECT_EQ(l.lines[0].state, 0u);
  EXPECT_EQ(l.lines[0].count, 2);
  Frame(0);
  Frame(500);
  EXPECT_EQ(X(o), 50);  // the first section again, from the load on
}

TEST_F(ActionTest, DamagedBlocksAreReadWithoutTrustingThem) {
  ActionSection straight{};
  straight.words[0] = 16;
  straight.words[1] = 5;
  straight.words[kSectionTime] = 100;
  auto lineOf = [&](int count, ActionSection s) {
    ActionLine line{};
    line.count = count;
    for (int n = 0; n < count && n < kActionSectionCount; ++n) line.sections[n] = s;
    return line;
  };
  ActionSection farKind = straight, farTarget = straight, byId = straight;
  farKind.words[kSectionKind] = 40;
  farTarget.words[0] = 5000;
  byId.words[kSectionKind] = 22;
  byId.words[0] = 5000;

  std::string b = Header(77, -1, -1, 2000, uint32_t(-5));
  PutListHeader(b, 1, 100, 1);
  PutLine(b, 60, lineOf(1, straight));    // skipped whole
  PutLine(b, 1, lineOf(121, straight));   // dropped
  PutLine(b, 2, lineOf(1, farKind));      // only takes its time
  PutLine(b, 3, lineOf(2, farTarget));    // no object
  PutLine(b, 4, lineOf(1, byId));         // a layer number is not a pool index
  PutLine(b, 5, lineOf(1, straight));
  Put32(b, 0xFFFFFFFF);
  PutListHeader(b, 1, 100, 9);  // list 1: a mode of no kind, loaded idle
  PutLine(b, 0, lineOf(1, straight));
  Put32(b, 0xFFFFFFFF);
  PutListHeader(b, 1, 100, 3);  // list 2: cut short inside its second line
  PutLine(b, 0, lineOf(1, straight));
  PutLine(b, 1, lineOf(1, straight));
  b.resize(b.size() - 100);

  host::ByteCursor dry = host::ByteCursor::Reader(b);
  EXPECT_FALSE(AdvActionCheck(ctx, dry));  // a block without its end is no save file
  host::ByteCursor r = host::ByteCursor::Reader(b);
  AdvActionLoad(ctx, r);
  EXPECT_EQ(ctx->actions.active, 0);
  EXPECT_EQ(AdvEaseWindow().start, 0);
  EXPECT_EQ(AdvEaseWindow().end, 1000);
  const ActionList& l = List(0);
  EXPECT_EQ(l.running, 1);
  EXPECT_EQ(l.lines[0].count, 0);
  EXPECT_EQ(l.lines[1].count, 0);
  EXPECT_EQ(l.lines[2].sections[0].words[kSectionKind], 3);
  EXPECT_EQ(l.lines[3].sections[0].words[0], -1);
  EXPECT_EQ(l.lines[3].sections[1].words[0], -1);
  EXPECT_EQ(l.lines[4].sections[0].words[0], 5000);
  EXPECT_EQ(l.lines[5].count, 1);
  EXPECT_EQ(List(1).running, 0);
  EXPECT_EQ(List(1).lines[0].count, 0);
  EXPECT_EQ(List(2).running, 1);
  EXPECT_EQ(List(2).lines[0].count, 1);
  EXPECT_EQ(List(2).lines[1].count, 0);
  for (int i = 3; i < 16; ++i) EXPECT_EQ(List(i).running, 0) << i;
  // What was read runs.
  Layer(0);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(List(0).running, 0);
}
