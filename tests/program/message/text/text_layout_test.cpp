// The message layout over a font double whose glyphs are their cells: pen
// positions, line breaks, size, ruby, colour and link tags, the reveal
// length, the platform call order, and malformed text that must stay inside
// the text and the sprite.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/sjis.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"
#include "tests/program/message/text/fake_font.h"
#include "tests/support/engine_fixture.h"

namespace {

constexpr TextColourPair kPair{0xFFFFFFFFu, 0xFF101010u};

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdvTextSettingsReset(true);
    AdvShownGlyphList().clear();
    AdvNewGlyphList().clear();
    kuv.ServeSprites();
    sprite = kuv.table.KuvSpriteCreate(kuv.renderList, 336, 120, 0);
    mask.width = 336;
  }
  void TearDown() override { AdvTextSettingsReset(true); }

  int32_t Draw(const std::string& text, int32_t width = 336, int32_t height = 120, int32_t ruby = 0,
               KuvHandle target = ~0u, TextRevealMask* m = nullptr) {
    kuv.calls.clear();
    penX = startX;
    penY = 0;
    font.draws.clear();
    font.colours.clear();
    return AdvTextDraw(ctx, target == ~0u ? sprite : target, text.c_str(), &penX, &penY, width, height, 24, ruby,
                       kPair, m ? m : &mask);
  }
  std::vector<std::pair<int, int>> Positions() const {
    std::vector<std::pair<int, int>> out;
    for (const FakeFont::Draw& d : font.draws) out.emplace_back(d.x, d.y);
    return out;
  }

  FakeKuv kuv;
  FakeFont font{kuv};
  GameStatePtr gs = NewGameState();
  GameContext* ctx = &gs->ctx;
  KuvHandle sprite = 0;
  TextRevealMask mask{};
  int32_t penX = 0, penY = 0;
  int32_t startX = 0;  // where each draw's pen starts
};

TEST_F(LayoutTest, GlyphsStepByTheirRightEdgeLessTheEffectStep) {
  EXPECT_EQ(Draw(SJ("漢字漢字")), 69 + 24 + 64);
  EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{0, 0}, {23, 0}, {46, 0}, {69, 0}}));
  ASSERT_EQ(AdvNewGlyphList().size(), 4u);
  EXPECT_EQ(AdvNewGlyphList()[3].left, 69);
  EXPECT_EQ(AdvNewGlyphList()[3].right, 93);
  EXPECT_EQ(penX, 93);
  EXPECT_EQ(penY, 0);
}

TEST_F(LayoutTest, ABreakStartsTheNextLineAndCountsInTheRevealLength) {
  EXPECT_EQ(Draw(SJ("漢字<br>漢字")), 1 * 336 + 47 + 64);
  EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{0, 0}, {23, 0}, {0, 24}, {23, 24}}));
  // An empty text reveals only the tail.
  EXPECT_EQ(Draw(""), 64);
  EXPECT_TRUE(font.draws.empty());
  // Other reveal styles count the accumulated width.
  AdvTextSettings().revealType = 1;
  EXPECT_EQ(Draw(SJ("漢字")), 48 + 64);
  // Without a mask there is no length and nothing is collected.
  AdvNewGlyphList().clear();
  kuv.calls.clear();
  EXPECT_EQ(AdvTextDraw(ctx, sprite, SJ("漢").c_str(), nullptr, nullptr, 336, 120, 24, 0, kPair, nullptr), 0);
  EXPECT_TRUE(AdvNewGlyphList().empty());
}

TEST_F(LayoutTest, SizeTagsGrowLaterLinesAndDropSmallGlyphs) {
  Draw(SJ("漢<s40>字<br>漢<reset><br>字"));
  // 24 + 16 after the larger size; <reset> restores 24.
  ASSERT_EQ(font.draws.size(), 4u);
  EXPECT_EQ(font.draws[1].size, 40);
  EXPECT_EQ(font.draws[2].y, 40);
  EXPECT_EQ(font.draws[3].y, 64);
  Draw(SJ("漢<s12>字</s>漢"));
  // The small glyph's right edge leads the next one.
  EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{0, 0}, {23, 12}, {34, 0}}));
  EXPECT_EQ(font.size, 24) << "the call ends at its size argument";
}

