/*
 * Hands each line to TraceWrite, which copies it under its lock.
 */
#include "kuv/core/debug/debugger.h"

#include "kuv/core/debug/trace.h"

namespace kuv {

void DebuggerWrite(std::string_view text) { TraceWrite(kDebuggerWindow, "", text); }

}  // namespace kuv
