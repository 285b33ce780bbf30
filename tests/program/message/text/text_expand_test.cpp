// The expansion of the name and variable markers, and the save text's lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/sjis.h"
#include "program/message/text/text_expand.h"
#include "tests/program/message/text/fake_font.h"
#include "tests/support/engine_fixture.h"

namespace {

class ExpandTest : public ::testing::Test {
 protected:
  std::string Expand(const std::string& in, int capacity = 4096) {
    std::string out(size_t(capacity) + 16, '\xEE');
    EXPECT_EQ(AdvTextExpand(ctx, out.data(), capacity, in.c_str()), 1);
    EXPECT_EQ(out[size_t(capacity) + 1], '\xEE') << "nothing past the buffer";
    return std::string(out.c_str());
  }
  std::string Wrap(const std::string& in, int width, int height, int size = 24) {
    std::string out(4096, '\xEE');
    EXPECT_EQ(AdvSaveTextWrap(out.data(), 4096, in.c_str(), width, height, size), 1);
    return std::string(out.c_str());
  }

  FakeKuv kuv;
  FakeFont font{kuv};
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
};

TEST_F(ExpandTest, MarkersBecomeTheNameAndFullWidthNumbers) {
  std::memcpy(ctx->playerName.name, "abcdefXY", 8);
  ctx->playerName.length = 6;
  ctx->vars.userMemory[3] = -120;
  ctx->vars.systemMemory[1023] = 7;
  ctx->vars.tempMemory[4095] = 0;
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"[/n]", "[abcdef]"},
      {"&m[3]", "\x81\x7C\x82\x50\x82\x51\x82\x4F"},
      {"&f[1023]&t[4095]", "\x82\x56\x82\x4F"},
      {"<c#FF0000>%12" + SJ("漢"), "<c#FF0000>%12" + SJ("漢")},
      // Malformed tokens stay as they are.
      {"&m[3", "&m[3"}, {"&x[3]", "&x[3]"}, {"&m[1024]", "&m[1024]"}, {"&t[4096]", "&t[4096]"},
      {"&m[]", "&m[]"}, {"&m[-1]", "&m[-1]"}, {"&m3]", "&m3]"}, {"/", "/"},
      {"<no end" + SJ("漢"), "<no end" + SJ("漢")},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.in), c.out) << c.in;
  // A stored length beyond the name's field is held to it.
  ctx->playerName.length = 1000;
  std::memcpy(ctx->playerName.name, std::string(32, 'p').data(), 32);
  EXPECT_EQ(Expand("/n"), std::string(32, 'p'));
  ctx->playerName.length = -5;
  EXPECT_EQ(Expand("[/n]"), "[]");
}

TEST_F(ExpandTest, OutputStaysWithinItsBufferBetweenCharacters) {
  // 5000 bytes of double-byte characters in a 4096-byte buffer.
  std::string in;
  while (in.size() < 5000) in += SJ("漢");
  const std::string out = Expand(in);
  EXPECT_EQ(out.size(), 4094u) << "whole characters within 4095 bytes";
  // A number is not split either; a smaller buffer holds less.
  ctx->vars.userMemory[0] = -123456789;
  EXPECT_EQ(Expand("ab&m[0]", 8), "ab");
  EXPECT_EQ(Expand(SJ("漢漢"), 4), SJ("漢"));
  char one[1] = {'x'};
  EXPECT_EQ(AdvTextExpand(ctx, one, 1, "abc"), 1);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(AdvTextExpand(ctx, nullptr, 10, "abc"), 0);
}

TEST_F(ExpandTest, TheSaveTextBreaksAheadAndEndsWithTheEllipsis) {
  font.size = 24;
  // Tags dropped, %N and double-byte characters whole.
  EXPECT_EQ(Wrap("<c#FF0000>" + SJ("漢") + "%12</c>", 1000, 1000), SJ("漢") + "%12");
  // 24 wide: x + w > 72 after the third glyph, so the line feed follows it.
  EXPECT_EQ(Wrap(SJ("漢字漢字"), 72, 100), SJ("漢字漢") + "\n" + SJ("字"));
  // A box lower than two line steps (2 x 26): the first line's last two
  // bytes become the ellipsis.
  EXPECT_EQ(Wrap(SJ("漢字漢字"), 72, 40), SJ("漢字") + "\x81\x63");
  // Single bytes: the ellipsis takes the place of two whole characters.
  EXPECT_EQ(Wrap("abcdef", 36, 40), "a\x81\x63");
  // Fewer than two bytes written: the ellipsis stands first.
  EXPECT_EQ(Wrap("abc", 10, 20), "\x81\x63");
}

TEST_F(ExpandTest, ALongSaveTextStaysInsideItsBuffer) {
  std::string in;
  while (in.size() < 5000) in += SJ("漢") + "a";
  std::string out(4096, '\xEE');
  AdvSaveTextWrap(out.data(), 4096, in.c_str(), 100, 1 << 30, 24);
  const size_t n = std::strlen(out.c_str());
  EXPECT_LE(n, 4095u);
  EXPECT_GT(n, 4000u);
}

}  // namespace
