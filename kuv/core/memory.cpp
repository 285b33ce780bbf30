// Counted heap blocks and the scratch areas.
//
// A single shared scratch pool would be written by the work thread (outside
// the render lock, while it decodes) at the same time as the game thread
// uses it, so every thread gets an area of its own.
#include "kuv/core/memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "kuv/core/debug/debugger.h"
#include "kuv/include/kuv.h"
#include "kuv/core/system_core.h"
#include "kuv/core/test_seams.h"

namespace kuv {

namespace {

struct ScratchRegistry {
  std::mutex mutex;
  std::vector<void*> areas;
  uint32_t generation = 1;  // bumped by each ScratchFreeAll
};

ScratchRegistry& Registry() {
  static ScratchRegistry* r = new ScratchRegistry;  // used from any thread until exit
  return *r;
}

struct ThreadArea {
  void* area = nullptr;
  uint32_t generation = 0;
};
thread_local ThreadArea t_area;

}  // namespace

bool ScratchInitForThisThread() { return ThreadScratch() != nullptr; }

void* ThreadScratch() {
  ScratchRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (t_area.area && t_area.generation == r.generation) return t_area.area;
  t_area = ThreadArea{};
  if (!Core()) return nullptr;
  // Plain allocation: the pages are only touched where a loader writes.
  void* p = std::malloc(kScratchPoolSize);
  if (!p) return nullptr;
  r.areas.push_back(p);
  t_area = ThreadArea{p, r.generation};
  return p;
}

void ScratchFreeAll() {
  ScratchRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (void* p : r.areas) std::free(p);
  r.areas.clear();
  ++r.generation;
}

}  // namespace kuv

extern "C" void* KuvMemoryAlloc(int size, int flags) {
  void* p = nullptr;
  if (size >= 0 && !kuv::AllocationFailureInjected()) {
    // A block of 0 bytes is still a block that can be freed. Zero-filled
    // blocks come from calloc, which leaves fresh pages of a large block
    // untouched until they are used.
    size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
    p = (flags & 1) ? std::calloc(1, bytes) : std::malloc(bytes);
  }
  if (!p) {
    kuv::DebuggerWrite("MemoryAllocFail...\n");
    return nullptr;
  }
  if (kuv::SystemCore* core = kuv::Core()) core->allocCount.fetch_add(1);
  return p;
}

extern "C" void KuvMemoryFree(void* p) {
  if (!p) return;
  if (kuv::SystemCore* core = kuv::Core()) core->allocCount.fetch_sub(1);
  std::free(p);
}

extern "C" void* GetMemoryPool(int* sizeOut) {
  if (sizeOut) *sizeOut = static_cast<int>(kuv::kScratchPoolSize);
  return kuv::ThreadScratch();
}

extern "C" void* KuvGetlpPool(void) { return kuv::ThreadScratch(); }

extern "C" int KuvGetAllocCount(void) {
  kuv::SystemCore* core = kuv::Core();
  return core ? core->allocCount.load() : 0;
}
