// Render lists: ordered drawable nodes whose head carries the render lock,
// and the frame render of the game thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "kuv/include/kuv.h"
#include "host/thread.h"

struct RenderNode {
  void* object;
  RenderFunc draw;
  int32_t priority;  // descending from the head; larger lies further back
  RenderNode* next;
  RenderNode* prev;
};

namespace kuv {

// The head of a list: its next is the first node; its lock flag and lock are
// the render lock while the list is the active one.
struct RenderListRecord {
  RenderNode head;
  std::atomic<int32_t> lockFlag;
  host::RecursiveLock lock;
  KuvHandle handle;
};

// The list behind a handle, or null.
RenderListRecord* RenderListFromHandle(KuvHandle list);
// The active list, or null.
RenderListRecord* ActiveRenderList();

// Moves the node to the place its new priority gives.
void RenderNodeSetPriority(RenderNode* node, int32_t priority);
// Unlinks and frees the first node whose object is the given one; 1, or 0
// when there is none. The second form holds the global node lock.
int RenderNodeRemove(KuvHandle list, void* object);
int RenderNodeRemoveLocked(KuvHandle list, void* object);
// Unlinks and frees this node when the list still holds it; 1, or 0.
int RenderNodeRemoveNode(KuvHandle list, RenderNode* node);
// Guards node walks and removals that may run while the render lock is free.
host::RecursiveLock& RenderNodeLock();

// The frame render: 1 when a frame was drawn and presented, else 0.
int RenderFrame();

// Called on a thread that gives up its outermost hold of any list's render
// lock, before the lock is free (the GPU device unbinds its context here).
void SetRenderLockReleaseHook(void (*hook)());

// Subsystem entries of the render lock.
host::RecursiveLock* ActiveRenderLock();
void ClearRenderLockMark();

// The sprite handles of the target render list, in insertion order.
int TargetRenderListSize();
KuvHandle TargetRenderListAt(int index);

}  // namespace kuv
