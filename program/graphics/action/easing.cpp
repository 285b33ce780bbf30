/*
 * Turns an elapsed time and a duration into a progress value. AdvEasingValue clamps the time, then
 * picks a built-in curve by type number or hands the fraction to an entry of EaseCurveTable.
 * AdvEasingWindowValue stretches the duration so that the real time covers only part of a curve,
 * and then goes through AdvEasingValue as well. The curves keep no state, so the same arguments
 * give the same result at each call.
 */
#include "program/graphics/action/easing.h"

#include <algorithm>
#include <cmath>

#include "pixel/tables.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kC1 = 1.70158f;
constexpr float kC2 = 2.5949094f;
constexpr float kC3 = 2.70158f;
constexpr float kC4 = 2.0943952f;  // 2 pi / 3
constexpr float kC5 = 1.3962635f;  // 2 pi / 4.5
constexpr float kN = 7.5625f;
// Negative because log10 of a fraction is negative or zero: the product comes out positive.
constexpr float kHundredth = -0.01f;  // 0xBC23D70A

// Powers of 2 and of (1 - x) and the sines are taken in double and the
// expression around them follows in double; the result is the float of it.
double Pow(float base, double exponent) { return std::pow(double(base), exponent); }
double Exp2(float exponent) { return std::pow(2.0, double(exponent)); }
double Sin(float v) { return std::sin(double(v)); }
double Cos(float v) { return std::cos(double(v)); }

float Fraction(uint32_t a, uint32_t d) { return float(a) / float(d); }

// Four parabolas that meet at height 1, with their low points at 0, 0.75, 0.9375 and 0.984375.
// Example: x = 0.5 lies in the second, 0.045 from its low point, and gives about 0.7656.
float Bounce(float x) {
  if (x < 0.36363637f) return kN * x * x;
  if (x < 0.72727275f) {
    x -= 0.54545456f;
    return kN * x * x + 0.75f;
  }
  if (x < 0.90909094f) {
    x -= 0.8181818f;
    return kN * x * x + 0.9375f;
  }
  x -= 0.95454544f;
  return kN * x * x + 0.984375f;
}

