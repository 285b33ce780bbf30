// The calc group run by builder-made scripts.
#include <cmath>
#include <cstring>

#include "tests/program/engine/commands/command_fixture.h"

namespace {

// One script line and the integer it must leave in its register. Except for abs, which takes plain
// integers, operands and results are scaled by 10000, so 15708 stands for 1.5708.
struct Case {
  const char* line;  // a command without its result register
  int32_t result;
};

TEST(Calc, FixedPointResultsAreTruncatedAndNonFiniteOnesAreTheLowestInteger) {
  // sin 1.5708 is a hair under 1, so truncation gives 9999 and not 10000. pow 20000, 30000 is 2
  // cubed, hence 80000. Division by zero, the log of zero or less, the root of a negative and a
  // product too large for 32 bits come out as INT32_MIN.
  const std::vector<Case> cases = {
      {"sin 15708", 9999},       {"cos 0", 10000},          {"tan 0", 0},
      {"atan 10000", 7853},      {"log 10000", 0},          {"log 0", INT32_MIN},
      {"log -5", INT32_MIN},     {"log10 1000000", 20000},  {"sqrt 40000", 20000},
      {"sqrt -1", INT32_MIN},    {"pow 20000, 30000", 80000}, {"mul 25000, -20000", -50000},
      {"div 10000, 0", INT32_MIN}, {"div 10000, 30000", 3333}, {"div -10000, 30000", -3333},
      {"mul 2000000000, 2000000000", INT32_MIN}, {"abs -7", 7}, {"abs -2147483648", INT32_MIN},
  };
  std::vector<std::string> lines;
  // Case i writes to W(i + 1), and the check loop below uses the same numbering.
  for (size_t i = 0; i < cases.size(); ++i) lines.push_back(std::string(cases[i].line) + " -> W" + std::to_string(i + 1));
  MainTask t(Lines(lines));
  t.Frame();
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(t.W(int(i + 1)), cases[i].result) << cases[i].line;
  EXPECT_TRUE(HasTrace(t.kuv, 10, "[9999] sin 15708"));
  EXPECT_TRUE(HasTrace(t.kuv, 10, "[80000] pow 20000 ^ 30000"));
  EXPECT_TRUE(HasTrace(t.kuv, 10, "[-2147483648] div 10000 / 0"));
}

// The noise of the integers and the curve between them, in single precision.
float Noise(int32_t k) {
  // The arithmetic is unsigned so that overflow wraps modulo 2^32 and stays defined. The mask
  // leaves 31 bits, and dividing by 2^30 gives 0 to 2, so the result lies between -1 and 1.
  uint32_t n = (uint32_t(k) << 13) ^ uint32_t(k);
  uint32_t h = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0f - float(h) / 1073741824.0f;
}

TEST(Calc, SmoothNoiseIsTheNoiseOfAnIntegerAndBlendsBetweenThem) {
  MainTask t(Lines({"smooth_noise 30000 -> W1", "smooth_noise -20000 -> W2", "smooth_noise 35000 -> W3"}));
  t.Frame();
  EXPECT_EQ(t.W(1), int32_t(Noise(3) * 10000.0f));
  EXPECT_EQ(t.W(2), int32_t(Noise(-2) * 10000.0f));
  // 35000 is 3.5, halfway between the integers 3 and 4, so both neighbours weigh one half. 30000
  // and -20000 fall on integers and need no blend.
  float mid = Noise(3) + (Noise(4) - Noise(3)) * 0.5f;
  EXPECT_EQ(t.W(3), int32_t(mid * 10000.0f));
  for (int r = 1; r <= 3; ++r) EXPECT_TRUE(t.W(r) > -10000 && t.W(r) <= 10000);
}

TEST(Calc, RandomTakesTheSignedRemainderAndAnEmptyRangeGivesMin) {
  // The result is min + draw % (max - min + 1). For 10 to 19 the draw 1234567 leaves 7, giving 17.
  MainTask t(Lines({"random 10, 19 -> W1", "random 5, 5 -> W2", "random 5, 4 -> W3", "random -10, 10 -> W4",
                    "random -2147483648, 2147483647 -> W5"}));
  static int calls;
  calls = 0;
  // The -23 must reach the fourth command, though it is the third draw: the empty range 5 to 4
  // returns min without drawing. The remainder keeps its sign, so -23 % 21 is -2 and W4 becomes
  // -12, below its min.
  t.kuv.table.KuvRandomEx = [] { return ++calls == 3 ? -23 : 1234567; };
  t.Frame();
  EXPECT_EQ(t.W(1), 17);
  EXPECT_EQ(t.W(2), 5);
  EXPECT_EQ(t.W(3), 5) << "max = min - 1";
  EXPECT_EQ(t.W(4), -10 + (-23 % 21));
  EXPECT_EQ(t.W(5), INT32_MIN) << "a range of 2^32 wraps to 0";
  EXPECT_TRUE(HasTrace(t.kuv, 10, "[17] random 10, 19"));
}

TEST(Calc, EasingGoesThroughTheActionEnginesCurve) {
  {
    // This scope ends the first task before the second is built. Halfway through, type 3 gives
    // sin(45 degrees) * 1000 = 707 and type 22 gives 0.5 squared * 1000 = 250.
    MainTask t(Lines({"easing_calc 3, 1000, 5, 10 -> W1", "easing_calc 22, 1000, 5, 10 -> W2"}));
    t.Frame();
    EXPECT_EQ(t.W(1), 707) << "the sine curve at one half";
    EXPECT_EQ(t.W(2), 250);
  }
  MainTask t(Lines({"easing_calc 3, 1000, 5, 10 -> W1"}));
  // The factor 0.999 sets this curve apart from the built-in one: 0.5 * 0.999 * 1000 is 499.5,
  // truncated to 499.
  AdvEngineHooks().action.easingValue = [](int32_t type, int32_t now, int32_t max) {
    return type == 3 ? float(now) / float(max) * 0.999f : 0.0f;
  };
  t.Frame();
  EXPECT_EQ(t.W(1), int32_t(0.5f * 0.999f * 1000.0f));
  EXPECT_TRUE(HasTrace(t.kuv, 10, "[499] easing_calc 3, num=1000, now=5, max=10"));
}

double D(const MainTask& t, int n) {
  // A double fills two words, low word first. The cast through uint32_t stops a negative low word
  // from extending its sign over the high half.
  uint64_t bits = uint64_t(uint32_t(t.ctx->vars.tempMemory[n])) | uint64_t(uint32_t(t.ctx->vars.tempMemory[n + 1])) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
void SetD(MainTask& t, int n, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof d);
  t.ctx->vars.tempMemory[n] = int32_t(uint32_t(bits));
  t.ctx->vars.tempMemory[n + 1] = int32_t(uint32_t(bits >> 32));
}

TEST(CalcF64, OperatesOnDoublesInTempMemory) {
  struct Op {
    int op;
    double a, b;
    double want;  // D[a] afterwards
  };
  // Op 4 rounds down, so -2.5 becomes -3, while op 5 rounds halves away from zero. Ops 15 and 16
  // with a zero second operand store -1.0 and write an error trace.
  const std::vector<Op> ops = {
      {4, -2.5, 0, -3.0},  {5, 2.5, 0, 3.0},   {5, -2.5, 0, -3.0},       {6, 0, 0, 0.0},
      {10, 1.0, 0, 0.0},   {11, 100.0, 0, 2.0}, {12, 2.0, 10.0, 1024.0}, {13, 9.0, 0, 3.0},
      {14, 3.0, 4.0, 12.0}, {15, 7.0, 2.0, 3.5}, {15, 7.0, 0.0, -1.0},    {16, 7.0, 0.0, -1.0},
      {17, 1.5, 2.0, 3.5}, {18, 1.5, 2.0, -0.5}, {28, 0, 0, 3.141592653589793},
  };
  std::vector<std::string> lines;
  // Entry i keeps its operands at words 10i and 10i + 2. Each takes two words, so neither operands
  // nor entries overlap.
  for (size_t i = 0; i < ops.size(); ++i)
    lines.push_back("calc_f64 " + std::to_string(ops[i].op) + ", " + std::to_string(10 * i) + ", " +
                    std::to_string(10 * i + 2));
  MainTask t(Lines(lines));
  for (size_t i = 0; i < ops.size(); ++i) {
    SetD(t, int(10 * i), ops[i].a);
    SetD(t, int(10 * i + 2), ops[i].b);
  }
  t.Frame();
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(D(t, int(10 * i)), ops[i].want) << "op " << ops[i].op;
  EXPECT_TRUE(HasTrace(t.kuv, 0, "*** ERROR: calc_f64() div by Zero"));
  EXPECT_TRUE(HasTrace(t.kuv, 0, "*** ERROR: calc_f64() mod by Zero"));
}

TEST(CalcF64, ConvertsSplitsAndStaysInsideTempMemory) {
  // All nine lines run in one frame, in order. The later op 14 on word 0 has the operand index -1
  // and must be refused, so m[0] still shows the 2 left by the first line.
  MainTask t(Lines({"calc_f64 3, 0, 0", "calc_f64 3, 2, 0", "calc_f64 1, 4, 0", "calc_f64 2, 6, 0",
                    "calc_f64 16, 8, 10", "calc_f64 20, 12, 0", "calc_f64 3, 4095, 0", "calc_f64 14, 0, -1",
                    "calc_f64 99, 14, 0"}));
  int32_t* m = t.ctx->vars.tempMemory;
  SetD(t, 0, 2.9);
  SetD(t, 2, -2.9);
  m[4] = -7;
  SetD(t, 6, -5e12);
  SetD(t, 8, -7.25);
  SetD(t, 10, 3.0);
  m[12] = 5;
  m[13] = 6;
  m[14] = 9;
  m[4095] = 11;
  t.Frame();
  EXPECT_EQ(m[0], 2);
  // Converting to a 32-bit integer clears the high word, even for the negative result at m[2]; the
  // sign is not extended into m[3].
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[2], -2);
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(D(t, 4), -7.0);
  EXPECT_EQ(int64_t(uint64_t(uint32_t(m[6])) | uint64_t(uint32_t(m[7])) << 32), int64_t(-5000000000000));
  // Op 16 splits -7.25 into -0.25 and -7. The 3.0 stored in D[b] beforehand is nonzero, as the
  // zero check requires, and is then overwritten.
  EXPECT_EQ(D(t, 8), -0.25) << "the fraction keeps the sign";
  EXPECT_EQ(D(t, 10), -7.0) << "the integral part goes to D[b]";
  EXPECT_EQ(m[12], 0);
  EXPECT_EQ(m[13], 6) << "ops 19-27 keep the high word";
  EXPECT_EQ(m[4095], 11) << "a double at the last word does not fit";
  // Op 99 is unknown and leaves its operand alone.
  EXPECT_EQ(m[14], 9);
}

}  // namespace
