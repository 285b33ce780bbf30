// Loading a shared library by absolute path and binding its symbols.
#pragma once
#include <string>

namespace host {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the library at an absolute native path (no search path is used).
  bool Open(const std::string& path);
  void* Symbol(const char* name) const;
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& Error() const { return error_; }
  // Keeps the library loaded until the process ends.
  void Keep() { keep_ = true; }

 private:
  void* handle_ = nullptr;
  bool keep_ = false;
  std::string error_;
};

}  // namespace host
