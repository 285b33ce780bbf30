#include "kuv/render/render_list.h"

#include <mutex>
#include <new>
#include <vector>

#include "host/clock.h"
#include "host/error.h"
#include "kuv/core/subsystems.h"
#include "kuv/core/system_core.h"
#include "kuv/render/device.h"
#include "kuv/render/transition/transition.h"

namespace kuv {

namespace {

// Lists are few (one per host, a few in tests): a small table of handles,
// index + 1 in the low 16 bits and a generation above.
constexpr int kMaxLists = 64;
struct ListEntry {
  RenderListRecord* list = nullptr;
  uint16_t generation = 0;
};
std::mutex g_tableMutex;
ListEntry g_lists[kMaxLists];

std::atomic<KuvHandle> g_active{0};
// The list whose lock the last KuvRenderLockEnter entered.
std::atomic<RenderListRecord*> g_remembered{nullptr};

std::atomic<void (*)()> g_releaseHook{nullptr};
void OnRenderLockRelease() {
  if (void (*hook)() = g_releaseHook.load()) hook();
}

std::mutex g_targetMutex;
std::vector<KuvHandle> g_targets;

KuvHandle MakeHandle(int index, uint16_t generation) {
  return (static_cast<uint32_t>(generation) << 16) | static_cast<uint32_t>(index + 1);
}

RenderListRecord* ActiveOrError() {
  RenderListRecord* list = ActiveRenderList();
  if (!list) host::SetLastError(host::kErrorInvalidHandle);
  return list;
}

void LinkAfter(RenderNode* where, RenderNode* node) {
  node->prev = where;
  node->next = where->next;
  if (where->next) where->next->prev = node;
  where->next = node;
}

void Unlink(RenderNode* node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  node->next = node->prev = nullptr;
}

RenderNode* NewNode(void* object, RenderFunc draw, int priority) {
  // Nodes are not zero-filled: every field is set here or on linking.
  auto* node = static_cast<RenderNode*>(KuvMemoryAlloc(sizeof(RenderNode), 0));
  if (!node) return nullptr;
  node->object = object;
  node->draw = draw;
  node->priority = priority;
  node->next = node->prev = nullptr;
  return node;
}

// Calls every node's callback from the head; a result of 0 drops the node
// and the walk goes on with the one that followed it.
void DrawNodes(RenderListRecord& list) {
  void* device = KuvGetCore();
  RenderNode* node = list.head.next;
  while (node) {
    int kept = node->draw ? node->draw(device, node->object) : 1;
    RenderNode* next = node->next;
    if (!kept) {
      Unlink(node);
      KuvMemoryFree(node);
    }
    node = next;
  }
}

}  // namespace

void SetRenderLockReleaseHook(void (*hook)()) { g_releaseHook.store(hook); }

RenderListRecord* RenderListFromHandle(KuvHandle handle) {
  int index = static_cast<int>(handle & 0xFFFF) - 1;
  if (index < 0 || index >= kMaxLists) return nullptr;
  std::lock_guard<std::mutex> guard(g_tableMutex);
  const ListEntry& e = g_lists[index];
  if (!e.list || e.generation != (handle >> 16)) return nullptr;
  return e.list;
}

RenderListRecord* ActiveRenderList() { return RenderListFromHandle(g_active.load()); }

host::RecursiveLock& RenderNodeLock() {
  // One lock for the whole process: lists come and go, the lock stays.
  static host::RecursiveLock lock;
  return lock;
}

void RenderNodeSetPriority(RenderNode* node, int32_t p) {
  if (!node || p == node->priority) return;
  const int32_t old = node->priority;
  RenderNode* after = node->next;
  RenderNode* before = node->prev;
  Unlink(node);
  node->priority = p;
  if (p < old) {
    // Towards the tail: after every node of equal or higher priority.
    RenderNode* where = before;
    for (RenderNode* n = after; n && n->priority >= p; n = n->next) where = n;
    LinkAfter(where, node);
  } else {
    // Towards the head: in front of the nodes of equal priority. The head
    // is the one node without a predecessor.
    RenderNode* where = before;
    while (where->prev && where->priority <= p) where = where->prev;
    LinkAfter(where, node);
  }
}

int RenderNodeRemove(KuvHandle handle, void* object) {
  RenderListRecord* list = RenderListFromHandle(handle);
  if (!list) return 0;
  for (RenderNode* n = list->head.next; n; n = n->next) {
    if (n->object != object) continue;
    Unlink(n);
    KuvMemoryFree(n);
    return 1;
  }
  return 0;
}

int RenderNodeRemoveNode(KuvHandle handle, RenderNode* node) {
  RenderListRecord* list = RenderListFromHandle(handle);
  if (!list || !node) return 0;
  for (RenderNode* n = list->head.next; n; n = n->next) {
    if (n != node) continue;
    Unlink(n);
    KuvMemoryFree(n);
    return 1;
  }
  return 0;
}

int RenderNodeRemoveLocked(KuvHandle handle, void* object) {
  host::RecursiveLock& lock = RenderNodeLock();
  lock.Enter();
  int removed = RenderNodeRemove(handle, object);
  lock.Leave();
  return removed;
}

host::RecursiveLock* ActiveRenderLock() {
  RenderListRecord* list = ActiveRenderList();
  return list ? &list->lock : nullptr;
}

void ClearRenderLockMark() {
  if (RenderListRecord* list = ActiveRenderList()) list->lockFlag.store(0);
}

int RenderFrame() {
  SystemCore* core = Core();
  if (core && core->movie.load()) return 0;
  RenderListRecord* list = ActiveOrError();
  if (!list) return 0;
  // Never wait: a lock owned by any thread skips this frame. TryEnter closes
  // the gap between the test and the enter.
  if (list->lock.Owner() != 0 || !list->lock.TryEnter()) return 0;
  list->lockFlag.store(1);
  g_remembered.store(list);
  int drawn = 0;
  if (DeviceBeginFrame()) {
    // The nodes are walked inside the global node lock, which every link,
    // unlink and move of a node takes, whatever thread makes it.
    RenderNodeLock().Enter();
    DrawNodes(*list);
    RenderNodeLock().Leave();
    TransitionFrameStep();
    DeviceEndFrame();
    drawn = 1;
  }
  KuvRenderLockLeave();
  return drawn;
}

int TargetRenderListSize() {
  std::lock_guard<std::mutex> guard(g_targetMutex);
  return static_cast<int>(g_targets.size());
}

KuvHandle TargetRenderListAt(int index) {
  std::lock_guard<std::mutex> guard(g_targetMutex);
  return index >= 0 && index < static_cast<int>(g_targets.size()) ? g_targets[static_cast<size_t>(index)] : 0;
}

}  // namespace kuv