TEST_F(LayoutTest, ANoBreakCharacterHangsPastTheEdgeByAtMostOneSize) {
  struct Case {
    const char* text;
    std::pair<int, int> third;
  };
  const Case cases[] = {
      {"漢字。", {46, 0}},  // 。 may hang
      {"漢字漢", {0, 24}},  // an ordinary glyph goes to the next line
      {"漢字ッ", {46, 0}},
  };
  for (const Case& c : cases) {
    Draw(host::Utf8ToSjis(c.text), 47);
    ASSERT_EQ(font.draws.size(), 3u) << c.text;
    EXPECT_EQ(Positions()[2], c.third) << c.text;
  }
  // With fit-wrap the glyph's own width decides.
  AdvTextSettings().fitWrap = 1;
  Draw(SJ("漢字漢"), 69);
  EXPECT_EQ(Positions()[2], (std::pair<int, int>{0, 24}));
}

TEST_F(LayoutTest, APageFullStopsTheLayout) {
  // Three glyphs a line (the step lets the third start at 46).
  EXPECT_EQ(Draw(SJ("漢字漢字漢字漢字漢"), 48, 48), 336 + 70 + 64);
  EXPECT_EQ(font.draws.size(), 6u) << "the third line does not fit";
  EXPECT_EQ(penY, 48);
}

TEST_F(LayoutTest, ARubyIsCentredOverItsBaseAndTheBaseDropsByTheRubyLine) {
  startX = 100;
  Draw("<r" + SJ("か") + ">" + SJ("漢字") + "</r>", 336, 120, 12);
  ASSERT_EQ(font.draws.size(), 3u);
  const FakeFont::Draw& ruby = font.draws[0];
  EXPECT_EQ(ruby.text, SJ("か"));
  EXPECT_EQ(ruby.x, 118);
  EXPECT_EQ(ruby.y, 0);
  EXPECT_EQ(ruby.size, 12);
  EXPECT_EQ(ruby.type, 0);
  EXPECT_EQ(font.draws[1].x, 100);
  EXPECT_EQ(font.draws[1].y, 13);
  EXPECT_EQ(font.draws[1].size, 24);
  EXPECT_EQ(font.draws[1].type, 1) << "the type comes back after the ruby";
  // Glyph rectangles start at the ruby line's top.
  EXPECT_EQ(AdvNewGlyphList()[0].top, 0);
  // A ruby without its closing tag is traced and not drawn.
  startX = 0;
  Draw("<r" + SJ("か") + ">" + SJ("漢"), 336, 120, 12);
  EXPECT_EQ(font.draws.size(), 1u);
  EXPECT_EQ(kuv.TraceTexts(0).back().rfind("ruby error : not </r> : ", 0), 0u);
}

TEST_F(LayoutTest, ColourTagsSetTheTextColourAndReturnToThePair) {
  Draw("<c#FF0000>" + SJ("漢") + "</c>" + SJ("字") + "<c#00FF00#0000FF>" + SJ("漢"));
  ASSERT_EQ(font.colours.size(), 4u);
  EXPECT_EQ(font.colours[0], (std::pair<unsigned, unsigned>{0x00FF0000u, kPair.edge}));
  EXPECT_EQ(font.colours[1], (std::pair<unsigned, unsigned>{kPair.text, kPair.edge}));
  EXPECT_EQ(font.colours[2], (std::pair<unsigned, unsigned>{0x0000FF00u, 0x000000FFu}));
  EXPECT_EQ(font.colours[3], (std::pair<unsigned, unsigned>{kPair.text, kPair.edge})) << "the end";
  EXPECT_EQ(font.draws[0].colour, 0x00FF0000u);
  EXPECT_EQ(font.draws[1].colour, kPair.text);
  // Fewer than six digits leave the colours as they are.
  Draw("<c#FF00>" + SJ("漢"));
  EXPECT_EQ(font.colours.size(), 1u) << "only the end's";
  EXPECT_EQ(font.draws.size(), 1u);
}

