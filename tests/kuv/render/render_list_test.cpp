// Render list order, priority moves, and the render lock's rules.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/error.h"
#include "kuv/include/kuv.h"
#include "kuv/render/render_list.h"

namespace {

// Drives a render list through its public calls and reads the resulting order back from the nodes.
// The fixture makes a new list for each test, and small integers cast to pointers stand in for
// objects, so an expected order reads as a list of ids. No test runs the node callbacks. The lock
// tests also depend on which list is active, state that lives outside the list and has to be set
// before the lock calls succeed.
int Keep(void*, void*) { return 1; }

class RenderListTest : public ::testing::Test {
 protected:
  void SetUp() override { list_ = KuvRenderInit(); ASSERT_NE(list_, 0u); }
  void TearDown() override {
    // Deactivate before the release, so the next test starts with no active list.
    KuvRenderSetActive(0);
    KuvRenderUninit(list_);
  }
  RenderNode* Add(intptr_t id, int priority) {
    return KuvRenderInsert(list_, reinterpret_cast<void*>(id), Keep, priority);
  }
  // Ids from front to back; the walk starts after the head, which is not reported as an entry.
  std::vector<intptr_t> Order() {
    std::vector<intptr_t> out;
    for (RenderNode* n = kuv::RenderListFromHandle(list_)->head.next; n; n = n->next)
      out.push_back(reinterpret_cast<intptr_t>(n->object));
    return out;
  }
  KuvHandle list_ = 0;
};

TEST_F(RenderListTest, EqualPrioritiesKeepInsertionOrderAndMovesFollowTheRules) {
  RenderNode* a = Add(1, 5);
  Add(3, 3);
  Add(2, 5);  // a second 5 after the first
  EXPECT_EQ(Order(), (std::vector<intptr_t>{1, 2, 3}));
  kuv::RenderNodeSetPriority(a, 3);  // lowered: after the 3
  EXPECT_EQ(Order(), (std::vector<intptr_t>{2, 3, 1}));
  kuv::RenderNodeSetPriority(a, 1);  // the last node lowered stays last
  EXPECT_EQ(Order(), (std::vector<intptr_t>{2, 3, 1}));
  // Raising differs from inserting: object 2 was inserted with 5 and went behind the equal 5,
  // while a raised node goes ahead of it.
  kuv::RenderNodeSetPriority(a, 5);  // raised: in front of the equal 5
  EXPECT_EQ(Order(), (std::vector<intptr_t>{1, 2, 3}));
}

TEST_F(RenderListTest, RaisingAThreeToFivePutsItInFrontOfBothFives) {
  Add(1, 5);
  RenderNode* c = Add(3, 3);
  Add(2, 5);
  kuv::RenderNodeSetPriority(c, 5);
  EXPECT_EQ(Order(), (std::vector<intptr_t>{3, 1, 2}));
}

TEST_F(RenderListTest, InsertNextPlacesBeforeTheObjectOrAtTheEnd) {
  Add(1, 5);
  Add(2, 3);
  // Priority 100 would lead the list if it counted; the position comes from object 2 alone.
  KuvRenderInsertNext(list_, reinterpret_cast<void*>(9), Keep, 100, reinterpret_cast<void*>(2));
  // No node holds 77, so this one goes to the end.
  KuvRenderInsertNext(list_, reinterpret_cast<void*>(8), Keep, 100, reinterpret_cast<void*>(77));
  EXPECT_EQ(Order(), (std::vector<intptr_t>{1, 9, 2, 8}));
  EXPECT_EQ(kuv::RenderNodeRemove(list_, reinterpret_cast<void*>(9)), 1);
  EXPECT_EQ(kuv::RenderNodeRemoveLocked(list_, reinterpret_cast<void*>(9)), 0);
  EXPECT_EQ(Order(), (std::vector<intptr_t>{1, 2, 8}));
}

TEST_F(RenderListTest, LockCallsWithoutAnActiveListFail) {
  KuvRenderSetActive(0);
  host::SetLastError(0);
  EXPECT_EQ(KuvRenderLockEnter(), 0);
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
  EXPECT_EQ(KuvRenderLockLeave(), 0);
  EXPECT_EQ(KuvRenderLockWait(), 0);
  EXPECT_EQ(KuvRenderMainLock(1), 0);
  EXPECT_EQ(KuvRenderGetState(), -1);
  // With no active list the answer is 1, so busy alone does not prove that a thread holds the
  // lock.
  EXPECT_EQ(KuvRenderLockIsBusy(), 1);
  // A released list no longer answers as the active one.
  KuvHandle other = KuvRenderInit();
  KuvRenderSetActive(other);
  KuvRenderUninit(other);
  EXPECT_EQ(KuvRenderLockEnter(), 0);
}

TEST_F(RenderListTest, LeaveFromAThreadThatDoesNotHoldTheLockKeepsTheOwnersHold) {
  KuvRenderSetActive(list_);
  // 1 means the owner holds the lock, 2 lets it leave.
  std::atomic<int> stage{0};
  std::thread owner([&] {
    KuvRenderLockEnter();
    stage = 1;
    while (stage.load() != 2) host::SleepMs(1);
    KuvRenderLockLeave();
  });
  while (stage.load() != 1) host::SleepMs(1);
  EXPECT_EQ(KuvRenderLockIsBusy(), 1);
  EXPECT_EQ(KuvRenderGetState(), 1);
  EXPECT_EQ(KuvRenderLockLeave(), 1);  // clears the flag, leaves nothing
  EXPECT_EQ(KuvRenderGetState(), 0);
  EXPECT_EQ(KuvRenderLockIsBusy(), 1);
  EXPECT_EQ(KuvRenderLockWait(), 1);  // flag 0: at once, though the lock is owned
  stage = 2;
  // Joining first guarantees the owner's leave has happened before the lock is checked.
  owner.join();
  EXPECT_EQ(KuvRenderLockIsBusy(), 0);
  // Re-entrant for its holder.
  EXPECT_EQ(KuvRenderLockEnter(), 1);
  EXPECT_EQ(KuvRenderLockEnter(), 1);
  KuvRenderLockLeave();
  // Two enters need two leaves; after one the lock is still held.
  EXPECT_EQ(KuvRenderLockIsBusy(), 1);
  KuvRenderLockLeave();
  EXPECT_EQ(KuvRenderLockIsBusy(), 0);
}

}  // namespace