using kuv::RenderListRecord;

extern "C" KuvHandle KuvRenderInit(void) {
  void* block = KuvMemoryAlloc(sizeof(RenderListRecord), 1);
  if (!block) return 0;
  std::lock_guard<std::mutex> guard(kuv::g_tableMutex);
  for (int i = 0; i < kuv::kMaxLists; ++i) {
    kuv::ListEntry& e = kuv::g_lists[i];
    if (e.list) continue;
    auto* list = new (block) RenderListRecord{};
    list->lock.SetReleaseHook(kuv::OnRenderLockRelease);
    e.generation = static_cast<uint16_t>(e.generation + 1 ? e.generation + 1 : 1);
    e.list = list;
    list->handle = kuv::MakeHandle(i, e.generation);
    return list->handle;
  }
  KuvMemoryFree(block);
  return 0;
}

extern "C" void KuvRenderUninit(KuvHandle handle) {
  RenderListRecord* list = nullptr;
  {
    std::lock_guard<std::mutex> guard(kuv::g_tableMutex);
    int index = static_cast<int>(handle & 0xFFFF) - 1;
    if (index < 0 || index >= kuv::kMaxLists) return;
    kuv::ListEntry& e = kuv::g_lists[index];
    if (!e.list || e.generation != (handle >> 16)) return;
    list = e.list;
    e.list = nullptr;
  }
  for (RenderNode* n = list->head.next; n;) {
    RenderNode* next = n->next;
    KuvMemoryFree(n);
    n = next;
  }
  RenderListRecord* expected = list;
  kuv::g_remembered.compare_exchange_strong(expected, nullptr);
  list->~RenderListRecord();
  KuvMemoryFree(list);
}

extern "C" void KuvRenderSetActive(KuvHandle list) { kuv::g_active.store(list); }

extern "C" KuvHandle KuvRenderGetActive(void) { return kuv::g_active.load(); }

extern "C" RenderNode* KuvRenderInsert(KuvHandle handle, void* object, RenderFunc draw, int priority) {
  RenderListRecord* list = kuv::RenderListFromHandle(handle);
  if (!list) {
    host::SetLastError(host::kErrorInvalidHandle);
    return nullptr;
  }
  RenderNode* node = kuv::NewNode(object, draw, priority);
  if (!node) return nullptr;
  // Sprites are made on the work thread too: the link is made inside the
  // node lock that the frame walks the list in.
  host::RecursiveLock& lock = kuv::RenderNodeLock();
  lock.Enter();
  RenderNode* where = &list->head;
  while (where->next && where->next->priority >= priority) where = where->next;
  kuv::LinkAfter(where, node);
  lock.Leave();
  return node;
}

