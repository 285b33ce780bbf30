// Error codes with a per-thread last error, as the platform calls report them.
#pragma once
#include <cstdint>

namespace host {

enum : uint32_t {
  kErrorSuccess = 0,
  kErrorInvalidFunction = 1,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidData = 13,
  kErrorInvalidParameter = 87,
  kErrorInsufficientBuffer = 122,
  kErrorAlreadyExists = 183,
  kErrorTimeout = 1460,
};

void SetLastError(uint32_t code);
uint32_t GetLastError();

}  // namespace host
