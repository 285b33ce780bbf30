// Pieces shared by the fuzz targets: a scratch folder for the process, files
// written into it, an input cursor that splits the fuzzer's bytes into
// fields, and message boxes answered silently.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "host/msgbox.h"

namespace fuzz {

// A folder of its own for the process, created on first use and removed
// when it ends; in memory where the system offers it, since most targets
// write a file for every input.
inline const std::string& Folder() {
  static const std::string folder = [] {
    std::error_code ec;
    std::string pattern = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm/kuv_fuzz_XXXXXX"
                                                                         : "/tmp/kuv_fuzz_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    static std::string removed;
    removed = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removed, ec);
    });
    return pattern;
  }();
  return folder;
}

inline std::string PathOf(std::string_view name) { return Folder() + "/" + std::string(name); }

inline void Write(std::string_view name, std::string_view bytes) {
  std::ofstream f(PathOf(name), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) std::abort();
}

inline void Remove(std::string_view name) { unlink(PathOf(name).c_str()); }

// Message boxes take their default answer without showing anything.
inline void QuietBoxes() {
  host::SetMessageBoxHook([](const host::MessageBoxRequest& r) { return host::DefaultAnswer(r.style); });
}

// Reads fields off the front of the input; past its end every field is zero
// or empty.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t U8() { return n_ ? (--n_, *p_++) : 0; }
  uint16_t U16() { return uint16_t(U8() | U8() << 8); }
  uint32_t U32() { return U16() | uint32_t(U16()) << 16; }
  std::string_view Take(size_t count) {
    if (count > n_) count = n_;
    std::string_view s(reinterpret_cast<const char*>(p_), count);
    p_ += count;
    n_ -= count;
    return s;
  }
  std::string_view Rest() { return Take(n_); }
  size_t Left() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

inline std::string_view View(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