TEST_F(LayoutTest, ALinkBrokenAcrossLinesKeepsBothPartsAndTexts) {
  ctx->tips.colourSwitch = 1;
  ctx->tips.textColour = 0x00123456;
  ctx->tips.edgeColour = 0x00654321;
  Draw(SJ("漢<d5>字漢字</d>"), 60);
  const TipsState& t = ctx->tips;
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.hasLinkWords, 1);
  EXPECT_EQ(t.linksPending, 1);
  const TipLink& l = t.links[0];
  EXPECT_EQ(l.number, 5);
  EXPECT_EQ(l.split, 1);
  EXPECT_EQ((std::vector<int>{l.first.left, l.first.top, l.first.right, l.first.bottom}),
            (std::vector<int>{24, 0, 70, 24}));
  EXPECT_EQ((std::vector<int>{l.second.left, l.second.top, l.second.right, l.second.bottom}),
            (std::vector<int>{0, 24, 24, 48}));
  EXPECT_EQ(std::string(l.whole), SJ("字漢字"));
  EXPECT_EQ(std::string(l.firstText), SJ("字漢"));
  EXPECT_EQ(std::string(l.secondText), SJ("字"));
  EXPECT_EQ(l.endFontSize, 24);
  EXPECT_EQ(l.endLineHeight, 24);
  EXPECT_EQ(font.draws[1].colour, 0x00123456u) << "link words in the tips colours";
  // While the backlog page is open link tags are only skipped.
  std::memset(&ctx->tips, 0, sizeof ctx->tips);
  ctx->history.open = 1;
  Draw(SJ("<d1>漢</d>"));
  EXPECT_EQ(ctx->tips.count, 0);
  EXPECT_EQ(font.draws.size(), 1u);
}

TEST_F(LayoutTest, The32ndLinkLandsInRecordZero) {
  std::string text;
  for (int i = 1; i <= 32; ++i) text += "<d" + std::to_string(i) + ">A</d>";
  Draw(text, 4000);
  EXPECT_EQ(ctx->tips.count, 1);
  EXPECT_EQ(ctx->tips.links[0].number, 32);
  EXPECT_EQ(ctx->tips.links[30].number, 31);
  EXPECT_EQ(ctx->tips.links[31].number, 0) << "record 31 stays empty";
}

TEST_F(LayoutTest, FastForwardDrawsNothingAndLeavesThePen) {
  ctx->state.sceneSkip = 1;
  startX = 7;
  EXPECT_EQ(Draw(SJ("漢字")), 0);
  EXPECT_TRUE(kuv.calls.empty());
  EXPECT_EQ(penX, 7);
}

TEST_F(LayoutTest, PlatformCallsComeInTheirOrder) {
  Draw("A" + SJ("漢") + "<s30>" + SJ("字"));
  std::vector<std::string> calls;
  for (const std::string& c : kuv.calls)
    if (c.rfind("KuvInput", 0) != 0 && c != "KuvFontGetEffect" && c != "KuvFontGetType" && c != "KuvDrawTextStepX")
      calls.push_back(c);
  const std::vector<std::string> glyph = {"KuvFontDrawText", "KuvFontHasDrawTextRect", "KuvFontGetDrawTextRect"};
  std::vector<std::string> expected = {"KuvSpriteLock", "KuvFontBegin", "KuvFontGetSize"};
  expected.insert(expected.end(), glyph.begin(), glyph.end());
  expected.insert(expected.end(), glyph.begin(), glyph.end());
  for (const char* c : {"KuvFontEnd", "KuvFontSetFontSize", "KuvFontBegin"}) expected.push_back(c);
  expected.insert(expected.end(), glyph.begin(), glyph.end());
  for (const char* c : {"KuvFontEnd", "KuvSpriteUnlock", "KuvFontSetFontSize", "KuvFontSetColor", "KuvSpriteSetRect"})
    expected.push_back(c);
  EXPECT_EQ(calls, expected);
  // Only the laid-out area is shown: width + size, one line.
  EXPECT_EQ(kuv.SpriteOf(sprite)->ops.back(), "SetRect 0 0 336 30") << "clamped to the image";
  Draw(SJ("漢"), 200);
  EXPECT_EQ(kuv.SpriteOf(sprite)->ops.back(), "SetRect 0 0 224 24");
}