extern "C" RenderNode* KuvRenderInsertNext(KuvHandle handle, void* object, RenderFunc draw, int priority,
                                           void* before) {
  RenderListRecord* list = kuv::RenderListFromHandle(handle);
  if (!list) {
    host::SetLastError(host::kErrorInvalidHandle);
    return nullptr;
  }
  RenderNode* node = kuv::NewNode(object, draw, priority);
  if (!node) return nullptr;
  host::RecursiveLock& lock = kuv::RenderNodeLock();
  lock.Enter();
  RenderNode* where = &list->head;
  while (where->next && where->next->object != before) where = where->next;
  kuv::LinkAfter(where, node);
  lock.Leave();
  return node;
}

extern "C" int KuvRenderLockEnter(void) {
  RenderListRecord* list = kuv::ActiveOrError();
  if (!list) return 0;
  list->lock.Enter();
  list->lockFlag.store(1);
  kuv::g_remembered.store(list);
  return 1;
}

extern "C" int KuvRenderLockLeave(void) {
  RenderListRecord* list = kuv::ActiveOrError();
  if (!list) return 0;
  list->lockFlag.store(0);
  // Only a lock this thread holds is left: a stray leave from a thread that
  // never entered must not release another thread's hold.
  if (kuv::g_remembered.load() && list->lock.HeldByCurrentThread()) list->lock.Leave();
  return 1;
}

extern "C" int KuvRenderLockIsBusy(void) {
  RenderListRecord* list = kuv::ActiveRenderList();
  return list && list->lock.Owner() == 0 ? 0 : 1;
}

extern "C" int KuvRenderLockWait(void) {
  RenderListRecord* list = kuv::ActiveOrError();
  if (!list) return 0;
  while (list->lockFlag.load() != 0) host::SleepMs(1);
  return 1;
}

extern "C" int KuvRenderMainLock(int value) {
  RenderListRecord* list = kuv::ActiveOrError();
  if (!list) return 0;
  list->lockFlag.store(value);
  return 1;
}

extern "C" int KuvRenderLock(void) { return KuvRenderMainLock(1); }

extern "C" int KuvRenderUnlock(void) { return KuvRenderMainLock(0); }

extern "C" int KuvRenderGetState(void) {
  RenderListRecord* list = kuv::ActiveRenderList();
  return list ? list->lockFlag.load() : -1;
}

extern "C" void KuvTargetRenderListAdd(KuvHandle sprite) {
  std::lock_guard<std::mutex> guard(kuv::g_targetMutex);
  kuv::g_targets.push_back(sprite);
}

extern "C" void KuvTargetRenderListClear(void) {
  std::lock_guard<std::mutex> guard(kuv::g_targetMutex);
  kuv::g_targets.clear();
}

// The listed sprites' nodes drawn into the device's temporary target, in
// the list's order. The software device has no temporary target: the list
// is kept but nothing is drawn. The draw holds the render lock, as a frame
// does: no frame is drawn meanwhile, and the GL context may be bound on the
// calling thread and is released with the lock.
extern "C" int KuvTargetRenderListDraw(void) {
  kuv::SystemCore* core = kuv::Core();
  if (core && core->movie.load()) return 1;
  RenderListRecord* list = kuv::ActiveOrError();
  if (!list) return 0;
  const kuv::RenderDeviceOps* ops = kuv::CurrentDeviceOps();
  void* device = kuv::CurrentDevice();
  if (!ops || !ops->targetBegin) return 1;
  list->lock.Enter();
  if (!ops->targetBegin(device)) {
    list->lock.Leave();
    return 1;
  }
  std::vector<KuvHandle> targets;
  {
    std::lock_guard<std::mutex> guard(kuv::g_targetMutex);
    targets = kuv::g_targets;
  }
  host::RecursiveLock& nodeLock = kuv::RenderNodeLock();
  nodeLock.Enter();
  for (KuvHandle h : targets) {
    void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(h));
    for (RenderNode* n = list->head.next; n; n = n->next) {
      if (n->object != object) continue;
      ops->targetStates(device);
      if (n->draw && !n->draw(KuvGetCore(), n->object)) {
        kuv::Unlink(n);
        KuvMemoryFree(n);
        break;
      }
    }
  }
  nodeLock.Leave();
  ops->targetEnd(device);
  list->lock.Leave();
  return 1;
}
