// Group 0x14: random numbers, fixed-point maths in units of 1/10000, easing
// curves as numbers, a smooth noise, and double-precision operations on
// doubles kept in TempMemory (two words, low word first).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"

namespace {

// Truncate32 also returns this number for an input of exactly -2147483648, so it does not prove a
// failure.
constexpr int32_t kNotFinite = std::numeric_limits<int32_t>::min();

// v truncated toward zero; a value that is no finite number in the 32-bit
// range gives -2147483648.
int32_t Truncate32(double v) {
  if (!std::isfinite(v)) return kNotFinite;
  // Truncating before the range test lets 2147483647.9 through as 2147483647.
  double t = std::trunc(v);
  if (t < -2147483648.0 || t > 2147483647.0) return kNotFinite;
  return int32_t(t);
}

double Fixed(int32_t v) { return double(v) / 10000.0; }
// Results are truncated, not rounded, and NaN or infinity from a function ends as kNotFinite, for
// example the square root of a negative number.
int32_t FixedResult(double v) { return Truncate32(v * 10000.0); }

int Random(GameContext* ctx) {
  // Pops stay in separate statements because their order decides which argument is which; as
  // arguments of one call their evaluation order would be unspecified.
  int32_t min = AdvArgPop(ctx);
  int32_t max = AdvArgPop(ctx);
  // The range in 32-bit wrap-around; an empty one gives min.
  int32_t range = int32_t(uint32_t(max) - uint32_t(min) + 1u);
  int32_t result = min;
  // Guards the remainder against a zero divisor. The range wraps to 0 when max is min - 1, and
  // also for the full 32-bit span. For min 5 and max 8 it is 4, and a remainder of 3 gives 8.
  if (range != 0) {
    int64_t r = int64_t(Kuv().KuvRandomEx()) % int64_t(range);
    result = int32_t(uint32_t(min) + uint32_t(int32_t(r)));
  }
  AdvSetResult(ctx, result);
  CommandTrace("[%d] random %d, %d", result, min, max);
  return 1;
}

int Abs(GameContext* ctx) {
  int32_t v = AdvArgPop(ctx);
  // Negating as unsigned avoids signed overflow; -2147483648 comes back unchanged.
  int32_t result = v < 0 ? int32_t(0u - uint32_t(v)) : v;
  AdvSetResult(ctx, result);
  CommandTrace("[%d] abs %d", result, v);
  return 1;
}

// The one-argument fixed-point functions.
template <double (*kFn)(double), const char* kTrace>
int FixedUnary(GameContext* ctx) {
  // One argument in, one result out, both in 1/10000: sqrt of 40000 is the root of 4.0 and gives
  // 20000. Angles are radians, and sin of 15708 gives 9999 because the value just under 1 is
  // truncated.
  int32_t x = AdvArgPop(ctx);
  int32_t result = FixedResult(kFn(Fixed(x)));
  AdvSetResult(ctx, result);
  CommandTrace(kTrace, result, x);
  return 1;
}

// These wrappers give each overloaded std function a single double signature that can serve as a
// template argument.
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Atan(double x) { return std::atan(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sqrt(double x) { return std::sqrt(x); }
// The trace formats are named arrays because a string literal cannot be a template argument.
constexpr char kSinTrace[] = "[%d] sin %d";
constexpr char kCosTrace[] = "[%d] cos %d";
constexpr char kTanTrace[] = "[%d] tan %d";
constexpr char kAtanTrace[] = "[%d] atan %d";
constexpr char kLogTrace[] = "[%d] log %d";
constexpr char kLog10Trace[] = "[%d] log10 %d";
constexpr char kSqrtTrace[] = "[%d] sqrt %d";

// The two-argument ones, given the first and the second popped value.
template <double (*kFn)(double, double), const char* kTrace>
int FixedBinary(GameContext* ctx) {
  int32_t first = AdvArgPop(ctx);
  int32_t second = AdvArgPop(ctx);
  // The first popped value is the left operand: the base for pow and the dividend for div.
  int32_t result = FixedResult(kFn(Fixed(first), Fixed(second)));
  AdvSetResult(ctx, result);
  CommandTrace(kTrace, result, first, second);
  return 1;
}

double Pow(double x, double y) { return std::pow(x, y); }
// Converting both operands first keeps the scale right: 15000 and 20000 are 1.5 and 2.0, and the
// product is stored as 30000.
double Mul(double a, double b) { return b * a; }
// A zero divisor gives infinity or NaN here, which FixedResult turns into kNotFinite.
double Div(double a, double b) { return a / b; }
constexpr char kPowTrace[] = "[%d] pow %d ^ %d";
constexpr char kMulTrace[] = "[%d] mul %d * %d";
constexpr char kDivTrace[] = "[%d] div %d / %d";

// Single precision throughout, as the curves are.
int32_t TruncateFloat(float v) { return Truncate32(double(v)); }

int EasingCalc(GameContext* ctx) {
  int32_t type = AdvArgPop(ctx);
  int32_t num = AdvArgPop(ctx);
  int32_t now = AdvArgPop(ctx);
  int32_t max = AdvArgPop(ctx);
  float value = AdvEngineHooks().action.easingValue(type, now, max);
  // The curve value is scaled by num rather than by 10000: a value of 0.25 with num 200 gives 50.
  int32_t result = TruncateFloat(value * float(num));
  AdvSetResult(ctx, result);
  CommandTrace("[%d] easing_calc %d, num=%d, now=%d, max=%d", result, type, num, now, max);
  return 1;
}

float Noise(int32_t k) {
  // An integer hash in wrapping unsigned arithmetic, so the same k always gives the same value.
  // The mask leaves 31 bits, and dividing by 2^30 maps them to the range -1 to 1.
  uint32_t n = (uint32_t(k) << 13) ^ uint32_t(k);
  uint32_t h = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0f - float(h) / 1073741824.0f;
}

int SmoothNoise(GameContext* ctx) {
  int32_t x = AdvArgPop(ctx);
  float f = float(x) / 10000.0f;
  // floor, not truncation, keeps t from going negative for negative input: x = -5000 gives i = -1
  // and t = 0.5.
  float floorF = std::floor(f);
  int32_t i = int32_t(floorF);
  float t = f - floorF;
  // This weight has zero slope at t = 0 and t = 1, so neighbouring segments join without a kink.
  // At t = 0.5 it is 0.5, halfway between the two noise values.
  float s = t * t * (3.0f - 2.0f * t);
  float n0 = Noise(i);
  float value = n0 + (Noise(int32_t(uint32_t(i) + 1u)) - n0) * s;
  int32_t result = TruncateFloat(value * 10000.0f);
  AdvSetResult(ctx, result);
  CommandTrace("[%d] smooth_noise %d", result, x);
  return 1;
}

// D[n]: the double in TempMemory words n and n + 1.
double LoadDouble(const int32_t* words) {
  // The inner uint32_t casts stop a negative low word from sign-extending over the high word.
  uint64_t bits = uint64_t(uint32_t(words[0])) | uint64_t(uint32_t(words[1])) << 32;
  double d;
  // Copying the bytes avoids reading int32_t storage through a double pointer, which would break
  // aliasing rules and might be misaligned.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
void StoreBits(int32_t* words, uint64_t bits) {
  words[0] = int32_t(uint32_t(bits));
  words[1] = int32_t(uint32_t(bits >> 32));
}
void StoreDouble(int32_t* words, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  StoreBits(words, bits);
}

int64_t Truncate64(double v) {
  // The upper test is >= because 2^63 is exact as a double but one too large for int64_t.
  if (!std::isfinite(v) || v < -9223372036854775808.0 || v >= 9223372036854775808.0)
    return std::numeric_limits<int64_t>::min();
  return int64_t(v);
}

// A double takes words n and n + 1, so the last usable index is kTempMemorySize - 2.
bool DoubleIndexOk(int32_t n) { return n >= 0 && n < kTempMemorySize - 1; }

// Works in place on D[a] and sets no script result, unlike the other handlers here; the answer
// stays in TempMemory.
int CalcF64(GameContext* ctx) {
  // All three arguments are popped before any early return, so each operation consumes the same
  // number.
  int32_t op = AdvArgPop(ctx);
  int32_t a = AdvArgPop(ctx);
  int32_t b = AdvArgPop(ctx);
  int32_t* memory = ctx->vars.tempMemory;
  // Both doubles must lie inside TempMemory: D[b] is only read or written by
  // the operations that name it.
  bool usesB = op == 12 || (op >= 14 && op <= 18);
  if (op < 1 || op > 28) return 1;
  // b is checked only for operations that use it, so the others accept any value there.
  if (!DoubleIndexOk(a) || (usesB && !DoubleIndexOk(b))) {
    Kuv().KuvDebugPrintf(0, "", "*** ERROR: calc_f64() index out of TempMemory (%d, %d)", a, b);
    return 1;
  }
  int32_t* da = memory + a;
  double x = LoadDouble(da);
  // Both operands are copied out before anything is written, so a and b may name the same or
  // overlapping words.
  double y = usesB ? LoadDouble(memory + b) : 0.0;
  switch (op) {
    // Reads the low word as a 32-bit integer; the argument is evaluated before the store
    // overwrites it.
    case 1: StoreDouble(da, double(da[0])); break;
    // Leaves a 64-bit integer, not a double, in the two words, low word first.
    case 2: StoreBits(da, uint64_t(Truncate64(x))); break;
    case 3:
      da[0] = Truncate32(x);
      da[1] = 0;
      break;
    case 4: StoreDouble(da, std::floor(x)); break;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    case 5: StoreDouble(da, std::round(x)); break;
    case 6: StoreDouble(da, std::sin(x)); break;
    case 7: StoreDouble(da, std::cos(x)); break;
    case 8: StoreDouble(da, std::tan(x)); break;
    case 9: StoreDouble(da, std::atan(x)); break;
    case 10: StoreDouble(da, std::log(x)); break;
    case 11: StoreDouble(da, std::log10(x)); break;
    case 12: StoreDouble(da, std::pow(x, y)); break;
    case 13: StoreDouble(da, std::sqrt(x)); break;
    case 14: StoreDouble(da, y * x); break;
    case 15:
      // The comparison also catches -0.0. The script gets -1.0 and a debug message instead of an
      // infinity or NaN.
      if (y == 0.0) {
        StoreDouble(da, -1.0);
        Kuv().KuvDebugPrintf(0, "", "*** ERROR: calc_f64() div by Zero");
      } else {
        StoreDouble(da, x / y);
      }
      break;
    case 16:
      if (y == 0.0) {
        StoreDouble(da, -1.0);
        Kuv().KuvDebugPrintf(0, "", "*** ERROR: calc_f64() mod by Zero");
      } else {
        double whole = 0.0;
        double part = std::modf(x, &whole);
        StoreDouble(memory + b, whole);
        StoreDouble(da, part);
      }
      break;
    case 17: StoreDouble(da, y + x); break;
    case 18: StoreDouble(da, x - y); break;
    case 28: StoreDouble(da, 3.141592653589793); break;
    default: da[0] = 0; break;  // 19-27
  }
  return 1;
}

}  // namespace

// Each template instantiation pairs a function with its own trace format, so the two must be
// changed together.
void RegisterCalcCommands(CommandTable& table) {
  table.Set(CMD_random, Random);
  table.Set(CMD_abs, Abs);
  table.Set(CMD_sin, FixedUnary<Sin, kSinTrace>);
  table.Set(CMD_cos, FixedUnary<Cos, kCosTrace>);
  table.Set(CMD_tan, FixedUnary<Tan, kTanTrace>);
  table.Set(CMD_atan, FixedUnary<Atan, kAtanTrace>);
  table.Set(CMD_log, FixedUnary<Log, kLogTrace>);
  table.Set(CMD_log10, FixedUnary<Log10, kLog10Trace>);
  table.Set(CMD_pow, FixedBinary<Pow, kPowTrace>);
  table.Set(CMD_sqrt, FixedUnary<Sqrt, kSqrtTrace>);
  table.Set(CMD_mul, FixedBinary<Mul, kMulTrace>);
  table.Set(CMD_div, FixedBinary<Div, kDivTrace>);
  table.Set(CMD_easing_calc, EasingCalc);
  table.Set(CMD_smooth_noise, SmoothNoise);
  table.Set(CMD_calc_f64, CalcF64);
}
