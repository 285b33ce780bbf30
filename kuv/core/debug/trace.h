// The trace sink: every trace line and error-log line is kept here by window
// id, whether or not debug mode shows it, so that tests can read them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// Window id used for KuvErrorLogPrintf lines.
constexpr int kErrorLogWindow = -1;

void TraceWrite(int window, std::string_view label, std::string_view text);
// Lines of one window, oldest first (at most the newest 4096 are kept).
std::vector<std::string> TraceLines(int window);
void TraceClear();

}  // namespace kuv
