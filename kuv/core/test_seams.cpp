/*
 * Keeps the settings through which tests change start-up, allocation, pacing and thread stops, and
 * answers the platform's questions about them. Hooks are guarded by a mutex, numbers are atomics.
 * A hook is copied under the lock and called after it is let go, so it may itself call a setter
 * without a deadlock.
 */
#include "kuv/core/test_seams.h"

#include <atomic>
#include <mutex>

#include "host/clock.h"

namespace kuv {

namespace {
std::mutex g_mutex;
std::function<bool(test::FailPoint)> g_failHook;
std::function<void(uint32_t)> g_sleep;
std::atomic<int> g_allocBudget{-1};
std::atomic<int> g_stopWaits{100};
std::atomic<uint32_t> g_stopWaitMs{10};
}  // namespace

namespace test {

void SetFailPoint(std::function<bool(FailPoint)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failHook = std::move(hook);
}

void FailAllocationsAfter(int n) { g_allocBudget.store(n); }

void SetPacingSleep(std::function<void(uint32_t)> sleep) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sleep = std::move(sleep);
}

void SetStopWaits(int count, uint32_t ms) {
  g_stopWaits.store(count);
  g_stopWaitMs.store(ms);
}

void ResetSeams() {
  SetFailPoint(nullptr);
  SetPacingSleep(nullptr);
  FailAllocationsAfter(-1);
  SetStopWaits(100, 10);
}

}  // namespace test

bool FailureInjected(test::FailPoint point) {
  std::function<bool(test::FailPoint)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_failHook;
  }
  return hook && hook(point);
}

bool AllocationFailureInjected() {
  // With a budget of 2, two calls return false and the third finds 0, which stays. A failed
  // exchange reloads budget, so threads racing here never use one unit twice.
  int budget = g_allocBudget.load();
  while (budget >= 0) {
    if (budget == 0) return true;
    if (g_allocBudget.compare_exchange_weak(budget, budget - 1)) return false;
  }
  return false;
}

void PacingSleep(uint32_t ms) {
  std::function<void(uint32_t)> sleep;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    sleep = g_sleep;
  }
  if (sleep) {
    sleep(ms);
  } else {
    host::SleepMs(ms);
  }
}

int StopWaitCount() { return g_stopWaits.load(); }
uint32_t StopWaitMs() { return g_stopWaitMs.load(); }

}  // namespace kuv
