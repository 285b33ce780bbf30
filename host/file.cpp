/*
 * Maps a handle-style file interface onto POSIX descriptors. CreateFile converts the Shift-JIS
 * path with NativePath and turns the access and creation codes into open flags; the other handle
 * calls work on the descriptor it returns. ErrorFromErrno translates errno into the codes kept by
 * SetLastError. The whole-file helpers are built on these calls, except that the atomic one opens
 * its own temporary file, so that it can flush it and rename it over the target.
 */
#include "host/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/error.h"
#include "host/path.h"

namespace host {

namespace {
uint32_t ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case EEXIST: return kErrorAlreadyExists;
    case ENOMEM: return kErrorNotEnoughMemory;
    default: return kErrorInvalidParameter;
  }
}
}  // namespace

FileHandle CreateFile(std::string_view sjisPath, uint32_t access, uint32_t /*share*/, uint32_t creation,
                      uint32_t /*flags*/) {
  int flags = O_CLOEXEC;
  bool rd = access & kGenericRead, wr = access & kGenericWrite;
  flags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  switch (creation) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kOpenExisting: break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kTruncateExisting: flags |= O_TRUNC; break;
    default: SetLastError(kErrorInvalidParameter); return kInvalidFile;
  }
  std::string native = NativePath(sjisPath);
  // A folder is never opened as a file, whatever the creation mode asks.
  int fd = ::open(native.c_str(), flags, 0644);
  if (fd < 0) {
    // Saved at once, because the stat call below may overwrite errno.
    const int error = errno;
    struct stat st{};
    // An existing folder reports access denied whatever open said: kCreateNew on a folder fails
    // with EEXIST, which alone would read as already exists. The stat is skipped for ENOENT and
    // ENOTDIR, where the path did not resolve.
    const bool folder = error != ENOENT && error != ENOTDIR && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    SetLastError(folder ? kErrorAccessDenied : ErrorFromErrno(error));
    return kInvalidFile;
  }
  struct stat st{};
  // Opening a folder read-only succeeds on POSIX, so the new descriptor is checked as well and
  // closed again.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(kErrorAccessDenied);
    return kInvalidFile;
  }
  return fd;
}

bool ReadFile(FileHandle h, void* buffer, uint32_t size, uint32_t* read) {
  if (read) *read = 0;
  if (h < 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  auto* p = static_cast<char*>(buffer);
  uint32_t done = 0;
  // One read may return fewer bytes than asked, so the loop runs until size bytes or the end of
  // the file. With 10 bytes left and a size of 16, *read ends at 10 and the result is still true.
  while (done < size) {
    ssize_t n = ::read(h, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(ErrorFromErrno(errno));
      if (read) *read = done;
      return false;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (read) *read = done;
  return true;
}

bool WriteFile(FileHandle h, const void* buffer, uint32_t size, uint32_t* written) {
  if (written) *written = 0;
  if (h < 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  const auto* p = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < size) {
    ssize_t n = ::write(h, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(ErrorFromErrno(errno));
      if (written) *written = done;
      return false;
    }
    done += static_cast<uint32_t>(n);
  }
  if (written) *written = done;
  return true;
}

int64_t SetFilePointer(FileHandle h, int64_t offset, int method) {
  // A method other than current or end counts from the start of the file.
  int whence = method == kFileCurrent ? SEEK_CUR : method == kFileEnd ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(h, static_cast<off_t>(offset), whence);
  if (r < 0) {
    SetLastError(h < 0 ? kErrorInvalidHandle : kErrorInvalidParameter);
    return -1;
  }
  return r;
}

int64_t GetFileSize(FileHandle h) {
  struct stat st{};
  if (h < 0 || ::fstat(h, &st) != 0) {
    SetLastError(kErrorInvalidHandle);
    return -1;
  }
  return st.st_size;
}

bool CloseHandle(FileHandle h) {
  if (h < 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return ::close(h) == 0;
}

bool ReadWholeFile(std::string_view sjisPath, std::string& out) {
  FileHandle h = CreateFile(sjisPath, kGenericRead, kFileShareRead, kOpenExisting, 0);
  if (h == kInvalidFile) return false;
  int64_t size = GetFileSize(h);
  // The limit keeps the size within the 32-bit count that ReadFile takes.
  bool ok = size >= 0 && size < 0x7FFFFFFF;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    uint32_t got = 0;
    // A file that shrank after its size was taken gives a short read, which counts as a failure.
    ok = ReadFile(h, out.data(), static_cast<uint32_t>(size), &got) && got == size;
  }
  CloseHandle(h);
  return ok;
}

bool WriteWholeFile(std::string_view sjisPath, std::string_view data) {
  FileHandle h = CreateFile(sjisPath, kGenericWrite, 0, kCreateAlways, 0);
  if (h == kInvalidFile) return false;
  uint32_t wrote = 0;
  bool ok = WriteFile(h, data.data(), static_cast<uint32_t>(data.size()), &wrote) && wrote == data.size();
  // CloseHandle stands first so that the descriptor is released even when the write failed.
  return CloseHandle(h) && ok;
}

AtomicWrite WriteWholeFileAtomic(std::string_view sjisPath, std::string_view data) {
  std::string target = NativePath(sjisPath);
  // One temporary name per process, so that two writers never share one.
  std::string temp = target + ".tmp" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return AtomicWrite::kCreateFailed;
  }
  uint32_t wrote = 0;
  bool ok = WriteFile(fd, data.data(), static_cast<uint32_t>(data.size()), &wrote) && wrote == data.size();
  // The flush and the close stand before && ok so that both run even after a failure. The data is
  // flushed before the rename gives it the target's name.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return AtomicWrite::kOk;
  SetLastError(ErrorFromErrno(errno));
  ::unlink(temp.c_str());
  return AtomicWrite::kWriteFailed;
}

}  // namespace host
