// The task pool and its walk. The exports are in task.cpp; these are the
// calls of the life cycle and the frame.
#pragma once
#include <cstdint>

#include "kuv/include/kuv.h"

namespace kuv {

struct SystemCore;

constexpr int32_t kTaskPoolSize = 512;
constexpr uint32_t kTaskExclusive = 0x10000;

enum : uint8_t { kTaskFree = 0, kTaskRunning = 1, kTaskEnding = 2, kTaskChildHead = 3 };

struct TaskSlot {
  void* data;
  int32_t dataSize;
  TaskFunc next;
  TaskFunc release;
  int32_t message;
  const char* name;
  uint32_t flags;
  uint8_t state;
  bool inUse;   // taken from the pool; the state alone may be set to 0 by the host
  bool isHead;  // a child-list head, never handed out (the host may set state 3 on a task)
  TaskSlot* nextSibling;
  TaskSlot* previous;  // previous sibling, or the child-list head or root for the first
  TaskSlot* childHead;
  // Kept when the slot is cleared, so that a stale handle is refused.
  uint16_t generation;
  uint16_t index;
};

// The root slot and the pool of 512, both counted; false when either fails.
bool TaskPoolInit(SystemCore& core);
// One walk of the whole tree from the root (the caller holds the render lock).
void TaskFrameWalk();
// The last walk at the end: every task is released, then whatever is left
// (also tasks that were never linked) is cleared.
void TaskFinalWalk();
void TaskPoolFree(SystemCore& core);
// Data of the first top-level task (the host's main task), or null.
void* FirstTaskData();
// The root task, as an anchor for tasks linked at the top level (0 without
// a task pool).
KuvHandle RootTaskHandle();
// Data of a live task made under this name (the same pointer), else null;
// a task handle of 0 is none here. Lets a family check that a handle it is
// given is one of its own tasks.
void* TaskDataNamed(KuvHandle task, const char* name);

}  // namespace kuv
