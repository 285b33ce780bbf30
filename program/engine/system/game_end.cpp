/*
 * Holds one process-wide failure record behind a mutex, so threads can note and read it together
 * until a reset clears it.
 */
#include "program/engine/system/game_end.h"

#include <mutex>

#include "program/kuvapi/kuv_api.h"

namespace {

std::mutex g_mutex;
GameFailure g_kind = GameFailure::kNone;
std::string g_reason;

}  // namespace

void AdvGameFailNote(GameFailure kind, std::string_view reason) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_kind != GameFailure::kNone) return;
  g_kind = kind;
  g_reason.assign(reason);
}

void AdvGameFail(GameFailure kind, std::string_view reason) {
  // The note releases the lock before KuvEnd runs, so code reached from there can query the
  // failure without deadlocking.
  AdvGameFailNote(kind, reason);
  Kuv().KuvEnd();
}

GameFailure AdvGameFailure(std::string* reason) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (reason) *reason = g_reason;
  return g_kind;
}

void AdvGameFailureReset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_kind = GameFailure::kNone;
  g_reason.clear();
}
