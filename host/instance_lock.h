// The single-instance guard: an exclusive advisory lock (flock) on a file.
// The lock belongs to the open file, so it ends with the process however the
// process ends, as a named semaphore does; the file itself stays.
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

  // Opens (creating) the file at a native path and locks it without waiting.
  // kHeldElsewhere when another open of the file holds the lock, kUnavailable
  // when the file cannot be opened or locked for another reason.
  Result Acquire(const std::string& nativePath);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace host
