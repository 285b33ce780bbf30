#include "tests/support/fake_kuv.h"

#include "host/file.h"
#include "host/path.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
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
#include "kuv/include/kuv_exports.h"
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

void RecordLog(const char* name, const char* format, va_list ap) {
  std::string text = Format(format, ap);
  Record(name);
  if (g_current) g_current->errorLog.push_back(text);
}

int Fake_KuvErrorLogPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  RecordLog("KuvErrorLogPrintf", format, ap);
  va_end(ap);
  return 1;
}

int Fake_KuvErrorLogPrintfBasic(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  RecordLog("KuvErrorLogPrintfBasic", format, ap);
  va_end(ap);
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

// Counted memory from the C heap (one spare byte, so a size of 0 still gives
// a block).
void* Serve_KuvMemoryAlloc(int size, int flags) {
  Record("KuvMemoryAlloc");
  if (size < 0) return nullptr;
  void* p = (flags & 1) ? std::calloc(1, size_t(size) + 1) : std::malloc(size_t(size) + 1);
  if (p && g_current) ++g_current->liveBlocks;
  return p;
}

void Serve_KuvMemoryFree(void* p) {
  Record("KuvMemoryFree");
  if (!p) return;
  if (g_current) --g_current->liveBlocks;
  std::free(p);
}

int Serve_KuvGetAllocCount() {
  Record("KuvGetAllocCount");
  return g_current ? g_current->liveBlocks : 0;
}

ListNode* NewNode(uintptr_t data, int id) {
  auto* n = static_cast<ListNode*>(Serve_KuvMemoryAlloc(sizeof(ListNode), 1));
  if (n) {
    n->data = data;
    n->id = id;
  }
  return n;
}

uintptr_t UnlinkAfter(ListNode* prev) {
  ListNode* n = prev->next;
  prev->next = n->next;
  uintptr_t data = n->data;
  Serve_KuvMemoryFree(n);
  return data;
}

ListNode* NodeBefore(ListNode* start, int id) {
  for (ListNode* p = start; p->next; p = p->next)
    if (p->next->id == id) return p;
  return nullptr;
}

ListNode* Serve_KuvListCreate() {
  Record("KuvListCreate");
  return NewNode(0, 0);
}

void Serve_KuvListRelease(ListNode* list) {
  Record("KuvListRelease");
  if (!list) return;
  while (list->next) UnlinkAfter(list);
  Serve_KuvMemoryFree(list);
}

int Serve_KuvListPush(ListNode* list, uintptr_t data, int id) {
  Record("KuvListPush");
  if (!list) return 0;
  ListNode* n = NewNode(data, id);
  if (!n) return 0;
  n->next = list->next;
  list->next = n;
  return 1;
}

int Serve_KuvListPushLast(ListNode* list, uintptr_t data, int id) {
  Record("KuvListPushLast");
  if (!list) return 0;
  ListNode* n = NewNode(data, id);
  if (!n) return 0;
  ListNode* last = list;
  while (last->next) last = last->next;
  last->next = n;
  return 1;
}

uintptr_t Serve_KuvListPopFirst(ListNode* list) {
  Record("KuvListPopFirst");
  return list && list->next ? UnlinkAfter(list) : 0;
}

uintptr_t Serve_KuvListPop(ListNode* list, int id) {
  Record("KuvListPop");
  if (!list) return 0;
  ListNode* prev = NodeBefore(list, id);
  return prev ? UnlinkAfter(prev) : 0;
}

int Serve_KuvListDelete(ListNode* list, uintptr_t data) {
  Record("KuvListDelete");
  if (!list) return 0;
  for (ListNode* p = list; p->next; p = p->next)
    if (p->next->data == data) {
      UnlinkAfter(p);
      return 1;
    }
  return 0;
}

ListNode* Serve_KuvListFind(ListNode* list, int id) {
  Record("KuvListFind");
  return list ? NodeBefore(list, id) : nullptr;
}

uintptr_t Serve_KuvListGetData(ListNode* list, int id, unsigned n) {
  Record("KuvListGetData");
  if (!list) return 0;
  unsigned seen = 0;
  for (ListNode* p = list->next; p; p = p->next)
    if (p->id == id && seen++ == n) return p->data;
  return 0;
}

int Serve_KuvListGetDataCount(ListNode* list, int id) {
  Record("KuvListGetDataCount");
  if (!list) return 0;
  int count = 0;
  for (ListNode* p = list->next; p; p = p->next)
    if (p->id == id) ++count;
  return count;
}

ListNode* Serve_KuvListFindNext(ListNode* list) {
  Record("KuvListFindNext");
  if (!list || !list->next) return nullptr;
  return NodeBefore(list->next, list->next->id);
}

void Serve_KuvListPrint(ListNode* list, int id) { Record("KuvListPrint"); }

uint32_t Serve_KuvtimeGetTime() {
  Record("KuvtimeGetTime");
  return g_current ? g_current->now : 0;
}

uint32_t Serve_KuvUpdateTime() {
  Record("KuvUpdateTime");
  return g_current ? g_current->now : 0;
}

void* Serve_KuvTaskGetTaskData(KuvHandle task) {
  Record("KuvTaskGetTaskData");
  return g_current ? g_current->taskData : nullptr;
}

uint32_t Serve_KuvInputGetKeyOn() {
  Record("KuvInputGetKeyOn");
  return g_current ? g_current->keyOn : 0;
}
uint32_t Serve_KuvInputGetKeyPush() {
  Record("KuvInputGetKeyPush");
  return g_current ? g_current->keyPush : 0;
}
uint32_t Serve_KuvInputGetKeyPull() {
  Record("KuvInputGetKeyPull");
  return g_current ? g_current->keyPull : 0;
}
uint32_t Serve_KuvInputGetKeyEx() {
  Record("KuvInputGetKeyEx");
  return g_current ? g_current->keyEvent : 0;
}
int Serve_KuvInputGetWheel() {
  Record("KuvInputGetWheel");
  return g_current ? g_current->wheel : 0;
}

}  // namespace

