// Tasks: a tree of fixed slots walked once per frame, children before their
// parent. A task handle is its slot index + 1 in the low 16 bits and the
// slot's generation in the high 16 bits, so a handle of a released task is
// refused even when its slot has been taken again.
#include "kuv/core/task.h"

#include <cstring>

#include "host/error.h"
#include "kuv/core/system_core.h"
#include "kuv/core/test_seams.h"

namespace kuv {

namespace {

// In a handle the root's low half is 0xFFFF, the largest value that fits, so no pool index can be
// mistaken for it.
constexpr uint16_t kRootIndex = 0xFFFE;

KuvHandle HandleOf(const TaskSlot* t) {
  // Slot 4 in generation 3 gives 0x00030005; the + 1 keeps the handle of slot 0 from having an
  // empty low half.
  return (static_cast<uint32_t>(t->generation) << 16) | (static_cast<uint32_t>(t->index) + 1u);
}

TaskSlot* Resolve(SystemCore& core, KuvHandle h) {
  if (h == 0 || !core.taskPool) return nullptr;
  // A low half of 0 wraps to 0xFFFFFFFF here and is refused by the size check below.
  uint32_t index = (h & 0xFFFFu) - 1u;
  uint16_t generation = static_cast<uint16_t>(h >> 16);
  if (index == kRootIndex) return generation == core.rootTask->generation ? core.rootTask : nullptr;
  if (index >= static_cast<uint32_t>(core.taskPoolSize)) return nullptr;
  TaskSlot* t = &core.taskPool[index];
  // The state is not tested: a task whose release callback is running already has state 0 and must
  // still be found through handle 0.
  if (!t->inUse || t->isHead || t->generation != generation) return nullptr;
  return t;
}

// The task a 0 handle stands for: the current task while it is alive.
TaskSlot* ResolveOrCurrent(SystemCore& core, KuvHandle h) {
  return Resolve(core, h ? h : core.currentTask.load());
}

TaskSlot* Lookup(KuvHandle h) {
  SystemCore* core = Core();
  if (!core) {
    host::SetLastError(host::kErrorInvalidHandle);
    return nullptr;
  }
  TaskSlot* t = ResolveOrCurrent(*core, h);
  if (!t) host::SetLastError(host::kErrorInvalidHandle);
  return t;
}

// Wipes everything but the slot's identity. The index is set just once, in TaskPoolInit, and the
// generation must go on counting from one use to the next.
void ClearSlot(TaskSlot* s) {
  uint16_t generation = s->generation;
  uint16_t index = s->index;
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->generation = generation;
  s->index = index;
}

// Searches the pool as a ring from where the last search stopped, looking at each slot at most
// once. The generation moves on when a slot is taken, and from 0xFFFF it goes to 1, skipping 0.
TaskSlot* TakeFreeSlot(SystemCore& core) {
  for (int32_t i = 0; i < core.taskPoolSize; ++i) {
    TaskSlot* s = &core.taskPool[core.nextFreeTask];
    if (++core.nextFreeTask >= core.taskPoolSize) core.nextFreeTask = 0;
    if (!s->inUse) {
      s->inUse = true;
      if (++s->generation == 0) s->generation = 1;
      return s;
    }
  }
  return nullptr;
}

// Puts t directly behind the anchor, so the latest comes first: with A, B in the chain, linking C
// after A gives A, C, B.
void LinkAfter(TaskSlot* anchor, TaskSlot* t) {
  t->nextSibling = anchor->nextSibling;
  t->previous = anchor;
  if (anchor->nextSibling) anchor->nextSibling->previous = t;
  anchor->nextSibling = t;
}

void Unlink(TaskSlot* t) {
  if (t->previous) t->previous->nextSibling = t->nextSibling;
  if (t->nextSibling) t->nextSibling->previous = t->previous;
  t->previous = nullptr;
  t->nextSibling = nullptr;
}

// Releases nothing itself. It puts the release callback in next, where ReleaseInWalk calls it when
// a walk reaches the task, and does the same for the whole subtree.
void MarkEnding(TaskSlot* t) {
  t->next = t->release;
  t->state = kTaskEnding;
  if (!t->childHead) return;
  for (TaskSlot* c = t->childHead->nextSibling; c; c = c->nextSibling) MarkEnding(c);
}

// A task owns two slots, its own and its child-list head, so the pool of 512 holds at most 256
// tasks. Callers unlink the task first if it is in a chain that is still used.
void FreeSlots(SystemCore& core, TaskSlot* t) {
  KuvMemoryFree(t->data);
  if (t->childHead) ClearSlot(t->childHead);
  ClearSlot(t);
  core.liveTasks.fetch_sub(1);
}

void ForceRelease(SystemCore& core, TaskSlot* t);

// Children still linked below a task that goes now are released first, so
// that none is left behind in a slot that nothing reaches any more.
void ReleaseLeftoverChildren(SystemCore& core, TaskSlot* t) {
  while (t->childHead && t->childHead->nextSibling) ForceRelease(core, t->childHead->nextSibling);
}

// Release of a task in state 2 inside a walk; returns its previous entry.
TaskSlot* ReleaseInWalk(SystemCore& core, TaskSlot* t) {
  ReleaseLeftoverChildren(core, t);
  // Set after the children are gone, because their releases made each of them the current task.
  core.currentTask.store(HandleOf(t));
  t->state = kTaskFree;
  // This is the release callback when MarkEnding set the state; a next that was changed afterwards
  // is called instead.
  if (t->next) t->next(t->data);
  // Read after the callback, which may have linked a new task in front of this one. The walk goes
  // on from this entry, since t's own links are about to be wiped.
  TaskSlot* previous = t->previous;
  Unlink(t);
  FreeSlots(core, t);
  return previous;
}

// Release outside the normal walk order: it calls release whatever the state is, so a task still
// running is ended as well.
void ForceRelease(SystemCore& core, TaskSlot* t) {
  ReleaseLeftoverChildren(core, t);
  core.currentTask.store(HandleOf(t));
  t->state = kTaskFree;
  if (t->release) t->release(t->data);
  Unlink(t);
  FreeSlots(core, t);
}

// Runs the entries behind head, not head itself. For each one the children are walked first, then
// the task runs or is released. A KuvEnd inside a callback sets walkAborted, which is tested again
// after the children so that their parent does not run.
void WalkChain(SystemCore& core, TaskSlot* head) {
  TaskSlot* t = head->nextSibling;
  while (t) {
    if (core.walkAborted.load()) return;
    if (t->childHead && t->childHead->nextSibling) WalkChain(core, t->childHead);
    if (core.walkAborted.load()) return;
    core.currentTask.store(HandleOf(t));
    TaskSlot* handled = t;
    if (t->state == kTaskRunning) {
      // A task that frees itself in this call is only marked; its release comes in a later walk.
      if (t->next) t->next(t->data);
    } else if (t->state == kTaskEnding) {
      handled = ReleaseInWalk(core, t);
    }
    // After a release this tests the entry in front, not the released task. So once an exclusive
    // wait is released, the siblings it held can run in the same walk.
    if (handled->flags & kTaskExclusive) {
      // The siblings behind an exclusive task are held; only their releases go on.
      for (TaskSlot* s = handled->nextSibling; s;) {
        // Read before the release, which wipes the links of s.
        TaskSlot* following = s->nextSibling;
        core.currentTask.store(HandleOf(s));
        if (s->state == kTaskEnding) ReleaseInWalk(core, s);
        s = following;
      }
      return;
    }
    // Read after the task has run, so a sibling it has just linked behind itself is reached in
    // this same walk.
    t = handled->nextSibling;
  }
}

// Takes two slots and the data block, and gives the slots back if a later step fails. A nonzero
// anchor must be alive, while 0 means the current task.
KuvHandle CreateTask(TaskFunc next, TaskFunc release, int dataSize, void** dataOut, int flags,
                     KuvHandle anchor, const char* name) {
  if (dataOut) *dataOut = nullptr;
  SystemCore* core = Core();
  if (!core || !core->taskPool) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (!next) return 0;
  TaskSlot* a = anchor ? Resolve(*core, anchor) : ResolveOrCurrent(*core, 0);
  if (anchor && !a) {
    host::SetLastError(host::kErrorInvalidHandle);
    return 0;
  }
  if (!a) a = core->rootTask;  // the current task is gone: link from the root
  TaskSlot* t = TakeFreeSlot(*core);
  if (!t) return 0;
  TaskSlot* head = TakeFreeSlot(*core);
  if (!head) {
    ClearSlot(t);
    return 0;
  }
  void* data = KuvMemoryAlloc(dataSize, 1);
  if (!data) {
    ClearSlot(head);
    ClearSlot(t);
    return 0;
  }
  head->state = kTaskChildHead;
  head->isHead = true;
  t->data = data;
  t->dataSize = dataSize;
  t->next = next;
  t->release = release;
  t->name = name;
  t->flags = static_cast<uint32_t>(flags);
  t->state = kTaskRunning;
  t->childHead = head;
  // The low 16 bits choose the link: 1 makes a sibling directly behind the anchor, 2 the anchor's
  // first child. Higher bits such as kTaskExclusive are kept in flags for the walk.
  switch (flags & 0xFFFF) {
    case 1:
      LinkAfter(a, t);
      break;
    case 2:
      // The root has no child list; its chain is the top level.
      LinkAfter(a->childHead ? a->childHead : a, t);
      break;
    default:
      break;  // not linked: the task never runs
  }
  core->liveTasks.fetch_add(1);
  if (dataOut) *dataOut = data;
  return HandleOf(t);
}

// Wait tasks.
struct WaitFrames {
  int32_t frames;
};
struct WaitMs {
  int32_t ms;
  uint32_t start;
};
struct WaitMsEx {
  int32_t unused;
  int32_t ms;
  uint32_t start;
};

uint32_t FrameStamp() {
  SystemCore* core = Core();
  return core ? core->frameTime.load() : 0;
}

// Counts one frame per call; -1 waits until something else frees the task. KuvWait(1) made inside
// a task in frame N starts in N, counts to 0 in N+1 and is released in N+2, when the siblings
// behind it run again.
void WaitCount(void* data) {
  auto* w = static_cast<WaitFrames*>(data);
  if (w->frames == -1) return;
  if (--w->frames == 0) KuvTaskFree(0);
}
void WaitStart(void*) { KuvTaskChangeNext(WaitCount); }

void WaitMsCheck(void* data) {
  auto* w = static_cast<WaitMs*>(data);
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  if (FrameStamp() - w->start >= static_cast<uint32_t>(w->ms)) KuvTaskFree(0);
}
void WaitMsStart(void* data) {
  // The time counts from the first run, not from creation, so frames in which the wait is itself
  // held do not count.
  static_cast<WaitMs*>(data)->start = FrameStamp();
  KuvTaskChangeNext(WaitMsCheck);
}

void WaitMsExCheck(void* data) {
  auto* w = static_cast<WaitMsEx*>(data);
  if (FrameStamp() - w->start >= static_cast<uint32_t>(w->ms)) KuvTaskFree(0);
}
void WaitMsExStart(void* data) {
  static_cast<WaitMsEx*>(data)->start = FrameStamp();
  KuvTaskChangeNext(WaitMsExCheck);
}

}  // namespace

bool TaskPoolInit(SystemCore& core) {
  core.taskPoolSize = kTaskPoolSize;
  core.nextFreeTask = 0;
  if (!FailureInjected(test::FailPoint::TaskRoot))
    core.rootTask = static_cast<TaskSlot*>(KuvMemoryAlloc(sizeof(TaskSlot), 1));
  if (!FailureInjected(test::FailPoint::TaskPool))
    core.taskPool = static_cast<TaskSlot*>(KuvMemoryAlloc(sizeof(TaskSlot) * kTaskPoolSize, 1));
  if (!core.rootTask || !core.taskPool) return false;
  for (int32_t i = 0; i < kTaskPoolSize; ++i) core.taskPool[i].index = static_cast<uint16_t>(i);
  TaskSlot* root = core.rootTask;
  root->index = kRootIndex;
  root->generation = 1;
  root->inUse = true;
  root->state = kTaskRunning;
  root->flags = 1;
  root->name = "Root";
  // With the root as current task, tasks created before the first walk with anchor 0 link to the
  // top level.
  core.currentTask.store(HandleOf(root));
  return true;
}

void TaskFrameWalk() {
  SystemCore* core = Core();
  if (!core || !core->rootTask) return;
  WalkChain(*core, core->rootTask);
}

void TaskFinalWalk() {
  SystemCore* core = Core();
  if (!core || !core->rootTask || !core->taskPool) return;
  // A KuvEnd inside a task leaves this set, and WalkChain would return at once without releasing
  // anything.
  core->walkAborted.store(false);
  TaskSlot* root = core->rootTask;
  if (root->nextSibling) {
    for (TaskSlot* t = root->nextSibling; t; t = t->nextSibling) MarkEnding(t);
    WalkChain(*core, root);
    while (root->nextSibling) ForceRelease(*core, root->nextSibling);
  }
  // Tasks that were never linked (or whose chain was cut off) still own data.
  for (int32_t i = 0; i < core->taskPoolSize; ++i) {
    TaskSlot* t = &core->taskPool[i];
    // The data is freed without a release callback. Heads are skipped because they are cleared
    // together with their task.
    if (t->inUse && !t->isHead) FreeSlots(*core, t);
  }
  core->currentTask.store(HandleOf(root));
}

void TaskPoolFree(SystemCore& core) {
  KuvMemoryFree(core.rootTask);
  KuvMemoryFree(core.taskPool);
  core.rootTask = nullptr;
  core.taskPool = nullptr;
}

void* FirstTaskData() {
  SystemCore* core = Core();
  if (!core || !core->rootTask || !core->rootTask->nextSibling) return nullptr;
  return core->rootTask->nextSibling->data;
}

KuvHandle RootTaskHandle() {
  SystemCore* core = Core();
  return core && core->rootTask ? HandleOf(core->rootTask) : 0;
}

void* TaskDataNamed(KuvHandle task, const char* name) {
  SystemCore* core = Core();
  if (!core || task == 0) return nullptr;
  TaskSlot* t = Resolve(*core, task);
  return t && t->name == name ? t->data : nullptr;
}

}  // namespace kuv

