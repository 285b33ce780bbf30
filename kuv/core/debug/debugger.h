// Lines for the debugger output: they reach the trace sink under their own
// window id, so tests can read them.
#pragma once
#include <string_view>

namespace kuv {

constexpr int kDebuggerWindow = -2;

void DebuggerWrite(std::string_view text);

}  // namespace kuv
