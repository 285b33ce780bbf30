// A platform library for tests of the real Game: installed as dll/libkuv.so
// beside the program, it forwards every export to the real library next to
// it (libkuv_real.so) and notes what the render family was asked. At
// KuvUninit it writes its notes, one "name value" line each, to the file
// that KUV_WATCH_REPORT names.
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kuv/include/kuv.h"

namespace {

void* Real(const char* name) {
  static void* library = [] {
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&Real), &self);
    std::string path = self.dli_fname ? self.dli_fname : "";
    path = path.substr(0, path.rfind('/') + 1) + "libkuv_real.so";
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }();
  void* fn = library ? dlsym(library, name) : nullptr;
  if (!fn) {
    std::fprintf(stderr, "kuv_watch: the real library has no %s\n", name);
    std::abort();
  }
  return fn;
}

// Set on the work thread while a posted job runs.
thread_local bool t_inWorkJob = false;
std::atomic<ProcessFunc> g_job{nullptr};

struct Notes {
  std::atomic<KuvHandle> created{0}, activated{0};
  std::atomic<int> releasedWhileActive{0};
  std::atomic<int> fontSizeAtRenderInit{-1};
  std::atomic<int> workLockEnters{0}, workLocksTaken{0}, workLockLeaves{0};
} g_notes;

void RunJob(void* arg) {
  t_inWorkJob = true;
  g_job.load()(arg);
  t_inWorkJob = false;
}

}  // namespace

// Every export forwards; the watched ones are renamed here and wrapped below.
#define KuvRenderInit Forward_KuvRenderInit
#define KuvRenderSetActive Forward_KuvRenderSetActive
#define KuvRenderUninit Forward_KuvRenderUninit
#define KuvRenderLockEnter Forward_KuvRenderLockEnter
#define KuvRenderLockLeave Forward_KuvRenderLockLeave
#define KuvAttachWorkProcess Forward_KuvAttachWorkProcess
#define KuvInit Forward_KuvInit
#define KuvUninit Forward_KuvUninit
#define KUV_FN(ret, name, params, args)                              \
  extern "C" ret name params {                                       \
    static const auto real = reinterpret_cast<ret(*) params>(Real(#name)); \
    return real args;                                                \
  }
#define KUV_FN_VARARGS(ret, name, params)
#include "kuv/include/kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS
#undef KuvRenderInit
#undef KuvRenderSetActive
#undef KuvRenderUninit
#undef KuvRenderLockEnter
#undef KuvRenderLockLeave
#undef KuvAttachWorkProcess
#undef KuvInit
#undef KuvUninit

extern "C" int KuvDebugPrintf(int id, const char* label, const char* format, ...) {
  static const auto real = reinterpret_cast<int (*)(int, const char*, const char*, ...)>(Real("KuvDebugPrintf"));
  char text[4096];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format ? format : "", ap);
  va_end(ap);
  return real(id, label, "%s", text);
}

// The log lines go on to the real library as one "%s" text.
static int ForwardLog(const char* name, const char* format, va_list ap) {
  const auto real = reinterpret_cast<int (*)(const char*, ...)>(Real(name));
  char text[4096];
  std::vsnprintf(text, sizeof text, format ? format : "", ap);
  return real("%s", text);
}

extern "C" int KuvErrorLogPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int result = ForwardLog("KuvErrorLogPrintf", format, ap);
  va_end(ap);
  return result;
}

extern "C" int KuvErrorLogPrintfBasic(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int result = ForwardLog("KuvErrorLogPrintfBasic", format, ap);
  va_end(ap);
  return result;
}

extern "C" KuvHandle KuvRenderInit(void) {
  g_notes.fontSizeAtRenderInit = KuvFontGetFontSize();
  KuvHandle list = Forward_KuvRenderInit();
  g_notes.created = list;
  return list;
}

extern "C" void KuvRenderSetActive(KuvHandle list) {
  g_notes.activated = list;
  Forward_KuvRenderSetActive(list);
}

extern "C" void KuvRenderUninit(KuvHandle list) {
  if (list && list == g_notes.activated.load()) ++g_notes.releasedWhileActive;
  Forward_KuvRenderUninit(list);
}

extern "C" int KuvRenderLockEnter(void) {
  int taken = Forward_KuvRenderLockEnter();
  if (t_inWorkJob) {
    ++g_notes.workLockEnters;
    if (taken == 1) ++g_notes.workLocksTaken;
  }
  return taken;
}

extern "C" int KuvRenderLockLeave(void) {
  if (t_inWorkJob) ++g_notes.workLockLeaves;
  return Forward_KuvRenderLockLeave();
}

extern "C" int KuvAttachWorkProcess(ProcessFunc fn, void* arg) {
  g_job = fn;
  return Forward_KuvAttachWorkProcess(RunJob, arg);
}

// A font size other than the default, so that only start-up can put 24 back.
extern "C" int KuvInit(StartupParams* params) {
  KuvFontSetFontSize(10);
  return Forward_KuvInit(params);
}

extern "C" int KuvUninit(void) {
  int result = Forward_KuvUninit();
  if (const char* path = std::getenv("KUV_WATCH_REPORT")) {
    if (std::FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "created %u\nactivated %u\nreleasedWhileActive %d\nfontSizeAtRenderInit %d\n",
                   g_notes.created.load(), g_notes.activated.load(), g_notes.releasedWhileActive.load(),
                   g_notes.fontSizeAtRenderInit.load());
      std::fprintf(f, "workLockEnters %d\nworkLocksTaken %d\nworkLockLeaves %d\n", g_notes.workLockEnters.load(),
                   g_notes.workLocksTaken.load(), g_notes.workLockLeaves.load());
      std::fclose(f);
    }
  }
  return result;
}
