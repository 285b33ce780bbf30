/*
 * Serves NowMs from the test clock if one is on, else from an installed source, else from the
 * monotonic system clock.
 */
#include "host/clock.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace host {

namespace {
std::atomic<bool> g_testActive{false};
std::atomic<uint32_t> g_testNow{0};
std::atomic<uint32_t (*)()> g_source{nullptr};

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
}  // namespace

uint32_t NowMs() {
  if (g_testActive.load(std::memory_order_acquire)) return g_testNow.load(std::memory_order_acquire);
  if (uint32_t (*source)() = g_source.load(std::memory_order_acquire)) return source();
  // Keeps the low 32 bits, so the count returns to 0 after 4294967295 ms, about 49.7 days.
  return static_cast<uint32_t>(MonotonicMs());
}

void SetTestClock(uint32_t ms) {
  g_testNow.store(ms, std::memory_order_release);
  // The value goes in before the flag, so a reader that sees the flag set also sees this value or
  // a later one.
  g_testActive.store(true, std::memory_order_release);
}

void AdvanceTestClock(uint32_t ms) { g_testNow.fetch_add(ms, std::memory_order_acq_rel); }

void ClearTestClock() { g_testActive.store(false, std::memory_order_release); }

bool TestClockActive() { return g_testActive.load(std::memory_order_acquire); }

void SetClockSource(uint32_t (*source)()) { g_source.store(source, std::memory_order_release); }

void SleepMs(uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

}  // namespace host
