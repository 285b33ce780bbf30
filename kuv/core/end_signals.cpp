/*
 * Turns end signals into a flag that EndSignalled polls. g_installed makes a repeated install do
 * nothing; otherwise OnEndSignal itself would be saved as the previous handler and restored later.
 */
#include "kuv/core/end_signals.h"

#include <signal.h>

#include <atomic>

namespace kuv {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signalled{0};
struct sigaction g_previous[3];
bool g_installed = false;

static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free words");

// The three signals share one flag: exchange returns 0 for the first, which only sets it, and 1
// for the next, so SIGINT followed by SIGTERM takes the default action.
void OnEndSignal(int signal) {
  // Only async-signal-safe work here: a flag, or the default action.
  if (g_signalled.exchange(1) != 0) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
}

}  // namespace

void EndSignalsInstall() {
  if (g_installed) return;
  g_signalled.store(0);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  g_installed = true;
}

void EndSignalsRestore() {
  if (!g_installed) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  g_installed = false;
}

bool EndSignalled() { return g_signalled.load() != 0; }

}  // namespace kuv
