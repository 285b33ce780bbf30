// Files by Shift-JIS path, in the shape the system's callers use: a handle
// that is read, positioned and closed. A handle is a descriptor of the
// process, so a file opened by one deliverable is read and closed by the other.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

using FileHandle = int32_t;
constexpr FileHandle kInvalidFile = -1;

enum : uint32_t {
  kGenericRead = 0x80000000u,
  kGenericWrite = 0x40000000u,
  kFileShareRead = 1,
  kFileShareWrite = 2,
};
// Creation dispositions.
enum : uint32_t { kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4, kTruncateExisting = 5 };
// Seek origins.
enum : int { kFileBegin = 0, kFileCurrent = 1, kFileEnd = 2 };

// Opens a file; kInvalidFile (and the last error) on failure. Share modes and
// flags are accepted and not enforced.
FileHandle CreateFile(std::string_view sjisPath, uint32_t access, uint32_t share, uint32_t creation, uint32_t flags);
// Reads up to size bytes; *read is the count (0 at the end). False on an error.
bool ReadFile(FileHandle h, void* buffer, uint32_t size, uint32_t* read);
bool WriteFile(FileHandle h, const void* buffer, uint32_t size, uint32_t* written);
// Moves the position; returns the new position or -1.
int64_t SetFilePointer(FileHandle h, int64_t offset, int method);
int64_t GetFileSize(FileHandle h);
bool CloseHandle(FileHandle h);

// Whole-file helpers.
bool ReadWholeFile(std::string_view sjisPath, std::string& out);
bool WriteWholeFile(std::string_view sjisPath, std::string_view data);

// Writes the data to a temporary file beside the target (named after the
// target and the process), flushes it to disk
// and renames it over the target, so that a crash leaves either the old file
// or the new one, never a truncated one. kCreateFailed when the temporary file
// cannot be created (nothing changed), kWriteFailed when writing or renaming
// failed (the target is untouched, the temporary file removed).
enum class AtomicWrite { kOk, kCreateFailed, kWriteFailed };
AtomicWrite WriteWholeFileAtomic(std::string_view sjisPath, std::string_view data);

}  // namespace host
