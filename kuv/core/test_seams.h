// Seams for tests: injected failures of start-up steps and allocations, the
// game thread's pacing sleep, and the waits of the thread stop.
#pragma once
#include <cstdint>
#include <functional>

namespace kuv::test {

enum class FailPoint {
  Core,          // allocating SystemCore (no message box)
  WindowClass,   // registering the window class
  WindowCreate,  // creating the window
  ScratchPool,
  TaskRoot,
  TaskPool,
  RandomTable,
  WorkThread,
  GameThread,
  GlContext,      // the GPU device's context
  BicubicEffect,  // compiling the bicubic compose
};

// A hook asked at each failure point; true makes that step fail.
void SetFailPoint(std::function<bool(FailPoint)> hook);
// The next n counted allocations succeed and every later one fails; -1 turns it off.
void FailAllocationsAfter(int n);
// Replaces the game thread's pacing sleep (the default sleeps).
void SetPacingSleep(std::function<void(uint32_t ms)> sleep);
// The thread stop gives up on a thread after count waits of ms each.
void SetStopWaits(int count, uint32_t ms);
// Every seam back to its default.
void ResetSeams();

}  // namespace kuv::test

namespace kuv {

// Used by the platform at the seams.
bool FailureInjected(test::FailPoint point);
bool AllocationFailureInjected();
void PacingSleep(uint32_t ms);
int StopWaitCount();
uint32_t StopWaitMs();

}  // namespace kuv
