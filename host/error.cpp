/*
 * Keeps one last-error code per thread, kErrorSuccess until that thread sets one.
 */
#include "host/error.h"

namespace host {

namespace {
thread_local uint32_t t_lastError = kErrorSuccess;
}

void SetLastError(uint32_t code) { t_lastError = code; }
uint32_t GetLastError() { return t_lastError; }

}  // namespace host