using kuv::Lookup;
using kuv::TaskSlot;

extern "C" KuvHandle KuvTaskCreate(TaskFunc next, TaskFunc release, int dataSize, void** dataOut, int flags,
                                   KuvHandle anchor, const char* name) {
  return kuv::CreateTask(next, release, dataSize, dataOut, flags, anchor, name);
}

extern "C" int KuvTaskFree(KuvHandle task) {
  TaskSlot* t = Lookup(task);
  // The root cannot be freed.
  if (!t || t == kuv::Core()->rootTask) return 0;
  kuv::MarkEnding(t);
  return 1;
}

extern "C" void KuvTaskChangeNext(TaskFunc fn) {
  if (TaskSlot* t = Lookup(0)) t->next = fn;
}

extern "C" void KuvTaskChangeNextImm(TaskFunc fn) {
  TaskSlot* t = Lookup(0);
  if (!t) return;
  // Stored before the call, so that a change of next made inside fn is the one that stays.
  t->next = fn;
  if (fn) fn(t->data);
}

extern "C" int KuvTaskGetState(KuvHandle task) {
  TaskSlot* t = Lookup(task);
  if (!t) return 0;
  // A task marked by MarkEnding reports 2 even while its release callback runs with state 0.
  return t->next == t->release ? static_cast<int>(kuv::kTaskEnding) : static_cast<int>(t->state);
}

