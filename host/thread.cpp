/*
 * Runs bodies on threads that can be joined with a time limit, and gives threads a recursive lock,
 * events and message queues to work together. A sent message carries a ticket whose slot the
 * sender waits on: a reply, or the destruction of the ticket, completes the slot and wakes the
 * sender. The condition-variable waits test their state under the mutex its writers hold, so no
 * wake-up is lost; the abort flag of a send has no such mutex and is polled instead.
 */
#include "host/thread.h"

#include <chrono>

namespace host {

namespace {
std::atomic<uint32_t> g_nextThreadId{1};
thread_local uint32_t t_threadId = 0;
}  // namespace

uint32_t CurrentThreadId() {
  // 0 means no id yet. As the counter starts at 1, RecursiveLock can use 0 for no owner, and Start
  // can wait for the id to leave 0.
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

Thread::~Thread() {
  if (thread_.joinable()) thread_.join();
}

bool Thread::Start(std::function<void()> body) {
  if (started_) return false;
  // The new thread gets its own shares of this state and no pointer to the Thread, because a
  // detached body may outlive the object.
  auto finished = finished_;
  auto id = id_;
  auto m = doneMutex_;
  auto cv = doneCv_;
  try {
    thread_ = std::thread([body = std::move(body), finished, id, m, cv] {
      id->store(CurrentThreadId());
      id->notify_all();
      body();
      {
        // Without the mutex, Join could find the flag false and miss the notification just before
        // it sleeps.
        std::lock_guard<std::mutex> lock(*m);
        finished->store(true);
      }
      cv->notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  started_ = true;
  // The id is known once the thread runs; callers may ask for it at once.
  id_->wait(0);
  return true;
}

bool Thread::Join(uint32_t ms) {
  if (!started_) return true;
  {
    std::unique_lock<std::mutex> lock(*doneMutex_);
    if (ms == kInfinite) {
      doneCv_->wait(lock, [&] { return finished_->load(); });
    } else if (!doneCv_->wait_for(lock, std::chrono::milliseconds(ms), [&] { return finished_->load(); })) {
      // The thread stays joinable after a time-out, so Join can be called again.
      return false;
    }
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

void Thread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

void RecursiveLock::Enter() {
  mutex_.lock();
  owner_.store(CurrentThreadId(), std::memory_order_release);
  ++depth_;
}

bool RecursiveLock::TryEnter() {
  if (!mutex_.try_lock()) return false;
  owner_.store(CurrentThreadId(), std::memory_order_release);
  ++depth_;
  return true;
}

bool RecursiveLock::Leave() {
  if (!HeldByCurrentThread()) return false;
  // At depth 1 the hook still runs as the owner, with the mutex locked.
  if (depth_ == 1) {
    if (void (*hook)() = releaseHook_.load()) hook();
  }
  // The owner is cleared before the unlock; afterwards the store could wipe out the id of the next
  // holder.
  if (--depth_ == 0) owner_.store(0, std::memory_order_release);
  mutex_.unlock();
  return true;
}

bool RecursiveLock::HeldByCurrentThread() const {
  return owner_.load(std::memory_order_acquire) == CurrentThreadId();
}

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  if (manual_) {
    cv_.notify_all();
  } else {
    cv_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

bool Event::Wait(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [&] { return set_; };
  if (ms == kInfinite) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
    return false;
  }
  // Consumed under the same lock as the test, so one Set lets at most one waiter through an
  // automatic event.
  if (!manual_) set_ = false;
  return true;
}

bool MessageQueue::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    queue_.push_back(Message{message, wParam, lParam, nullptr});
  }
  cv_.notify_one();
  return true;
}

std::optional<intptr_t> MessageQueue::Send(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                           const std::atomic<bool>* abort) {
  auto slot = std::make_shared<SendSlot>();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return std::nullopt;
    auto ticket = std::make_shared<SendTicket>();
    ticket->slot = slot;
    // The ticket is moved so that the queue holds the only reference, and dropping the message
    // releases the sender.
    queue_.push_back(Message{message, wParam, lParam, std::move(ticket)});
  }
  cv_.notify_one();
  std::unique_lock<std::mutex> lock(slot->mutex);
  while (!slot->done) {
    if (abort == nullptr) {
      slot->cv.wait(lock);
    } else {
      // An aborted message stays queued and may still be handled; its result then goes to a slot
      // nobody reads.
      if (abort->load()) return std::nullopt;
      slot->cv.wait_for(lock, std::chrono::milliseconds(1));
    }
  }
  if (!slot->handled) return std::nullopt;
  return slot->result;
}

bool MessageQueue::Get(Message& out, uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [&] { return !queue_.empty() || closed_; };
  if (ms == kInfinite) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
    return false;
  }
  if (queue_.empty()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void SendSlot::Complete(bool handledIt, intptr_t value) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The first completion wins: after a reply, the dying ticket calls this again with no result.
    if (done) return;
    handled = handledIt;
    result = value;
    done = true;
  }
  cv.notify_all();
}

void MessageQueue::Reply(Message& m, intptr_t result) {
  if (!m.sent) return;
  m.sent->slot->Complete(true, result);
  m.sent.reset();
}

void MessageQueue::Close() {
  std::deque<Message> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Swapped out so that the tickets are destroyed after mutex_ is released.
    pending.swap(queue_);
  }
  cv_.notify_all();
  // Dropping the pending messages releases their senders with no result.
}

bool MessageQueue::Closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

size_t MessageQueue::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

}  // namespace host
