#include "host/dynlib.h"

#include <dlfcn.h>

namespace host {

SharedLibrary::~SharedLibrary() {
  if (handle_ && !keep_) dlclose(handle_);
}

bool SharedLibrary::Open(const std::string& path) {
  if (path.empty() || path[0] != '/') {
    error_ = "not an absolute path: " + path;
    return false;
  }
  // Functions bind at their first call: binding every one at load would cost
  // start-up time for calls a run may never make. The caller checks the
  // exports it needs right after the load.
  handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    error_ = e ? e : "dlopen failed";
    return false;
  }
  return true;
}

void* SharedLibrary::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace host
