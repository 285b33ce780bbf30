// Jobs handed to the platform's work thread wrap a worker object: the game
// thread sets the context and posts AdvWorkerEntry with the worker; the work
// thread runs it; the game thread polls the done flag once per frame and then
// takes the result.
#pragma once
#include <atomic>
#include <cstdint>

class ThreadBaseWorker {
 public:
  ThreadBaseWorker() = default;
  virtual ~ThreadBaseWorker() = default;
  ThreadBaseWorker(const ThreadBaseWorker&) = delete;
  ThreadBaseWorker& operator=(const ThreadBaseWorker&) = delete;

  // The done flag is the hand-over between the threads: run writes it last
  // (release), the poller reads it before the result (acquire).
  virtual uint8_t GetDone() const { return done_.load(std::memory_order_acquire); }
  virtual void SetDone(uint8_t value) { done_.store(value, std::memory_order_release); }
  virtual int32_t GetResult() const { return result_.load(std::memory_order_relaxed); }
  virtual void SetResult(int32_t value) { result_.store(value, std::memory_order_relaxed); }
  virtual void Reset() {
    SetDone(0);
    SetResult(0);
  }
  virtual void SetContext(void* context) { context_ = context; }
  virtual void* GetContext() const { return context_; }
  // The job itself, on the work thread.
  virtual void Run() = 0;

 private:
  std::atomic<uint8_t> done_{0};
  std::atomic<int32_t> result_{0};
  void* context_ = nullptr;
};

// Loads the voice that the context names (AdvVoiceRead of the message
// window) into the voice slots without starting it; the result is 2 when
// something was prepared, 0 when nothing was.
class VoiceLoadWorker : public ThreadBaseWorker {
 public:
  ~VoiceLoadWorker() override = default;
  void Run() override;
};

// The one voice-loading worker of the program.
VoiceLoadWorker& AdvVoiceLoadWorker();

// A ProcessFunc for KuvAttachWorkProcess: runs the ThreadBaseWorker it is
// given.
void AdvWorkerEntry(void* worker);
