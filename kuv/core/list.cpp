// Singly linked lists of {data, id} nodes; nodes and heads are counted blocks.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kuv/core/debug/debugger.h"
#include "kuv/include/kuv.h"

namespace {

// Keeps singly linked lists behind a head node that carries no data, so inserting and unlinking
// need no special case for the first element. Searches return the node before a match, which is
// what UnlinkAfter needs to remove it. Nodes come from KuvMemoryAlloc and go through
// KuvMemoryFree; what data points to is never freed here. Nothing locks, so callers must serialise
// access to a list.
ListNode* NewNode(uintptr_t data, int id) {
  auto* n = static_cast<ListNode*>(KuvMemoryAlloc(sizeof(ListNode), 1));
  if (!n) return nullptr;
  n->data = data;
  n->id = id;
  return n;
}

// Unlinks the node after prev, frees it and returns its data.
uintptr_t UnlinkAfter(ListNode* prev) {
  ListNode* n = prev->next;
  prev->next = n->next;
  // Read before the node is freed.
  uintptr_t data = n->data;
  KuvMemoryFree(n);
  return data;
}

// The node before the first node with id at or after start->next.
ListNode* FindBefore(ListNode* start, int id) {
  // Testing p->next keeps the predecessor at hand; start's own id is never compared.
  for (ListNode* p = start; p->next; p = p->next)
    if (p->next->id == id) return p;
  return nullptr;
}

}  // namespace

extern "C" ListNode* KuvListCreate(void) {
  // Flag 1 zero-fills the block, so next starts null and the list is empty.
  return static_cast<ListNode*>(KuvMemoryAlloc(sizeof(ListNode), 1));
}

extern "C" void KuvListRelease(ListNode* list) {
  if (!list) return;
  while (list->next) UnlinkAfter(list);
  KuvMemoryFree(list);
}

extern "C" int KuvListPush(ListNode* list, uintptr_t data, int id) {
  if (!list) return 0;
  ListNode* n = NewNode(data, id);
  if (!n) return 0;
  // Goes in front, so among equal ids the newest is found first.
  n->next = list->next;
  list->next = n;
  return 1;
}

extern "C" int KuvListPushLast(ListNode* list, uintptr_t data, int id) {
  if (!list) return 0;
  ListNode* n = NewNode(data, id);
  if (!n) return 0;
  ListNode* last = list;
  while (last->next) last = last->next;
  last->next = n;
  return 1;
}

extern "C" uintptr_t KuvListPopFirst(ListNode* list) {
  // An empty list gives 0, the same as a stored 0.
  if (!list || !list->next) return 0;
  return UnlinkAfter(list);
}

extern "C" uintptr_t KuvListPop(ListNode* list, int id) {
  if (!list) return 0;
  ListNode* prev = FindBefore(list, id);
  return prev ? UnlinkAfter(prev) : 0;
}

extern "C" int KuvListDelete(ListNode* list, uintptr_t data) {
  if (!list) return 0;
  for (ListNode* p = list; p->next; p = p->next) {
    if (p->next->data == data) {
      UnlinkAfter(p);
      return 1;
    }
  }
  return 0;
}

// For a match in the first element this is the head itself; the match is the result's next.
extern "C" ListNode* KuvListFind(ListNode* list, int id) { return list ? FindBefore(list, id) : nullptr; }

extern "C" uintptr_t KuvListGetData(ListNode* list, int id, unsigned n) {
  if (!list) return 0;
  unsigned seen = 0;
  for (ListNode* p = list->next; p; p = p->next) {
    if (p->id != id) continue;
    // n counts matches from 0: with ids 5, 7, 5, asking for id 5 and n = 1 returns the third
    // node's data.
    if (seen++ == n) return p->data;
  }
  return 0;
}

extern "C" int KuvListGetDataCount(ListNode* list, int id) {
  if (!list) return 0;
  int count = 0;
  for (ListNode* p = list->next; p; p = p->next)
    if (p->id == id) ++count;
  return count;
}

extern "C" ListNode* KuvListFindNext(ListNode* list) {
  if (!list || !list->next) return nullptr;
  // Starts at the first element, so it finds that id's next occurrence: ids 5, 7, 5 return the 7
  // node.
  return FindBefore(list->next, list->next->id);
}

extern "C" void KuvListPrint(ListNode* list, int id) {
  char line[96];
  std::snprintf(line, sizeof line, "KuvList ---- search id : %d\n", id);
  kuv::DebuggerWrite(line);
  if (!list) return;
  // Prints every node; id appears only in the heading.
  for (ListNode* p = list->next; p; p = p->next) {
    // The node's data is read as a record of at least two words; a node
    // without data shows zeros instead of reading through null.
    uint32_t words[2] = {0, 0};
    if (p->data) std::memcpy(words, reinterpret_cast<const void*>(p->data), sizeof words);
    std::snprintf(line, sizeof line, "ID=%d / Data=%d / RetPtr=%08X\n", p->id, static_cast<int>(words[1]),
                  static_cast<unsigned>(words[0]));
    kuv::DebuggerWrite(line);
  }
}