extern "C" void KuvTaskChangeState(KuvHandle task, int state) {
  // Only the state changes, next does not. With 0 the walk neither runs nor releases the task, but
  // still walks its children.
  if (TaskSlot* t = Lookup(task)) t->state = static_cast<uint8_t>(state);
}

extern "C" int KuvTaskGetMessage(KuvHandle task) {
  TaskSlot* t = Lookup(task);
  if (!t) return 0;
  int32_t m = t->message;
  t->message = 0;
  return m;
}

extern "C" void KuvTaskSetMessage(KuvHandle task, int message) {
  if (TaskSlot* t = Lookup(task)) t->message = message;
}

extern "C" void KuvTaskSetTaskData(KuvHandle task) {
  TaskSlot* t = Lookup(task);
  // Kept as a handle, not a pointer, so the registration stops resolving once the task is
  // released.
  if (t) kuv::Core()->registeredTask.store(kuv::HandleOf(t));
}

extern "C" void* KuvTaskGetTaskData(KuvHandle task) {
  kuv::SystemCore* core = kuv::Core();
  if (!core) return nullptr;
  TaskSlot* t = Lookup(task ? task : core->registeredTask.load());
  return t ? t->data : nullptr;
}

extern "C" void KuvTaskReProcess(KuvHandle task) {
  TaskSlot* t = Lookup(task);
  // The root and tasks that were never linked have no previous entry to walk from.
  if (!t || !t->previous) return;
  kuv::SystemCore& core = *kuv::Core();
  uint32_t before = core.currentTask.load();
  // Starting from the previous entry runs the task itself and then the siblings behind it. The
  // caller's current task is put back afterwards, since the walk replaces it.
  kuv::WalkChain(core, t->previous);
  core.currentTask.store(before);
}

