// The skip and input word: each bit from its source, the skip markers that
// override everything, the click latch and the begin-skip latch.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "program/engine/run/scheduler_words.h"

namespace {

// Checks the word AdvSkipIs returns against a fake input source and a fresh game state. The masks
// here go into the fake's pushed, released and held key fields, while modes go in through
// ctx->state and the button header. The later tests call AdvSkipIs several times in a row, because
// an advance can outlive its key press in a latch.
constexpr uint32_t kSpace = 1u << 1, kEnter = 1u << 2, kCtrl = 1u << 3, kAlt = 1u << 5, kEsc = 1u << 0;
constexpr uint32_t kPrimary = 1u << 23;

// The click latch and the scheduler phase are not part of gs, so a value left by one test would
// reach the next. That is why the latch is cleared on both sides and the phase goes back to main
// at the end.
struct SkipWord : ::testing::Test {
  FakeKuv kuv;
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
  SkipWord() {
    kuv.ServeInput();
    AdvClickLatchClear();
  }
  ~SkipWord() override {
    AdvClickLatchClear();
    AdvSchedulerPhaseSet(kPhaseMain);
  }
};

TEST_F(SkipWord, TruthTableOfItsBits) {
  struct Row {
    const char* what;
    int skipOn, sceneSkip, historySkip, keyRelease;
    // The wheel counts as a signed 16-bit value: 0x18000 keeps 0x8000, which is negative, and
    // 0x10000 keeps 0.
    int wheel;
    uint32_t push, pull, on;
    // Bits add up: skip mode 1, held Ctrl 4 and an advance 8 give 13. The two markers are all ones
    // less one bit, 0x20 for scene skip and 0x10 for history skip.
    uint32_t expected;
  } rows[] = {
      {"nothing", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"skip mode", 1, 0, 0, 0, 0, 0, 0, 0, 1},
      {"Space pushed", 0, 0, 0, 0, 0, kSpace, 0, 0, 8},
      {"Enter pushed", 0, 0, 0, 0, 0, kEnter, 0, 0, 8},
      {"primary button pushed", 0, 0, 0, 0, 0, kPrimary, 0, 0, 8},
      {"Esc is no advance", 0, 0, 0, 0, 0, kEsc, 0, 0, 0},
      {"Space with Alt held", 0, 0, 0, 0, 0, kSpace, 0, kAlt, 0},
      {"Ctrl held", 0, 0, 0, 0, 0, 0, 0, kCtrl, 4},
      {"Ctrl held and Enter pushed in skip mode", 1, 0, 0, 0, 0, kEnter, 0, kCtrl, 13},
      {"wheel towards the user", 0, 0, 0, 0, 1, 0, 0, 0, 8},
      {"wheel away", 0, 0, 0, 0, -1, 0, 0, 0, 0},
      {"wheel: only the low 16 bits count", 0, 0, 0, 0, 0x10000, 0, 0, 0, 0},
      {"wheel: 0x18000 is negative", 0, 0, 0, 0, 0x18000, 0, 0, 0, 0},
      {"key-release mode reads released keys", 0, 0, 0, 1, 0, 0, kSpace, 0, 8},
      {"key-release mode ignores pushed keys", 0, 0, 0, 1, 0, kSpace, 0, 0, 0},
      {"scene skip", 0, 1, 0, 0, 0, 0, 0, 0, 0xFFFFFFDFu},
      {"scene skip whatever the input", 1, 1, 0, 0, 1, kSpace, 0, kCtrl, 0xFFFFFFDFu},
      {"history skip", 0, 0, 1, 0, 0, 0, 0, 0, 0xFFFFFFEFu},
      {"scene skip wins over history skip", 0, 1, 1, 0, 0, 0, 0, 0, 0xFFFFFFDFu},
  };
  // The rows share one fixture, so each pass writes every flag and mask again.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ctx->state.skipOn = uint8_t(r.skipOn);
    ctx->state.sceneSkip = r.sceneSkip;
    ctx->state.historySkip = r.historySkip;
    ButtonSystemHeader h{};
    h.keyReleaseMode = r.keyRelease;
    AdvButtonHeaderPut(ctx, h);
    kuv.wheel = r.wheel;
    kuv.keyPush = r.push;
    kuv.keyPull = r.pull;
    kuv.keyOn = r.on;
    EXPECT_EQ(AdvSkipIs(ctx), r.expected);
  }
}

TEST_F(SkipWord, TheClickLatchKeepsAnAdvanceOnlyInTheMainPhase) {
  ClickLatch& l = AdvClickLatch();
  l.on = 1;
  kuv.keyPush = kSpace;
  AdvSchedulerPhaseSet(kPhaseButton);
  EXPECT_EQ(AdvSkipIs(ctx), 8u);
  kuv.keyPush = 0;
  EXPECT_EQ(AdvSkipIs(ctx), 0u) << "a click inside a button's routine is not latched";

  AdvSchedulerPhaseSet(kPhaseMain);
  kuv.keyPush = kSpace;
  // Called for its side effect: this is the frame that stores the advance in the latch.
  AdvSkipIs(ctx);
  kuv.keyPush = 0;
  EXPECT_EQ(AdvSkipIs(ctx), 8u) << "latched and reported in later frames";
  l.reporting = 0;
  EXPECT_EQ(AdvSkipIs(ctx), 0u);
  EXPECT_EQ(l.bits, 8u) << "still latched while reporting is off";
  l.reporting = 1;
  // The bits go when the next AdvSkipIs call finds the latch off.
  l.on = 0;
  EXPECT_EQ(AdvSkipIs(ctx), 0u);
  EXPECT_EQ(l.bits, 0u) << "an unlatched latch drops its bits";
}

TEST_F(SkipWord, BeginSkipCollectsTheAdvanceInItsLatch) {
  ctx->state.beginSkip = 1;
  EXPECT_EQ(AdvSkipIs(ctx), 0u);
  kuv.keyPush = kEnter;
  EXPECT_EQ(AdvSkipIs(ctx), 8u);
  kuv.keyPush = 0;
  EXPECT_EQ(AdvSkipIs(ctx), 8u) << "reported until the section ends";
  EXPECT_EQ(ctx->state.beginSkipLatch, 8u);
  ctx->state.beginSkip = 0;
  EXPECT_EQ(AdvSkipIs(ctx), 0u);
}

TEST_F(SkipWord, TheFreeFormReadsTheMainTasksState) {
  EXPECT_EQ(AdvSkipIs(), 0u) << "no task data";
  kuv.ServeTaskData(gs.get());
  ctx->state.historySkip = 1;
  EXPECT_EQ(AdvSkipIs(), 0xFFFFFFEFu);
}

}  // namespace