TEST_F(LayoutTest, CentredTextIsClippedToTheSpriteOnEverySide) {
  KuvHandle small = kuv.table.KuvSpriteCreate(kuv.renderList, 256, 64, 0);
  // A box smaller than one glyph puts the pen left of and above the sprite.
  Draw("<center>" + SJ("漢"), 24, 20, 0, small);
  ASSERT_EQ(font.draws.size(), 1u);
  EXPECT_EQ(font.draws[0].x, -1);
  EXPECT_EQ(font.draws[0].y, -2);
  ASSERT_EQ(AdvNewGlyphList().size(), 1u);
  const GlyphRect r = AdvNewGlyphList()[0];
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 23, 22}));
  EXPECT_EQ(mask.currentLineHeight, 20);
  // A centred line in a wide box: (width - measured) / 2.
  Draw("<center>" + SJ("漢字"), 200, 64, 0, small);
  EXPECT_EQ(font.draws[0].x, 76 - 1);
  EXPECT_EQ(font.draws[0].y, 20);
}

// Malformed text stops at its terminator and draws only inside the sprite.
TEST_F(LayoutTest, MalformedTagsNeverReadPastTheText) {
  struct Case {
    std::string text;
    size_t draws;
  };
  const Case cases[] = {
      {SJ("漢") + "<d", 1},        {SJ("漢") + "<d5" + SJ("字"), 1}, {SJ("漢") + "</d", 1},
      {"<c#12" + SJ("漢"), 0},     {"<c#FF0000", 0},                 {"<s", 0},
      {"<s40", 0},                 {"<s40>" + SJ("漢"), 1},          {"<r", 0},
      {"<rab", 0},                 {"<rab>cd", 2},                   {"<center>", 0},
      {"%1234567", 2},             {"\\", 1},                        {SJ("漢") + "<", 1},
      {"</g><g>" + SJ("漢"), 1},   {"<s99999999>A", 1},              {std::string("\x81"), 1},
      {"<d>" + SJ("漢"), 1},       {"</d>" + SJ("漢"), 1},
  };
  KuvHandle small = kuv.table.KuvSpriteCreate(kuv.renderList, 256, 64, 0);
  for (const Case& c : cases) {
    std::memset(&ctx->tips, 0, sizeof ctx->tips);
    Draw(c.text, 256, 64, 0, small);
    EXPECT_EQ(font.draws.size(), c.draws) << c.text;
    for (const GlyphRect& r : AdvNewGlyphList()) {
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 256 && r.bottom <= 64 && r.left <= r.right) << c.text;
    }
  }
  EXPECT_EQ(ctx->tips.count, 0) << "a </d> without its link records nothing";
  // The %N overflow is traced and the token cut to six digits.
  std::memset(&ctx->tips, 0, sizeof ctx->tips);
  Draw("%1234567", 256, 64, 0, small);
  EXPECT_EQ(font.draws[0].text, "%123456");
  EXPECT_EQ(kuv.TraceTexts(0).back(), "### ERROR: TEXT %VALUE overflow: %1234567");
}

}  // namespace
