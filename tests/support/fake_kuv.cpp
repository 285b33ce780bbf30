#include "tests/support/fake_kuv.h"

#include "host/file.h"
#include "host/format.h"
#include "host/path.h"

#include <algorithm>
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
  if (g_current && g_current->recording) g_current->calls.emplace_back(name);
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

// ---------------------------------------------------------------------------
// Sprites in memory.
namespace {


FakeKuv::Sprite* Op(const char* call, KuvHandle h, const std::string& text) {
  Record(call);
  FakeKuv::Sprite* s = g_current ? g_current->SpriteOf(h) : nullptr;
  if (s) s->ops.push_back(text);
  return s;
}

KuvHandle NewSprite(int w, int h, int priority, const std::string& name, bool pixels) {
  if (!g_current || w < 0 || h < 0) return 0;
  KuvHandle id = g_current->nextSprite++;
  FakeKuv::Sprite& s = g_current->sprites[id];
  s.width = w;
  s.height = h;
  s.priority = priority;
  s.name = name;
  s.pixelsHeld = pixels;
  if (pixels) s.pixels.assign(size_t(w) * size_t(h), 0);
  s.info.imageWidth = s.info.cellWidth = w;
  s.info.imageHeight = s.info.cellHeight = h;
  s.info.priority = priority;
  s.info.scaleX = s.info.scaleY = 1.0f;
  s.info.colour = 0xFFFFFFFFu;
  std::snprintf(s.info.name, sizeof s.info.name, "%s", name.c_str());
  return id;
}

// A name that loads: listed, or a file of the served folder.
bool Loadable(const char* name, std::pair<int, int>* size) {
  if (!g_current || !name) return false;
  auto it = g_current->loadable.find(name);
  if (it != g_current->loadable.end()) {
    *size = it->second;
    return true;
  }
  if (g_current->filesFolder.empty()) return false;
  FileWindow w{};
  KuvFile f = g_current->table.KuvFileCreate(name, &w);
  if (f == KUV_INVALID_FILE) return false;
  host::CloseHandle(f);
  *size = {1, 1};
  return true;
}

KuvHandle Serve_KuvRenderGetActive() {
  Record("KuvRenderGetActive");
  return g_current ? g_current->renderList : 0;
}

KuvHandle Serve_KuvSpriteCreate(KuvHandle list, int w, int h, int priority) {
  Record("KuvSpriteCreate");
  return NewSprite(w, h, priority, "", true);
}

KuvHandle Serve_KuvSpriteLoad(KuvHandle list, const char* name, int priority) {
  Record("KuvSpriteLoad");
  if (g_current && name) g_current->loadsTried.emplace_back(name);
  std::pair<int, int> size;
  return Loadable(name, &size) ? NewSprite(size.first, size.second, priority, name, true) : 0;
}

KuvHandle Serve_KuvSpriteInfoCreate(const char* name, int w, int h, int priority) {
  Record("KuvSpriteInfoCreate");
  if (!name) return NewSprite(w, h, priority, "", false);
  std::pair<int, int> size;
  return Loadable(name, &size) ? NewSprite(size.first, size.second, priority, name, false) : 0;
}

KuvHandle Serve_KuvSpriteInfoCreateFromCache(const char* name, int, int, int priority) {
  Record("KuvSpriteInfoCreateFromCache");
  if (!g_current || !name || !g_current->infoCache.count(name)) return 0;
  return NewSprite(1, 1, priority, name, false);
}

int Serve_KuvSpriteIsUseSpriteInfoCache() {
  Record("KuvSpriteIsUseSpriteInfoCache");
  return g_current && g_current->useInfoCache ? 1 : 0;
}

int Serve_KuvSpriteRelease(KuvHandle list, KuvHandle h) {
  Record("KuvSpriteRelease");
  if (!g_current) return 0;
  auto it = g_current->sprites.find(h);
  if (it == g_current->sprites.end()) return 0;
  g_current->released.push_back(it->second.name);
  g_current->sprites.erase(it);
  return 1;
}

int Serve_KuvSpriteSetPos(KuvHandle h, float x, float y, float z) {
  FakeKuv::Sprite* s = Op("KuvSpriteSetPos", h, host::Format("SetPos %g %g %g", x, y, z));
  if (!s) return 0;
  s->info.x = x;
  s->info.y = y;
  s->info.z = z;
  return 1;
}
int Serve_KuvSpriteMovePos(KuvHandle h, float x, float y, float z) {
  FakeKuv::Sprite* s = Op("KuvSpriteMovePos", h, host::Format("MovePos %g %g %g", x, y, z));
  if (!s) return 0;
  s->info.x += x;
  s->info.y += y;
  s->info.z += z;
  return 1;
}
int Serve_KuvSpriteSetRotateEx(KuvHandle h, int x, int y, int z) {
  return Op("KuvSpriteSetRotateEx", h, host::Format("SetRotateEx %d %d %d", x, y, z)) ? 1 : 0;
}
int Serve_KuvSpriteSetRotateExFloat(KuvHandle h, float x, float y, float z) {
  return Op("KuvSpriteSetRotateExFloat", h, host::Format("SetRotateExFloat %g %g %g", x, y, z)) ? 1 : 0;
}
int Serve_KuvSpriteSetScale(KuvHandle h, float x, float y) {
  FakeKuv::Sprite* s = Op("KuvSpriteSetScale", h, host::Format("SetScale %g %g", x, y));
  if (!s) return 0;
  s->info.scaleX = x;
  s->info.scaleY = y;
  return 1;
}
int Serve_KuvSpriteSetColor(KuvHandle h, uint32_t c) {
  FakeKuv::Sprite* s = Op("KuvSpriteSetColor", h, host::Format("SetColor %08X", c));
  if (!s) return 0;
  s->info.colour = c;
  return 1;
}
int Serve_KuvSpriteSetRect(KuvHandle h, const KuvRect* r) {
  if (!r) return 0;
  return Op("KuvSpriteSetRect", h, host::Format("SetRect %d %d %d %d", r->left, r->top, r->right, r->bottom)) ? 1 : 0;
}
int Serve_KuvSpriteSetRenderMode(KuvHandle h, int mode) {
  FakeKuv::Sprite* s = Op("KuvSpriteSetRenderMode", h, host::Format("SetRenderMode %d", mode));
  if (!s) return 0;
  s->info.renderMode = mode;
  return 1;
}
void Serve_KuvSpriteSetCenterOffset(KuvHandle h, int x, int y) {
  if (FakeKuv::Sprite* s = Op("KuvSpriteSetCenterOffset", h, host::Format("SetCenterOffset %d %d", x, y))) {
    s->info.centreX = x;
    s->info.centreY = y;
  }
}
void Serve_KuvSpriteConvertAspectPosition(KuvHandle h, int type) {
  Op("KuvSpriteConvertAspectPosition", h, host::Format("ConvertAspectPosition %d", type));
}
int Serve_KuvSpriteViewCtrl(KuvHandle h, int flag) {
  FakeKuv::Sprite* s = Op("KuvSpriteViewCtrl", h, host::Format("ViewCtrl %d", flag));
  if (!s) return 0;
  s->info.visible = flag ? 1 : 0;
  return 1;
}
int Serve_KuvSpriteCreateTextEx(KuvHandle h, const char* text, int x, int y, uint32_t colour) {
  return Op("KuvSpriteCreateTextEx", h, host::Format("CreateTextEx %s %d %d", text ? text : "", x, y)) ? 1 : 0;
}
int Serve_KuvSpriteGetWidth(KuvHandle h) {
  Record("KuvSpriteGetWidth");
  FakeKuv::Sprite* s = g_current ? g_current->SpriteOf(h) : nullptr;
  return s ? s->width : 0;
}
int Serve_KuvSpriteGetHeight(KuvHandle h) {
  Record("KuvSpriteGetHeight");
  FakeKuv::Sprite* s = g_current ? g_current->SpriteOf(h) : nullptr;
  return s ? s->height : 0;
}
int Serve_KuvSpriteGetInfo(KuvHandle h, SpriteInfo* out) {
  Record("KuvSpriteGetInfo");
  FakeKuv::Sprite* s = g_current ? g_current->SpriteOf(h) : nullptr;
  if (!s || !out) return 0;
  *out = s->info;
  return 1;
}
int Serve_KuvSpriteSetInfo(KuvHandle h, const SpriteInfo* in) {
  Record("KuvSpriteSetInfo");
  FakeKuv::Sprite* s = g_current ? g_current->SpriteOf(h) : nullptr;
  if (!s || !in) return 0;
  s->info = *in;
  return 1;
}
int Serve_KuvSpritePaint(KuvHandle h, const KuvRect* rect, uint32_t colour) {
  FakeKuv::Sprite* s = Op("KuvSpritePaint", h, host::Format("Paint %08X", colour));
  if (!s || !s->pixelsHeld) return 0;
  int l = 0, t = 0, r = s->width, b = s->height;
  if (rect) {
    l = std::max(rect->left, 0);
    t = std::max(rect->top, 0);
    r = std::min(rect->right, s->width);
    b = std::min(rect->bottom, s->height);
  }
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) s->pixels[size_t(y) * size_t(s->width) + size_t(x)] = colour;
  return 1;
}
uint32_t* Serve_KuvSpriteLock(KuvHandle h, int* pitch, int* height) {
  Record("KuvSpriteLock");
  FakeKuv::Sprite* s = g_current ? g_current->SpriteOf(h) : nullptr;
  if (!s || !s->pixelsHeld) return nullptr;
  if (pitch) *pitch = s->width;
  if (height) *height = s->height;
  return s->pixels.data();
}
int Serve_KuvSpriteUnlock(KuvHandle h) {
  Record("KuvSpriteUnlock");
  return g_current && g_current->SpriteOf(h) ? 1 : 0;
}