void FakeKuv::ServeMemory() {
  table.KuvMemoryAlloc = &Serve_KuvMemoryAlloc;
  table.KuvMemoryFree = &Serve_KuvMemoryFree;
  table.KuvGetAllocCount = &Serve_KuvGetAllocCount;
}

void FakeKuv::ServeLists() {
  ServeMemory();
  table.KuvListCreate = &Serve_KuvListCreate;
  table.KuvListRelease = &Serve_KuvListRelease;
  table.KuvListPush = &Serve_KuvListPush;
  table.KuvListPushLast = &Serve_KuvListPushLast;
  table.KuvListPopFirst = &Serve_KuvListPopFirst;
  table.KuvListPop = &Serve_KuvListPop;
  table.KuvListDelete = &Serve_KuvListDelete;
  table.KuvListFind = &Serve_KuvListFind;
  table.KuvListGetData = &Serve_KuvListGetData;
  table.KuvListGetDataCount = &Serve_KuvListGetDataCount;
  table.KuvListFindNext = &Serve_KuvListFindNext;
  table.KuvListPrint = &Serve_KuvListPrint;
}

void FakeKuv::ServeClock() {
  table.KuvtimeGetTime = &Serve_KuvtimeGetTime;
  table.KuvUpdateTime = &Serve_KuvUpdateTime;
}

void FakeKuv::ServeInput() {
  table.KuvInputGetKeyOn = &Serve_KuvInputGetKeyOn;
  table.KuvInputGetKeyPush = &Serve_KuvInputGetKeyPush;
  table.KuvInputGetKeyPull = &Serve_KuvInputGetKeyPull;
  table.KuvInputGetKeyEx = &Serve_KuvInputGetKeyEx;
  table.KuvInputGetWheel = &Serve_KuvInputGetWheel;
}

void FakeKuv::ServeTaskData(void* data) {
  taskData = data;
  table.KuvTaskGetTaskData = &Serve_KuvTaskGetTaskData;
}

void FakeKuv::ServeFilesFrom(const std::string& sjisFolder) {
  filesFolder = sjisFolder;
  table.KuvFileCreateEx = &Serve_KuvFileCreateEx;
  table.KuvFileCreate = &Serve_KuvFileCreate;
}

FakeKuv::FakeKuv() {
#define KUV_FN(ret, name, params, args) table.name = &Fake_##name;
#define KUV_FN_VARARGS(ret, name, params) table.name = &Fake_##name;
#include "kuv/include/kuv_exports.h"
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
