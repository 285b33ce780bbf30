// The easing curves: the built-in ones and table entries bit for bit at the
// worked-out points, every table curve against a plain reference of its
// formula, and the window mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "program/graphics/action/easing.h"

namespace {

// Copies the four bytes of a float into an integer so that results compare bit for bit. A plain
// float comparison would let -0.0 pass for 0.0.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(Easing, WorkedOutValuesBitForBit) {
  struct Case {
    EaseType type;
    uint32_t elapsed;
    uint32_t bits;
  };
  // Each row is checked against a duration of 1000, so elapsed 500 means x = 0.5. Row {47, 500}
  // can be traced by hand: Bounce(0.5) takes its second branch, 7.5625 * (0.5 - 6/11)^2 + 0.75 =
  // 0.765625, whose bits are 0x3F440000.
  const Case cases[] = {
      {1, 250, 0x3D8CBB23},  {1, 500, 0x3E298A44},  {1, 750, 0x3EA98A44},  {2, 250, 0x3F04B2B7},
      {2, 500, 0x3F42595C},  {2, 750, 0x3F66699C},  {19, 250, 0x3D9BE50D}, {19, 500, 0x3E95F61A},
      {19, 750, 0x3F1E0875}, {3, 500, 0x3F3504F3},  {40, 500, 0xBDB39AC0}, {43, 500, 0xBC7FFFF3},
      {47, 500, 0x3F440000}, {44, 250, 0x3F695F61}, {45, 250, 0x3C441B7B}, {0, 500, 0x3F000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Bits(AdvEasingValue(c.type, c.elapsed, 1000)), c.bits) << "type " << c.type << " at " << c.elapsed;
}

// The table's formulas in double precision, the way they read.
double Bounce(double x) {
  // 7.5625 is 121/16, which makes neighbouring parabolas meet at 1: at x = 4/11 the first gives
  // 121/16 * 16/121 = 1 and the second 0.25 + 0.75 = 1.
  const double n = 7.5625;
  if (x < 4.0 / 11) return n * x * x;
  if (x < 8.0 / 11) return n * (x - 6.0 / 11) * (x - 6.0 / 11) + 0.75;
  if (x < 10.0 / 11) return n * (x - 9.0 / 11) * (x - 9.0 / 11) + 0.9375;
  return n * (x - 10.5 / 11) * (x - 10.5 / 11) + 0.984375;
}

double Reference(EaseType type, double x) {
  // c1 and c3 shape types 40 and 41, c2 type 42, c4 the sines of types 43 and 44, and c5 that of
  // type 45.
  const double pi = M_PI, c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1, c4 = 2 * pi / 3, c5 = 2 * pi / 4.5;
  const bool in = x < 0.5;
  switch (type) {
    case 16: case 17: return x;
    case 18: return x;
    case 19: return 1 - std::cos(x * pi / 2);
    case 20: return std::sin(x * pi / 2);
    case 21: return -(std::cos(pi * x) - 1) / 2;
    case 22: return x * x;
    case 23: return 1 - (1 - x) * (1 - x);
    case 24: return in ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2;
    case 25: return x * x * x;
    case 26: return 1 - std::pow(1 - x, 3);
    case 27: return in ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2;
    case 28: return std::pow(x, 4);
    case 29: return 1 - std::pow(1 - x, 4);
    case 30: return in ? 8 * std::pow(x, 4) : 1 - std::pow(-2 * x + 2, 4) / 2;
    case 31: return std::pow(x, 5);
    case 32: return 1 - std::pow(1 - x, 5);
    case 33: return in ? 16 * std::pow(x, 5) : 1 - std::pow(-2 * x + 2, 5) / 2;
    // The bare power would give 2^-10, about 0.00098, at x = 0. That is far outside the test's
    // tolerance of 2e-6, so the end point is set by hand; the types below with such a check need
    // it for the same reason.
    case 34: return x == 0 ? 0 : std::pow(2, 10 * x - 10);
    case 35: return x == 1 ? 1 : 1 - std::pow(2, -10 * x);
    case 36:
      if (x == 0 || x == 1) return x;
      return in ? std::pow(2, 20 * x - 10) / 2 : (2 - std::pow(2, -20 * x + 10)) / 2;
    case 37: return 1 - std::sqrt(1 - x * x);
    case 38: return std::sqrt(1 - (x - 1) * (x - 1));
    case 39: return in ? (1 - std::sqrt(1 - 4 * x * x)) / 2 : (std::sqrt(1 - std::pow(-2 * x + 2, 2)) + 1) / 2;
    case 40: return c3 * x * x * x - c1 * x * x;
    case 41: return 1 + c3 * std::pow(x - 1, 3) + c1 * std::pow(x - 1, 2);
    case 42:
      return in ? (std::pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2
                : (std::pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2;
    case 43:
      if (x == 0 || x == 1) return x;
      return -std::pow(2, 10 * x - 10) * std::sin((x * 10 - 10.75) * c4);
    case 44:
      if (x == 0 || x == 1) return x;
      return std::pow(2, -10 * x) * std::sin((x * 10 - 0.75) * c4) + 1;
    case 45:
      if (x == 0 || x == 1) return x;
      return in ? -(std::pow(2, 20 * x - 10) * std::sin((20 * x - 11.125) * c5)) / 2
                : (std::pow(2, -20 * x + 10) * std::sin((20 * x - 11.125) * c5)) / 2 + 1;
    // The bounce curve turned round: at x = 0.5 it gives 1 - 0.765625 = 0.234375.
    case 46: return 1 - Bounce(1 - x);
    case 47: return Bounce(x);
    case 48: return in ? (1 - Bounce(1 - 2 * x)) / 2 : (1 + Bounce(2 * x - 1)) / 2;
  }
  return 1;
}

TEST(Easing, EveryTableCurveFollowsItsFormula) {
  // The loop takes in both ends of each curve, where the special cases for x = 0 and x = 1 apply.
  // Dividing by 1000.0 keeps the reference in double precision.
  for (EaseType type = 16; type <= 48; ++type)
    for (uint32_t elapsed : {0u, 250u, 500u, 750u, 1000u})
      EXPECT_NEAR(AdvEasingValue(type, elapsed, 1000), Reference(type, elapsed / 1000.0), 2e-6)
          << "type " << type << " at " << elapsed;
}

TEST(Easing, DurationZeroAndTypesOutsideTheCurvesGiveOne) {
  for (EaseType type = 0; type <= 50; ++type) EXPECT_EQ(AdvEasingValue(type, 0, 0), 1.0f) << type;
  // uint32_t(-1) is the largest type number, so the range check has to hold for it as an unsigned
  // value too.
  for (EaseType type : {4u, 9u, 15u, 49u, 1000u, uint32_t(-1)})
    for (uint32_t elapsed : {0u, 300u, 2000u}) EXPECT_EQ(AdvEasingValue(type, elapsed, 1000), 1.0f) << type;
  // Elapsed time past the duration counts as the duration.
  EXPECT_EQ(AdvEasingValue(22, 5000, 1000), 1.0f);
}

TEST(Easing, BuiltInCurvesAtTheirEnds) {
  EXPECT_EQ(AdvEasingValue(1, 999, 1000), 1.0f);  // reaches 1.0 before the end
  EXPECT_EQ(AdvEasingValue(1, 1000, 1000), 1.0f);
  EXPECT_EQ(AdvEasingValue(2, 1, 1000), 0.0f);  // stays 0 at first
  EXPECT_EQ(AdvEasingValue(2, 0, 1000), 0.0f);
  // Half the time gives 1 - (1 - 0.5)^2 = 0.75.
  EXPECT_EQ(AdvEaseQuadOut(500, 1000), 0.75f);
  EXPECT_EQ(AdvEaseQuadOut(7, 0), 1.0f);
}

TEST(Easing, WindowsMapTheDurationOntoPartOfTheCurve) {
  // Type 0 is linear, so the full duration lands on the window's end, 500 of 1000.
  EXPECT_EQ(AdvEasingWindowValue(0, 1000, 1000, 0, 500), 0.5f);
  EXPECT_EQ(AdvEasingWindowValue(0, 0, 1000, 500, 1000), 0.5f);
  EXPECT_EQ(AdvEasingWindowValue(0, 1000, 1000, 500, 1000), 1.0f);
  // Halfway through the duration is halfway through the window: 200 + 0.5 * 600 = 500, so x = 0.5
  // and its square is 0.25.
  EXPECT_EQ(AdvEasingWindowValue(22, 500, 1000, 200, 800), 0.25f);
  EXPECT_EQ(AdvEasingWindowValue(0, 700, 1000, 0, 1000), 0.7f);
  EXPECT_EQ(AdvEasingWindowValue(0, 1200, 1000, 0, 1000), 1.0f);
  // No width: the curve at the start, whatever the time.
  for (uint32_t elapsed : {0u, 500u, 1000u})
    EXPECT_EQ(AdvEasingWindowValue(22, elapsed, 1000, 300, 300), AdvEasingValue(22, 300, 1000));
}

TEST(Easing, SineTableIsSharedAndWraps) {
  uint32_t s64 = Bits(AdvSine(64));
  // A turn has 512 steps, so 64 is an eighth of it. The expected bits are the table's own value,
  // four steps above 0x3F3504F3, the float nearest to the square root of one half.
  EXPECT_EQ(s64, 0x3F3504F7u);
  EXPECT_EQ(AdvSine(128), 1.0f);
  EXPECT_EQ(AdvSine(64 + 512), AdvSine(64));
  // -448 + 512 = 64, so a negative angle wraps to the same entry.
  EXPECT_EQ(AdvSine(-448), AdvSine(64));
}

}  // namespace
