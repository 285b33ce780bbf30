// The formatter of the script's printf-like commands. A format comes from the
// script, so it is never handed to the C library: only the conversions below
// are understood, each takes exactly one value, and the output is bounded.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The text of a value for %s and %f codes.
using ScriptFormatText = std::function<std::string(int32_t value)>;

struct ScriptFormatSource {
  const int32_t* values;  // in the order they are used
  int count;              // a code past the last value uses 0
  ScriptFormatText text;  // %s %S %t %T
  ScriptFormatText fileName;  // %f %F
};

// Formats into at most limit bytes (cut at a character boundary):
//   %% a percent sign, %' a double quote, %n CR LF;
//   %s %S %t %T the next value as text, %f %F as a file name;
//   otherwise a conversion "%[-0][width][.precision][l|h](d|D|i|u|x|X|c)"
//   of the next value (width and precision at most 4096). Anything else
//   after a "%" uses the next value and is copied as it stands.
std::string ScriptFormat(std::string_view format, const ScriptFormatSource& source, size_t limit);
