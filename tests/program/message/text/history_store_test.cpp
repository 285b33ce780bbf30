// The backlog store: the steps of a line, its cuts, the reset and the
// snapshot block in bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/sjis.h"
#include "program/engine/save/snapshot.h"
#include "program/message/history/history_store.h"
#include "tests/support/engine_fixture.h"

namespace {

class HistoryTest : public ::testing::Test {
 protected:
  // One whole line: push, name, text, voice, commit.
  void Line(const char* name, const std::string& text, const char* voice = nullptr,
            int32_t commit = kHistoryCommit) {
    AdvHistoryAppend(ctx, nullptr, kHistoryPush);
    AdvHistoryAppend(ctx, name, kHistoryName);
    AdvHistoryAppend(ctx, text.c_str(), kHistoryText);
    if (voice) AdvHistoryAppend(ctx, voice, kHistoryVoice);
    AdvHistoryAppend(ctx, nullptr, commit);
  }
  const HistoryEntry& Entry(int i) const { return ctx->history.entries[i]; }

  FakeKuv kuv;
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
};

TEST_F(HistoryTest, TheStoreKeepsTheNewest128Lines) {
  for (int i = 1; i <= 130; ++i) Line("a", "line " + std::to_string(i));
  EXPECT_EQ(ctx->history.count, 128);
  EXPECT_STREQ(Entry(0).text, "line 130");
  EXPECT_STREQ(Entry(127).text, "line 3");
  // A pushed line that was never committed is entry 0 but not counted.
  ctx->history.count = 5;
  AdvHistoryAppend(ctx, nullptr, kHistoryPush);
  EXPECT_EQ(ctx->history.count, 5);
  EXPECT_STREQ(Entry(0).text, "");
  EXPECT_STREQ(Entry(1).text, "line 130");
}

TEST_F(HistoryTest, FieldsAreCutToTheirSizeAndAtBrokenCharacters) {
  const std::string name64(64, 'n');
  std::string text = std::string(382, 't') + SJ("漢");  // byte 383 is the second byte of 漢
  Line(name64.c_str(), text, "v");
  EXPECT_EQ(std::string(Entry(0).name), name64.substr(0, 63));
  EXPECT_EQ(std::strlen(Entry(0).text), 383u);
  EXPECT_EQ(uint8_t(Entry(0).text[382]), 0x8Au) << "the lead byte stays";
  EXPECT_STREQ(Entry(0).voice, "v");

  // AdvSjisCut's own byte ranges: at the first lead byte whose next byte is
  // no trail byte, that byte becomes the terminator.
  struct Case {
    std::string in;
    int n;
    std::string out;
  };
  const Case cases[] = {
      {"\x82\xA0" "ab", 4, "\x82\xA0" "ab"},
      {"\x82\x20" "ab", 4, "\x82"},     // a space is no trail byte
      {"a\xE5\x7F" "b", 4, "a\xE5"},   // nor is 0x7F
      {"\x80\x40", 2, "\x80\x40"},     // 0x80 leads here
      {"ab\x9F", 3, "ab\x9F"},          // a lead byte as the last byte stays
      {"\xF0\x20" "a", 3, "\xF0\x20" "a"},  // 0xF0 does not lead here
  };
  for (const Case& c : cases) {
    std::string buffer = c.in + std::string(4, '\0');
    AdvSjisCut(buffer.data(), c.n);
    EXPECT_EQ(std::string(buffer.c_str()), c.out) << c.n;
  }
}

TEST_F(HistoryTest, ANamelessLineHoldsTheMarkerBytes) {
  Line(nullptr, "text");
  EXPECT_EQ(Entry(0).name[0], '\0');
  EXPECT_EQ(uint8_t(Entry(0).name[1]), 0x81u);
}

TEST_F(HistoryTest, CommitsTakeTheScriptPointAndTheJumpFile) {
  ctx->cursor.lastPc = 0x1234;
  ctx->save.scriptPoint = 0x5678;
  ctx->vars.systemMemory[509] = 9;
  ctx->state.faceMark = 3;
  Line("a", "jumps off");
  EXPECT_EQ(Entry(0).scriptPoint, 0x1234u);
  EXPECT_EQ(Entry(0).historyId, -1);
  EXPECT_EQ(Entry(0).faceButton, 3u);
  ctx->state.historyJumpSwitch = 1;
  Line("a", "jumps on");
  EXPECT_EQ(Entry(0).historyId, 9);
  ctx->state.historyJumpSwitch = 0;
  Line("a", "from a save point", nullptr, kHistoryCommitSavePoint);
  EXPECT_EQ(Entry(0).scriptPoint, 0x5678u);
  EXPECT_EQ(Entry(0).historyId, 9) << "whether jumps are on or not";
  // Unknown kinds do nothing.
  const HistoryBlock before = ctx->history;
  AdvHistoryAppend(ctx, "x", 7);
  AdvHistoryAppend(ctx, "x", 0);
  EXPECT_EQ(std::memcmp(&before, &ctx->history, sizeof before), 0);
}

TEST_F(HistoryTest, ADisabledStoreTakesNoStep) {
  Line("a", "kept");
  ctx->history.disabled = 1;
  const HistoryBlock before = ctx->history;
  Line("b", "dropped", "voice");
  EXPECT_EQ(std::memcmp(&before, &ctx->history, sizeof before), 0);
  // The reset clears entries, count and the switch, and leaves the page alone.
  ctx->history.open = 1;
  AdvHistoryClear(ctx);
  EXPECT_EQ(ctx->history.count, 0);
  EXPECT_EQ(ctx->history.disabled, 0);
  EXPECT_STREQ(Entry(0).text, "");
  EXPECT_EQ(ctx->history.open, 1);
}

TEST_F(HistoryTest, TheSnapshotBlockIsTheCountThenEveryEntry) {
  ctx->vars.systemMemory[509] = 2;
  ctx->state.historyJumpSwitch = 1;
  ctx->cursor.lastPc = 0x40;
  Line("name", "text", "voice");
  Line(nullptr, "second");
  std::string bytes;
  host::ByteCursor w = host::ByteCursor::Appender(&bytes);
  AdvHistorySave(ctx, w);
  ASSERT_EQ(bytes.size(), 4u + 62976u);
  EXPECT_EQ(Le32(bytes, 0), 2u);
  EXPECT_EQ(bytes.substr(4, 6), std::string("\0\x81\0\0\0\0", 6));
  EXPECT_EQ(bytes.substr(4 + 64, 7), std::string("second\0", 7));
  EXPECT_EQ(bytes.substr(4 + 492, 5), std::string("name\0", 5));
  EXPECT_EQ(bytes.substr(4 + 492 + 64, 5), std::string("text\0", 5));
  EXPECT_EQ(bytes.substr(4 + 492 + 448, 6), std::string("voice\0", 6));
  EXPECT_EQ(Le32(bytes, 4 + 492 + 480), 0x40u);
  EXPECT_EQ(Le32(bytes, 4 + 492 + 484), 2u);

  // Back into a fresh store, unchanged.
  GameStatePtr other = NewGameState();
  host::ByteCursor r = host::ByteCursor::Reader(bytes);
  EXPECT_TRUE(AdvHistoryCheck(&other->ctx, r));
  r = host::ByteCursor::Reader(bytes);
  AdvHistoryLoad(&other->ctx, r);
  EXPECT_EQ(r.position(), bytes.size());
  EXPECT_EQ(std::memcmp(&other->ctx.history, &ctx->history, 8 + kHistoryEntriesBytes), 0);

  // A count beyond the table is refused by the check and left by the load;
  // every text field ends at its last byte.
  std::string bad = bytes;
  host::StoreLe32(bad.data(), 129);
  std::memset(bad.data() + 4, 'x', 492);
  r = host::ByteCursor::Reader(bad);
  EXPECT_FALSE(AdvHistoryCheck(&other->ctx, r));
  r = host::ByteCursor::Reader(bad);
  AdvHistoryLoad(&other->ctx, r);
  EXPECT_EQ(other->ctx.history.count, 2);
  EXPECT_EQ(std::strlen(other->ctx.history.entries[0].name), 63u);
  EXPECT_EQ(std::strlen(other->ctx.history.entries[0].text), 383u);
  EXPECT_EQ(std::strlen(other->ctx.history.entries[0].voice), 31u);
  // A short block fails the check.
  r = host::ByteCursor::Reader(bytes.data(), bytes.size() - 1);
  EXPECT_FALSE(AdvHistoryCheck(&other->ctx, r));
}

TEST_F(HistoryTest, EachPieceGoesInOnlyWhenItFits) {
  std::string buffer(100, '\xEE');
  host::ByteCursor w = host::ByteCursor::Writer(buffer.data(), buffer.size());
  ctx->history.count = 7;
  AdvHistorySave(ctx, w);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(w.position(), 4u) << "the count fits, the entries do not";
  EXPECT_EQ(Le32(buffer, 0), 7u);
  EXPECT_EQ(kuv.TraceTexts(0), (std::vector<std::string>{"save buffer over"}));
}

}  // namespace
