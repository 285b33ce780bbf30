// Easing curves: elapsed time turned into progress for the action kinds, the
// windowed motions and the calc command. Types 0-3 are built in, 16-48 come
// from the curve table, every other type (compared unsigned) gives 1.0.
// Single precision unless a curve says otherwise; times are unsigned ms.
#pragma once
#include <cstdint>

using EaseType = uint32_t;
using EaseCurve = float (*)(float x);

constexpr EaseType kEaseTableFirst = 16;
constexpr int kEaseTableSize = 33;
// The curves of types 16-48, x the fraction of the time (0-1).
extern const EaseCurve EaseCurveTable[kEaseTableSize];

// Progress of a type at elapsed of duration; 1.0 for duration 0. Not
// clamped: the back and elastic curves leave 0-1 on their way.
float AdvEasingValue(EaseType type, uint32_t elapsed, uint32_t duration);
// The same with the whole duration mapped onto the part of the curve between
// start/1000 and end/1000 (per mille). A window of no width gives the curve
// at start/1000.
float AdvEasingWindowValue(EaseType type, uint32_t elapsed, uint32_t duration, uint32_t start, uint32_t end);

// The built-in curves, at a clamped elapsed time a of the duration d.
float AdvEaseLinear(uint32_t a, uint32_t d);
float AdvEaseCurve1(uint32_t a, uint32_t d);  // slow start, speeding up
float AdvEaseCurve2(uint32_t a, uint32_t d);  // fast start, slowing down
float AdvEaseSine(uint32_t a, uint32_t d);
float AdvEaseQuadOut(uint32_t a, uint32_t d);  // no type number

// sin(2 pi i / 512) as stored with six decimals, i taken modulo 512; the
// cosine is AdvSine(i + 128). Shared by the circle motions, the .ani circle
// step and the snow and sakura effects.
float AdvSine(int32_t i);