float LinearIn(float x) { return x; }
float LinearOut(float x) { return 1.0f - (1.0f - x); }
float LinearInOut(float x) { return x < 0.5f ? 2.0f * x * 0.5f : 1.0f - (2.0f - 2.0f * x) * 0.5f; }
float SineIn(float x) { return float(1.0 - Cos(x * kPi * 0.5f)); }
float SineOut(float x) { return float(Sin(x * kPi * 0.5f)); }
float SineInOut(float x) { return float((Cos(x * kPi) - 1.0) * -0.5); }
float QuadIn(float x) { return x * x; }
float QuadOut(float x) { return float(1.0 - Pow(1.0f - x, 2)); }
float QuadInOut(float x) { return x < 0.5f ? 2.0f * x * x : float(1.0 - Pow(2.0f - 2.0f * x, 2) * 0.5); }
float CubicIn(float x) { return x * x * x; }
float CubicOut(float x) { return float(1.0 - Pow(1.0f - x, 3)); }
float CubicInOut(float x) { return x < 0.5f ? 4.0f * x * x * x : float(1.0 - Pow(2.0f - 2.0f * x, 3) * 0.5); }
float QuartIn(float x) { return x * x * x * x; }
float QuartOut(float x) { return float(1.0 - Pow(1.0f - x, 4)); }
float QuartInOut(float x) { return x < 0.5f ? 8.0f * x * x * x * x : float(1.0 - Pow(2.0f - 2.0f * x, 4) * 0.5); }
float QuintIn(float x) { return x * x * x * x * x; }
float QuintOut(float x) { return float(1.0 - Pow(1.0f - x, 5)); }
float QuintInOut(float x) {
  return x < 0.5f ? 16.0f * x * x * x * x * x : float(1.0 - Pow(2.0f - 2.0f * x, 5) * 0.5);
}
// The test for 0 is needed because 2 to the power -10 would start the curve near 0.001 instead of
// 0; ExpoOut has the same need at 1.
float ExpoIn(float x) { return x == 0.0f ? 0.0f : float(Exp2(10.0f * x - 10.0f)); }
float ExpoOut(float x) { return x == 1.0f ? 1.0f : float(1.0 - Exp2(-10.0f * x)); }
float ExpoInOut(float x) {
  if (x == 0.0f) return 0.0f;
  if (x == 1.0f) return 1.0f;
  return x < 0.5f ? float(Exp2(20.0f * x - 10.0f) * 0.5) : float((2.0 - Exp2(10.0f - 20.0f * x)) * 0.5);
}
// x must not exceed 1, or the root is taken of a negative number; AdvEasingValue's clamp keeps to
// that.
float CircIn(float x) { return 1.0f - std::sqrt(1.0f - x * x); }
float CircOut(float x) { return float(std::sqrt(1.0 - Pow(x - 1.0f, 2))); }
float CircInOut(float x) {
  const float y = 2.0f * x;
  return x < 0.5f ? (1.0f - std::sqrt(1.0f - y * y)) * 0.5f : float((std::sqrt(1.0 - Pow(2.0f - y, 2)) + 1.0) * 0.5);
}
// Dips below 0 before it rises: x = 0.5 gives about -0.088.
float BackIn(float x) { return kC3 * x * x * x - kC1 * x * x; }
float BackOut(float x) {
  const float y = x - 1.0f;
  return 1.0f + kC3 * y * y * y + kC1 * y * y;
}
float BackInOut(float x) {
  // (c2 + 1) x 2 and c2 + 1 as their single-precision constants.
  constexpr float kDouble = 7.1898189f, kSingle = 3.5949094f;
  if (x < 0.5f) {
    const float y = 2.0f * x;
    // With y = 2x, kDouble * x is the same as kSingle * y, so this half mirrors the one below.
    return y * y * (kDouble * x - kC2) * 0.5f;
  }
  const float y = 2.0f * x - 2.0f;
  return (y * y * (kSingle * y + kC2) + 2.0f) * 0.5f;
}
float ElasticIn(float x) {
  if (x == 0.0f) return 0.0f;
  if (x == 1.0f) return 1.0f;
  return float(-(Sin((10.0f * x - 10.75f) * kC4) * Exp2(10.0f * x - 10.0f)));
}
float ElasticOut(float x) {
  if (x == 0.0f) return 0.0f;
  if (x == 1.0f) return 1.0f;
  return float(Sin((10.0f * x - 0.75f) * kC4) * Exp2(-10.0f * x) + 1.0);
}
float ElasticInOut(float x) {
  if (x == 0.0f) return 0.0f;
  if (x == 1.0f) return 1.0f;
  // One sine serves both halves. At x = 0.5 it is -1, so either formula gives 0.5 and the curve
  // has no jump.
  const double s = Sin((20.0f * x - 11.125f) * kC5);
  return x < 0.5f ? float(Exp2(20.0f * x - 10.0f) * s * -0.5) : float(Exp2(10.0f - 20.0f * x) * s * 0.5 + 1.0);
}
float BounceIn(float x) { return 1.0f - Bounce(1.0f - x); }
float BounceOut(float x) { return Bounce(x); }
float BounceInOut(float x) {
  return x < 0.5f ? (1.0f - Bounce(1.0f - 2.0f * x)) * 0.5f : (Bounce(2.0f * x - 1.0f) + 1.0f) * 0.5f;
}

// Float to unsigned, saturating (a NaN or negative value gives 0).
uint32_t ToUnsigned(float v) {
  // Written as a negated test so that a NaN, which fails every comparison, also ends here.
  // Converting a value out of range would be undefined in C++.
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967296.0f) return UINT32_MAX;
  return uint32_t(v);
}

}  // namespace

