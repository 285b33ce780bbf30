// The single-instance guard: an exclusive advisory lock (flock) on a folder
// or file that exists. The lock belongs to the open descriptor, so it ends
// with the process however the process ends, as a named semaphore does.
#pragma once
#include <string>

namespace host {

class InstanceLock {
 public:
  enum class Result { kAcquired, kHeldElsewhere, kUnavailable };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Opens the folder or file at a native path and locks it without waiting.
  // kHeldElsewhere only when another open of it holds the lock; kUnavailable
  // when it cannot be opened or locked for another reason.
  Result Acquire(const std::string& nativePath);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace host
