/*
 * Checks the core's counted memory blocks, its scratch areas and its linked list through their
 * public functions. A list is a head node without data followed by its nodes, newest first when
 * pushed at the front, and each node is a counted block, so the allocation count shows whether a
 * list gave everything back. FailAllocationsAfter(0) makes allocations fail until
 * FailAllocationsAfter(-1) ends that, so the two calls have to stay paired around the calls that
 * should fail.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/core_fixture.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/core/debug/trace.h"

namespace {

using MemoryTest = CoreTest;
using ListTest = CoreTest;

TEST_F(MemoryTest, BlocksAreCountedOnlyWhileTheCoreExists) {
  void* before = KuvMemoryAlloc(16, 0);  // made before the core: not counted
  EXPECT_EQ(KuvGetAllocCount(), 0);
  Start();
  int base = KuvGetAllocCount();
  void* a = KuvMemoryAlloc(32, 1);
  void* b = KuvMemoryAlloc(0, 0);  // a block of 0 bytes is still a block
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(KuvGetAllocCount(), base + 2);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<unsigned char*>(a)[i], 0) << i;
  KuvMemoryFree(nullptr);
  EXPECT_EQ(KuvGetAllocCount(), base + 2);
  KuvMemoryFree(a);
  KuvMemoryFree(b);
  KuvMemoryFree(before);  // frees lower the count whether or not the block was counted
  // Three frees from base + 2 end one below base, because `before` was never added to the count.
  EXPECT_EQ(KuvGetAllocCount(), base - 1);
  EXPECT_EQ(KuvMemoryAlloc(-1, 0), nullptr);
}

TEST_F(MemoryTest, FailedAllocationReturnsNullAndTellsTheDebugger) {
  Start();
  int base = KuvGetAllocCount();
  kuv::TraceClear();
  kuv::test::FailAllocationsAfter(0);
  EXPECT_EQ(KuvMemoryAlloc(8, 1), nullptr);
  kuv::test::FailAllocationsAfter(-1);
  EXPECT_EQ(KuvGetAllocCount(), base);
  EXPECT_EQ(kuv::TraceLines(kuv::kDebuggerWindow), std::vector<std::string>{"MemoryAllocFail...\n"});
}

TEST_F(MemoryTest, EachThreadHasItsOwnScratchArea) {
  int size = 0;
  EXPECT_EQ(GetMemoryPool(&size), nullptr);  // no core, no scratch
  Start();
  void* mine = GetMemoryPool(&size);
  // 134217729 is 2^27 + 1 bytes, so the last valid index is 134217728, the one the thread writes
  // below.
  EXPECT_EQ(size, 134217729);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(KuvGetlpPool(), mine);
  void* other = nullptr;
  std::thread t([&] {
    other = KuvGetlpPool();
    // Both ends of the area are writable.
    static_cast<char*>(other)[0] = 1;
    static_cast<char*>(other)[134217728] = 1;
  });
  // `other` has no lock: the join is what makes reading it here well defined.
  t.join();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, mine);
}

struct Record {
  uint32_t first;
  uint32_t second;
};

// Starts at list->next because the head carries no data, so an empty list gives an empty vector.
std::vector<uintptr_t> Datas(ListNode* list) {
  std::vector<uintptr_t> out;
  for (ListNode* n = list->next; n; n = n->next) out.push_back(n->data);
  return out;
}

TEST_F(ListTest, PushPopFindAndCountByIdAsTheListOrders) {
  Start();
  int base = KuvGetAllocCount();
  ListNode* list = KuvListCreate();
  ASSERT_NE(list, nullptr);
  const uintptr_t A = 0xA, B = 0xB, C = 0xC, D = 0xD;
  ASSERT_EQ(KuvListPush(list, A, 1), 1);
  ASSERT_EQ(KuvListPush(list, B, 2), 1);
  ASSERT_EQ(KuvListPush(list, C, 1), 1);
  EXPECT_EQ(Datas(list), (std::vector<uintptr_t>{C, B, A}));
  // The third argument counts matches from the front: in C(1), B(2), A(1), index 0 of id 1 is C,
  // index 1 is A, and index 2 has run out and gives 0.
  EXPECT_EQ(KuvListGetData(list, 1, 0), C);
  EXPECT_EQ(KuvListGetData(list, 1, 1), A);
  EXPECT_EQ(KuvListGetData(list, 1, 2), 0u);
  EXPECT_EQ(KuvListGetDataCount(list, 1), 2);
  EXPECT_EQ(KuvListGetDataCount(list, 3), 0);

  EXPECT_EQ(KuvListFind(list, 1), list);  // the first node's id finds the head
  // The search returns the node before the match, which is why the data is read through next: for
  // id 2 it returns C's node, whose next is B.
  EXPECT_EQ(KuvListFind(list, 2)->next->data, B);
  EXPECT_EQ(KuvListFind(list, 9), nullptr);
  ListNode* next = KuvListFindNext(list);  // the next node with the first node's id (1)
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->next->data, A);

  EXPECT_EQ(KuvListPop(list, 2), B);
  EXPECT_EQ(Datas(list), (std::vector<uintptr_t>{C, A}));
  EXPECT_EQ(KuvListPop(list, 2), 0u);
  ASSERT_EQ(KuvListPushLast(list, D, 7), 1);
  EXPECT_EQ(Datas(list), (std::vector<uintptr_t>{C, A, D}));
  EXPECT_EQ(KuvListDelete(list, 7), 0);  // matches the data, not the id
  EXPECT_EQ(KuvListDelete(list, A), 1);
  EXPECT_EQ(Datas(list), (std::vector<uintptr_t>{C, D}));
  EXPECT_EQ(KuvListFindNext(list), nullptr);  // no later node has id 1
  EXPECT_EQ(KuvListPopFirst(list), C);
  EXPECT_EQ(KuvGetAllocCount(), base + 2);  // head and one node
  KuvListRelease(list);                     // frees the nodes and the head
  EXPECT_EQ(KuvGetAllocCount(), base);
}

TEST_F(ListTest, NullAndEmptyListsAndFailedPushes) {
  Start();
  EXPECT_EQ(KuvListPush(nullptr, 1, 1), 0);
  EXPECT_EQ(KuvListPushLast(nullptr, 1, 1), 0);
  EXPECT_EQ(KuvListPopFirst(nullptr), 0u);
  EXPECT_EQ(KuvListPop(nullptr, 1), 0u);
  EXPECT_EQ(KuvListDelete(nullptr, 1), 0);
  EXPECT_EQ(KuvListFind(nullptr, 1), nullptr);
  EXPECT_EQ(KuvListGetDataCount(nullptr, 1), 0);
  KuvListRelease(nullptr);
  ListNode* list = KuvListCreate();
  EXPECT_EQ(KuvListPopFirst(list), 0u);
  EXPECT_EQ(KuvListFindNext(list), nullptr);
  kuv::test::FailAllocationsAfter(0);
  EXPECT_EQ(KuvListPush(list, 1, 1), 0);
  EXPECT_EQ(KuvListPushLast(list, 1, 1), 0);
  kuv::test::FailAllocationsAfter(-1);
  EXPECT_EQ(list->next, nullptr);
  KuvListRelease(list);
}

TEST_F(ListTest, PrintShowsEveryNodeWithTheWordsOfItsRecord) {
  Start();
  ListNode* list = KuvListCreate();
  Record r{0x1234ABCD, 42};
  KuvListPush(list, 0, 5);  // a node without data prints zeros
  // The list keeps only the address, so r has to outlive the print. Data comes from `second` in
  // decimal and RetPtr from `first` as eight hex digits.
  KuvListPush(list, reinterpret_cast<uintptr_t>(&r), 3);
  kuv::TraceClear();
  // The id only goes into the heading: the node with id 5 is printed too.
  KuvListPrint(list, 3);
  EXPECT_EQ(kuv::TraceLines(kuv::kDebuggerWindow),
            (std::vector<std::string>{"KuvList ---- search id : 3\n", "ID=3 / Data=42 / RetPtr=1234ABCD\n",
                                      "ID=5 / Data=0 / RetPtr=00000000\n"}));
  KuvListRelease(list);
}

}  // namespace
