#include "program/kuvapi/kuv_api.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/dynlib.h"
#include "host/format.h"

namespace {

host::SharedLibrary g_library;
KuvApi g_loaded{};
KuvApi* g_active = &g_loaded;

// Binds one export. The load checked that every export is there.
void* Resolve(const char* name) {
  void* p = g_library.Symbol(name);
  if (!p) {
    std::fprintf(stderr, "platform library lacks the export %s\n", name);
    std::abort();
  }
  return p;
}

template <typename F>
F Bind(F& slot, const char* name) {
  // Several threads may bind the same export at once; they store the same value.
  F f = reinterpret_cast<F>(Resolve(name));
  std::atomic_ref<F>(slot).store(f, std::memory_order_release);
  return f;
}

// Each stub binds its export, replaces itself in the table and forwards.
#define KUV_FN(ret, name, params, args) \
  ret Lazy_##name params { return Bind(g_loaded.name, #name) args; }
#define KUV_FN_VARARGS(ret, name, params)
#include "kuv/include/kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS

// A variadic call cannot be forwarded: the stub formats the text itself and
// hands it on whole as a plain "%s" argument, so that the platform's own
// limits and reports apply to it.
std::string FormatText(const char* format, va_list ap) { return host::FormatV(format, ap); }

int Lazy_KuvDebugPrintf(int id, const char* label, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatText(format, ap);
  va_end(ap);
  return Bind(g_loaded.KuvDebugPrintf, "KuvDebugPrintf")(id, label, "%s", text.c_str());
}

int Lazy_KuvErrorLogPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatText(format, ap);
  va_end(ap);
  return Bind(g_loaded.KuvErrorLogPrintf, "KuvErrorLogPrintf")("%s", text.c_str());
}

int Lazy_KuvErrorLogPrintfBasic(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = FormatText(format, ap);
  va_end(ap);
  return Bind(g_loaded.KuvErrorLogPrintfBasic, "KuvErrorLogPrintfBasic")("%s", text.c_str());
}

}  // namespace

KuvApi& Kuv() { return *g_active; }

namespace {
bool EchoWanted() {
  const char* v = std::getenv("KUV_TRACE");
  return v && *v && std::string(v) != "0";
}
// -1: not decided yet (the loaded table; the echo decides).
std::atomic<int> g_tracesRead{-1};
}  // namespace

void KuvApiInstall(KuvApi* table) {
  g_active = table ? table : &g_loaded;
  g_tracesRead.store(table ? 1 : -1, std::memory_order_relaxed);
}

bool KuvTracesRead() {
  int read = g_tracesRead.load(std::memory_order_relaxed);
  if (read < 0) {
    read = EchoWanted() ? 1 : 0;
    g_tracesRead.store(read, std::memory_order_relaxed);
  }
  return read != 0;
}

void KuvTracesReadSet(bool read) { g_tracesRead.store(read ? 1 : 0, std::memory_order_relaxed); }

bool KuvApiLoad(const std::string& libraryPath, std::string* error) {
  if (!g_library.Open(libraryPath)) {
    if (error) *error = g_library.Error();
    return false;
  }
  // A library that lacks an export the game binds is refused whole, before
  // any call: a missing one would otherwise end the run where it is first used.
  static const char* const kExports[] = {
#define KUV_FN(ret, name, params, args) #name,
#define KUV_FN_VARARGS(ret, name, params) #name,
#include "kuv/include/kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS
  };
  for (const char* name : kExports) {
    if (!g_library.Symbol(name)) {
      if (error) *error = std::string("platform library lacks the export ") + name;
      return false;
    }
  }
  g_library.Keep();  // stays loaded until the process ends
#define KUV_FN(ret, name, params, args) g_loaded.name = &Lazy_##name;
#define KUV_FN_VARARGS(ret, name, params) g_loaded.name = &Lazy_##name;
#include "kuv/include/kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS
  g_active = &g_loaded;
  return true;
}
