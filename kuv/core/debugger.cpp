/*
 * Hands the text straight to TraceWrite under the id kDebuggerWindow.
 */
#include "debugger.h"

#include "trace.h"

namespace kuv {

void DebuggerWrite(std::string_view text) { TraceWrite(kDebuggerWindow, "", text); }

}  // namespace kuv
