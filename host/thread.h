// Threads, the recursive lock that stands in for critical sections, events
// and thread message queues with post and send.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace host {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A small process-wide id of the calling thread, never 0.
uint32_t CurrentThreadId();

// A thread that is stopped cooperatively: the body is asked to end (through a
// message or a flag of its own) and then joined.
class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts body on a new thread; false when the thread cannot be created.
  bool Start(std::function<void()> body);
  // Waits up to ms for the body to return; true once it has (and is joined).
  bool Join(uint32_t ms = kInfinite);
  // Gives up on a body that does not return: the thread runs on unowned and
  // the destructor no longer waits for it.
  void Detach();
  bool Running() const { return started_ && !finished_->load(); }
  // Id of the started thread (0 before Start).
  uint32_t Id() const { return id_->load(); }
  // Priority is a hint the platform keeps; Linux threads of one process share it.
  void SetPriority(int priority) { priority_ = priority; }
  int Priority() const { return priority_; }

 private:
  std::thread thread_;
  bool started_ = false;
  std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<uint32_t>> id_ = std::make_shared<std::atomic<uint32_t>>(0);
  std::shared_ptr<std::mutex> doneMutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::condition_variable> doneCv_ = std::make_shared<std::condition_variable>();
  int priority_ = 0;
};

// Re-entrant lock with try-enter and owner queries.
class RecursiveLock {
 public:
  void Enter();
  bool TryEnter();
  // Leaves one level; false (and nothing changes) when the caller does not hold it.
  bool Leave();
  bool HeldByCurrentThread() const;
  uint32_t Owner() const { return owner_.load(std::memory_order_acquire); }
  int Depth() const { return depth_; }
  // Called on the leaving thread when it gives up its outermost hold, just
  // before the lock is free (for what belongs to the holder, such as a
  // graphics context).
  void SetReleaseHook(void (*hook)()) { releaseHook_.store(hook); }

 private:
  std::recursive_mutex mutex_;
  std::atomic<void (*)()> releaseHook_{nullptr};
  std::atomic<uint32_t> owner_{0};
  int depth_ = 0;  // touched only by the owner
};

// Event with manual or automatic reset.
class Event {
 public:
  explicit Event(bool manualReset = true, bool initiallySet = false)
      : manual_(manualReset), set_(initiallySet) {}
  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event was set within ms; an automatic event is then reset.
  bool Wait(uint32_t ms = kInfinite);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool manual_;
  bool set_;
};

struct Message {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  // Non-null for a sent message: the receiver completes it with Reply; a sent
  // message dropped without a reply releases its sender with no result.
  std::shared_ptr<struct SendTicket> sent;
};

struct SendSlot {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  bool handled = false;
  intptr_t result = 0;
  void Complete(bool handledIt, intptr_t value);
};

struct SendTicket {
  std::shared_ptr<SendSlot> slot;
  ~SendTicket() {
    if (slot) slot->Complete(false, 0);
  }
};

// The message queue of one thread or window. Post never blocks and fails once
// the queue is closed, so retry loops end. Send waits until the receiver has
// handled the message and replied.
class MessageQueue {
 public:
  bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Sends and waits for the reply. Empty result when the queue is closed
  // before the message was handled, or when abort becomes true while waiting.
  std::optional<intptr_t> Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0,
                               const std::atomic<bool>* abort = nullptr);
  // Takes the oldest message, waiting up to ms; false on time-out or when closed and empty.
  bool Get(Message& out, uint32_t ms = kInfinite);
  bool Peek(Message& out) { return Get(out, 0); }
  // Completes a sent message (does nothing for a posted one).
  static void Reply(Message& m, intptr_t result);
  // Refuses further posts; pending sent messages are completed with no result.
  void Close();
  bool Closed() const;
  size_t Size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Message> queue_;
  bool closed_ = false;
};

}  // namespace host