extern "C" void KuvTaskReset(void) {
  kuv::SystemCore* core = kuv::Core();
  if (!core || !core->rootTask) return;
  TaskSlot* first = core->rootTask->nextSibling;
  if (!first) return;
  // The first top-level task and its children stay; everything behind it is marked, then released
  // by the walk, and what the walk did not reach is forced out below.
  for (TaskSlot* t = first->nextSibling; t; t = t->nextSibling) kuv::MarkEnding(t);
  kuv::WalkChain(*core, first);
  while (first->nextSibling) kuv::ForceRelease(*core, first->nextSibling);
}

extern "C" KuvHandle KuvWait(int frames) {
  void* data = nullptr;
  KuvHandle h = kuv::CreateTask(kuv::WaitStart, nullptr, sizeof(kuv::WaitFrames), &data,
                                1 | kuv::kTaskExclusive, 0, "KuvWait");
  // In time although the task is already linked: WaitStart does not read the count, WaitCount does
  // so a frame later.
  if (h) static_cast<kuv::WaitFrames*>(data)->frames = frames;
  return h;
}

extern "C" KuvHandle KuvWaitTime(int ms) {
  void* data = nullptr;
  KuvHandle h = kuv::CreateTask(kuv::WaitMsStart, nullptr, sizeof(kuv::WaitMs), &data,
                                1 | kuv::kTaskExclusive, 0, "KuvWait");
  if (h) static_cast<kuv::WaitMs*>(data)->ms = ms;
  return h;
}

extern "C" KuvHandle KuvWaitTimeEx(int ms, KuvHandle anchor) {
  void* data = nullptr;
  KuvHandle h = KuvTaskCreate(kuv::WaitMsExStart, nullptr, sizeof(kuv::WaitMsEx), &data,
                              1 | kuv::kTaskExclusive, anchor, "KuvWaitTimeEx");
  if (h) static_cast<kuv::WaitMsEx*>(data)->ms = ms;
  return h;
}