// The order is fixed by the type numbers: entry n is type 16 + n, each family as in, out, in-out.
// Type 35, for example, is entry 19, ExpoOut.
const EaseCurve EaseCurveTable[kEaseTableSize] = {
    LinearIn,  LinearOut, LinearInOut, SineIn,    SineOut,    SineInOut,    QuadIn,    QuadOut,     QuadInOut,
    CubicIn,   CubicOut,  CubicInOut,  QuartIn,   QuartOut,   QuartInOut,   QuintIn,   QuintOut,    QuintInOut,
    ExpoIn,    ExpoOut,   ExpoInOut,   CircIn,    CircOut,    CircInOut,    BackIn,    BackOut,     BackInOut,
    ElasticIn, ElasticOut, ElasticInOut, BounceIn, BounceOut, BounceInOut,
};

float AdvEaseLinear(uint32_t a, uint32_t d) { return d == 0 ? 1.0f : std::min(1.0f, Fraction(a, d)); }

// Example: nine tenths of the time gives log10(0.1) = -1 and so 0.55; the last stretch climbs
// steeply until the minimum holds it at 1.
float AdvEaseCurve1(uint32_t a, uint32_t d) {
  if (d == 0) return 1.0f;
  float v = std::log10(1.0f - Fraction(a, d));  // log10(0) = -inf, which ends at 1.0
  v *= 55.0f;
  v *= kHundredth;
  return std::min(1.0f, v);
}

// At t = 0 the logarithm is minus infinity, v becomes plus infinity and the result is 0. A tenth
// of the time already gives 0.2.
float AdvEaseCurve2(uint32_t a, uint32_t d) {
  const float t = d == 0 ? 1.0f : Fraction(a, d);
  float v = std::log10(t);
  v *= 80.0f;
  v *= kHundredth;
  return 1.0f - std::min(1.0f, v);
}

float AdvEaseSine(uint32_t a, uint32_t d) {
  const float t = d == 0 ? 1.0f : Fraction(a, d);
  // 128 x 0.00390625 is one half, so this is a quarter turn of the sine: t = 0.5 gives about
  // 0.707.
  return std::min(1.0f, float(Sin(t * 128.0f * 0.00390625f * kPi)));
}

float AdvEaseQuadOut(uint32_t a, uint32_t d) {
  if (d == 0) return 1.0f;
  const float t = Fraction(a, d);
  return std::min(1.0f, (2.0f - t) * t);
}

float AdvEasingValue(EaseType type, uint32_t elapsed, uint32_t duration) {
  if (float(duration) == 0.0f) return 1.0f;
  const uint32_t a = std::min(elapsed, duration);
  switch (type) {
    case 0:
      return AdvEaseLinear(a, duration);
    case 1:
      return AdvEaseCurve1(a, duration);
    case 2:
      return AdvEaseCurve2(a, duration);
    case 3:
      return AdvEaseSine(a, duration);
    default:
      break;
  }
  if (type >= kEaseTableFirst && type < kEaseTableFirst + kEaseTableSize)
    return EaseCurveTable[type - kEaseTableFirst](Fraction(a, duration));
  return 1.0f;
}

// Example: duration 500 with window 200 to 700 gives a stretched duration v of 1000 and an offset
// of 200. At elapsed 250 the curve is read at 450 of 1000, the middle of the window.
float AdvEasingWindowValue(EaseType type, uint32_t elapsed, uint32_t duration, uint32_t start, uint32_t end) {
  const uint32_t e = std::min(elapsed, duration);
  if (start == 0 && end == 1000) return elapsed >= duration ? 1.0f : AdvEasingValue(type, e, duration);
  // A window of no width stands still at its start.
  if (end == start) return AdvEasingValue(type, start, 1000);
  const uint32_t v = ToUnsigned(float(duration) * 1000.0f / float(int32_t(end - start)));
  const uint32_t virtualElapsed = e + ToUnsigned(float(v * start) * 0.001f);
  // The truncations above can leave the virtual time just short of v, so a finished window that
  // reaches the curve's end returns exactly 1.
  if (end == 1000 && elapsed >= duration) return 1.0f;
  return AdvEasingValue(type, virtualElapsed, v);
}

// The mask works on the unsigned value, so negative angles wrap too: -1 reads entry 511.
float AdvSine(int32_t i) { return pixel::SineTable()[size_t(uint32_t(i) & 511u)]; }