int Serve_KuvRandomEx() {
  Record("KuvRandomEx");
  if (!g_current || g_current->randomSequence.empty()) return 0;
  int v = g_current->randomSequence[g_current->randomNext];
  g_current->randomNext = (g_current->randomNext + 1) % g_current->randomSequence.size();
  return v;
}

}  // namespace

FakeKuv::Sprite* FakeKuv::SpriteOf(KuvHandle h) {
  auto it = sprites.find(h);
  return it == sprites.end() ? nullptr : &it->second;
}

void FakeKuv::ServeSprites() {
  table.KuvRenderGetActive = &Serve_KuvRenderGetActive;
  table.KuvSpriteCreate = &Serve_KuvSpriteCreate;
  table.KuvSpriteLoad = &Serve_KuvSpriteLoad;
  table.KuvSpriteInfoCreate = &Serve_KuvSpriteInfoCreate;
  table.KuvSpriteInfoCreateFromCache = &Serve_KuvSpriteInfoCreateFromCache;
  table.KuvSpriteIsUseSpriteInfoCache = &Serve_KuvSpriteIsUseSpriteInfoCache;
  table.KuvSpriteRelease = &Serve_KuvSpriteRelease;
  table.KuvSpriteSetPos = &Serve_KuvSpriteSetPos;
  table.KuvSpriteMovePos = &Serve_KuvSpriteMovePos;
  table.KuvSpriteSetRotateEx = &Serve_KuvSpriteSetRotateEx;
  table.KuvSpriteSetRotateExFloat = &Serve_KuvSpriteSetRotateExFloat;
  table.KuvSpriteSetScale = &Serve_KuvSpriteSetScale;
  table.KuvSpriteSetColor = &Serve_KuvSpriteSetColor;
  table.KuvSpriteSetRect = &Serve_KuvSpriteSetRect;
  table.KuvSpriteSetRenderMode = &Serve_KuvSpriteSetRenderMode;
  table.KuvSpriteSetCenterOffset = &Serve_KuvSpriteSetCenterOffset;
  table.KuvSpriteConvertAspectPosition = &Serve_KuvSpriteConvertAspectPosition;
  table.KuvSpriteViewCtrl = &Serve_KuvSpriteViewCtrl;
  table.KuvSpriteCreateTextEx = &Serve_KuvSpriteCreateTextEx;
  table.KuvSpriteGetWidth = &Serve_KuvSpriteGetWidth;
  table.KuvSpriteGetHeight = &Serve_KuvSpriteGetHeight;
  table.KuvSpriteGetInfo = &Serve_KuvSpriteGetInfo;
  table.KuvSpriteSetInfo = &Serve_KuvSpriteSetInfo;
  table.KuvSpritePaint = &Serve_KuvSpritePaint;
  table.KuvSpriteLock = &Serve_KuvSpriteLock;
  table.KuvSpriteUnlock = &Serve_KuvSpriteUnlock;
}

void FakeKuv::ServeRandom(std::vector<int> sequence) {
  randomSequence = std::move(sequence);
  randomNext = 0;
  table.KuvRandomEx = &Serve_KuvRandomEx;
}
