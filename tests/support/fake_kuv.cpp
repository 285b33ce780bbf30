#include "fake_kuv.h"

#include "file.h"
#include "path.h"

#include <cstdarg>
#include <cstdio>
#include <type_traits>

// The default entries ignore their arguments.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

FakeKuv* g_current = nullptr;

template <typename T>
T ZeroOf() {
  if constexpr (!std::is_void_v<T>) return T{};
}

void Record(const char* name) {
  if (g_current) g_current->calls.emplace_back(name);
}

#define KUV_FN(ret, name, params, args) \
  ret Fake_##name params {              \
    Record(#name);                      \
    return ZeroOf<ret>();               \
  }
#define KUV_FN_VARARGS(ret, name, params)
#include "kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS

std::string Format(const char* format, va_list ap) {
  char buf[4096];
  int n = std::vsnprintf(buf, sizeof buf, format ? format : "", ap);
  if (n < 0) n = 0;
  return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

int Fake_KuvDebugPrintf(int id, const char* label, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = Format(format, ap);
  va_end(ap);
  Record("KuvDebugPrintf");
  if (g_current) g_current->traces.push_back({id, label ? label : "", text});
  return 1;
}

int Fake_KuvErrorLogPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = Format(format, ap);
  va_end(ap);
  Record("KuvErrorLogPrintf");
  if (g_current) g_current->errorLog.push_back(text);
  return 1;
}

KuvFile Serve_KuvFileCreateEx(const char* name, uint32_t access, uint32_t share, uint32_t creation,
                              uint32_t flags, FileWindow* out) {
  Record("KuvFileCreateEx");
  if (out) *out = FileWindow{0, 0, 0};
  if (!g_current || !name) return KUV_INVALID_FILE;
  auto parts = host::SplitSjisPath(name);
  if (parts.empty()) return KUV_INVALID_FILE;
  const std::string& n = parts.back();
  host::FileHandle h = host::CreateFile(g_current->filesFolder + "\\" + n, access, share, creation, flags);
  if (h == host::kInvalidFile) return KUV_INVALID_FILE;
  uint32_t size = static_cast<uint32_t>(host::GetFileSize(h));
  if (out) *out = FileWindow{0, size, size};
  return h;
}

KuvFile Serve_KuvFileCreate(const char* name, FileWindow* out) {
  return Serve_KuvFileCreateEx(name, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0, out);
}

}  // namespace

void FakeKuv::ServeFilesFrom(const std::string& sjisFolder) {
  filesFolder = sjisFolder;
  table.KuvFileCreateEx = &Serve_KuvFileCreateEx;
  table.KuvFileCreate = &Serve_KuvFileCreate;
}

FakeKuv::FakeKuv() {
#define KUV_FN(ret, name, params, args) table.name = &Fake_##name;
#define KUV_FN_VARARGS(ret, name, params) table.name = &Fake_##name;
#include "kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS
  g_current = this;
  KuvApiInstall(&table);
}

FakeKuv::~FakeKuv() {
  KuvApiInstall(nullptr);
  if (g_current == this) g_current = nullptr;
}

std::vector<std::string> FakeKuv::TraceTexts(int window) const {
  std::vector<std::string> out;
  for (const auto& t : traces)
    if (t.window == window) out.push_back(t.text);
  return out;
}

FakeKuv* FakeKuv::Current() { return g_current; }
