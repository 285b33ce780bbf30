/*
 * The tests drive the queue, event, lock and thread wrappers from two threads, using short sleeps
 * so that one side is normally waiting when the other acts. Post only queues a message, while Send
 * blocks until Reply answers it, or returns no value once the queue closes or the abort flag is
 * set. The helper threads capture locals by reference, so they must be joined before those locals
 * go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/clock.h"
#include "host/error.h"
#include "host/thread.h"

namespace {

TEST(MessageQueue, KeepsPostingOrderAndRefusesPostsOnceClosed) {
  host::MessageQueue q;
  // The cast comes before the minus: negating the unsigned i would give a large positive number
  // once widened to a 64-bit lParam.
  for (uint32_t i = 1; i <= 5; ++i) ASSERT_TRUE(q.Post(0x8064 + i, i, -static_cast<intptr_t>(i)));
  host::Message m;
  for (uint32_t i = 1; i <= 5; ++i) {
    ASSERT_TRUE(q.Peek(m));
    EXPECT_EQ(m.message, 0x8064 + i);
    EXPECT_EQ(m.wParam, i);
    EXPECT_EQ(m.lParam, -static_cast<intptr_t>(i));
  }
  EXPECT_FALSE(q.Peek(m));
  q.Close();
  EXPECT_FALSE(q.Post(1));
  EXPECT_FALSE(q.Send(1).has_value());
  EXPECT_FALSE(q.Get(m, 50));  // a closed, empty queue does not block
}

TEST(MessageQueue, SendWaitsUntilTheReceiverHasRunIt) {
  host::MessageQueue q;
  std::atomic<bool> handled{false};
  std::thread receiver([&] {
    host::Message m;
    ASSERT_TRUE(q.Get(m));
    // If Send returned on delivery instead of on the reply, this delay would let the sender see
    // handled still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    handled = true;
    host::MessageQueue::Reply(m, static_cast<intptr_t>(m.wParam) * 2);
  });
  auto r = q.Send(7, 21);
  EXPECT_TRUE(handled.load());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, 42);
  receiver.join();
}

TEST(MessageQueue, SenderIsReleasedWhenTheMessageIsDroppedOrAborted) {
  host::MessageQueue q;
  std::thread closer([&] {
    host::SleepMs(20);
    q.Close();  // the pending sent message is dropped unanswered
  });
  EXPECT_FALSE(q.Send(1).has_value());
  closer.join();

  host::MessageQueue q2;
  std::atomic<bool> abort{false};
  std::thread aborter([&] {
    host::SleepMs(20);
    abort = true;
  });
  // Nothing receives from q2 and it stays open, so only the flag can end this wait.
  EXPECT_FALSE(q2.Send(1, 0, 0, &abort).has_value());
  aborter.join();
}

TEST(Event, TimedWaitsAndResetModes) {
  // The first argument chooses manual reset, the second the initial state.
  host::Event manual(true, false);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(manual.Wait(30));
  // The wait asks for 30 ms; the 5 ms of slack allow for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(25));
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));  // stays set
  manual.Reset();
  EXPECT_FALSE(manual.Wait(0));

  host::Event automatic(false, true);
  EXPECT_TRUE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(0));  // reset by the wait that took it

  std::thread setter([&] {
    host::SleepMs(10);
    automatic.Set();
  });
  // 5000 ms is only an upper bound: the wait ends when the setter fires, after about 10 ms.
  EXPECT_TRUE(automatic.Wait(5000));
  setter.join();
}

TEST(RecursiveLock, OwnershipDepthAndTryEnter) {
  host::RecursiveLock lock;
  EXPECT_FALSE(lock.Leave());  // not held: nothing to leave
  lock.Enter();
  lock.Enter();
  EXPECT_TRUE(lock.HeldByCurrentThread());
  EXPECT_EQ(lock.Owner(), host::CurrentThreadId());
  EXPECT_EQ(lock.Depth(), 2);

  // The refusals need a second thread, because the owner would be let in again. TryEnter is used
  // since a blocking Enter would never return while this thread waits in join.
  std::thread other([&] {
    EXPECT_FALSE(lock.TryEnter());
    EXPECT_FALSE(lock.HeldByCurrentThread());
    EXPECT_FALSE(lock.Leave());  // a lock another thread holds is left alone
  });
  other.join();
  EXPECT_EQ(lock.Depth(), 2);

  // Two Enter calls need two Leave calls; only then is the owner 0 and the lock free for taker.
  EXPECT_TRUE(lock.Leave());
  EXPECT_TRUE(lock.Leave());
  EXPECT_EQ(lock.Owner(), 0u);
  std::thread taker([&] {
    ASSERT_TRUE(lock.TryEnter());
    EXPECT_TRUE(lock.Leave());
  });
  taker.join();
}

TEST(Thread, IdsJoinWithTimeOutAndLastErrorPerThread) {
  host::Thread t;
  std::atomic<bool> stop{false};
  // Set before the thread starts, so an error value shared between threads would show up in
  // seenError.
  host::SetLastError(host::kErrorInvalidHandle);
  uint32_t seenError = 99;
  ASSERT_TRUE(t.Start([&] {
    seenError = host::GetLastError();
    while (!stop) host::SleepMs(1);
  }));
  EXPECT_NE(t.Id(), 0u);
  EXPECT_NE(t.Id(), host::CurrentThreadId());
  // The thread loops until stop is set, so this join times out. It leaves the thread joinable, and
  // the later Join succeeds.
  EXPECT_FALSE(t.Join(20));
  EXPECT_TRUE(t.Running());
  stop = true;
  EXPECT_TRUE(t.Join());
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(seenError, host::kErrorSuccess);  // each thread has its own last error
  EXPECT_EQ(host::GetLastError(), host::kErrorInvalidHandle);
}

TEST(Clock, TestClockReplacesTheSystemClock) {
  // 16 ms before the 32-bit counter wraps: adding 0x20 (32) passes zero and lands on 0x10.
  host::SetTestClock(0xFFFFFFF0u);
  EXPECT_EQ(host::NowMs(), 0xFFFFFFF0u);
  host::AdvanceTestClock(0x20);
  EXPECT_EQ(host::NowMs(), 0x10u);  // wraps like the system timer
  // The real clock has to be back before the sleep below is measured.
  host::ClearTestClock();
  uint32_t a = host::NowMs();
  host::SleepMs(5);
  // The unsigned difference stays right even if the counter wraps between the two readings.
  EXPECT_GE(host::NowMs() - a, 5u);
}

}  // namespace
