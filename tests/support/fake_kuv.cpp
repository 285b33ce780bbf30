/*
 * Stands in for the Kuv API by installing a table of function pointers that work on plain memory.
 * The constructor fills the table with stubs that note their name and return zero, and the Serve
 * methods then swap in groups of working entries for memory, lists, files, sprites, sound and so
 * on. Those entries are free functions without a context argument, so they reach the test's data
 * through one shared pointer, g_current, which the constructor sets and the destructor clears.
 * Time moves only when the owner changes the fake clock, and sound state is brought up to date
 * when a channel is looked up.
 */
#include "tests/support/fake_kuv.h"

#include "host/file.h"
#include "host/format.h"
#include "host/path.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// The default entries ignore their arguments.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

// The fake that the table entries act on, which is the one constructed last. Entries test it for
// null because they can be called after the fake is gone.
FakeKuv* g_current = nullptr;

// Gives the zero value of a stub's return type: 0, 0.0f or a null pointer. The void case has no
// value to build, and returning a void call from a void function is valid, so one macro body suits
// both.
template <typename T>
T ZeroOf() {
  if constexpr (!std::is_void_v<T>) return T{};
}

// Only the list of call names obeys the recording flag; traces, the error log, sprite ops and the
// sound log are kept whether it is set or not.
void Record(const char* name) {
  if (g_current && g_current->recording) g_current->calls.emplace_back(name);
}

// The export list is included here to turn its entries into stubs, and again in the constructor to
// store their addresses, so a function added to the list gets both without an edit here.
#define KUV_FN(ret, name, params, args) \
  ret Fake_##name params {              \
    Record(#name);                      \
    return ZeroOf<ret>();               \
  }
// Variadic entries get no generated stub. Each needs a handwritten Fake_ function below, or the
// constructor, which takes its address, will not compile.
#define KUV_FN_VARARGS(ret, name, params)
#include "kuv/include/kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS

// Expands into a fixed buffer, so text is cut at 4095 characters. The caller keeps ownership of ap
// and must end it; a null format gives an empty string.
std::string Format(const char* format, va_list ap) {
  char buf[4096];
  int n = std::vsnprintf(buf, sizeof buf, format ? format : "", ap);
  // A negative result means a formatting error and is turned into empty text.
  if (n < 0) n = 0;
  // vsnprintf returns the length the full text would have had, not what it wrote: for 5000 the
  // buffer holds only 4095 characters and the terminator, so the length is capped there.
  return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// Keeps the expanded text with its id and label, so that TraceTexts can pick out one window's
// lines later.
int Fake_KuvDebugPrintf(int id, const char* label, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = Format(format, ap);
  va_end(ap);
  Record("KuvDebugPrintf");
  if (g_current) g_current->traces.push_back({id, label ? label : "", text});
  return 1;
}

// Shared by both error log entries, which differ only in the name they record. The sound code adds
// its own lines to the same errorLog.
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

// Opens only the last component of the given path inside filesFolder: "a\b\c.dat" becomes
// filesFolder plus "\c.dat", so the directories the caller names play no part. The caller owns the
// returned handle and must close it.
KuvFile Serve_KuvFileCreateEx(const char* name, uint32_t access, uint32_t share, uint32_t creation,
                              uint32_t flags, FileWindow* out) {
  Record("KuvFileCreateEx");
  // Cleared before any check, so a failed open leaves an all-zero window and not stale values.
  if (out) *out = FileWindow{0, 0, 0};
  if (!g_current || !name) return KUV_INVALID_FILE;
  // Splitting goes through the Shift-JIS helper because the second byte of a Shift-JIS character
  // can equal a backslash, and a plain byte search would cut the name there.
  auto parts = host::SplitSjisPath(name);
  if (parts.empty()) return KUV_INVALID_FILE;
  const std::string& n = parts.back();
  host::FileHandle h = host::CreateFile(g_current->filesFolder + "\\" + n, access, share, creation, flags);
  if (h == host::kInvalidFile) return KUV_INVALID_FILE;
  uint32_t size = static_cast<uint32_t>(host::GetFileSize(h));
  if (out) *out = FileWindow{0, size, size};
  return h;
}

// Opens an existing file for shared reading. As it forwards to the Ex entry, the call is recorded
// under the name KuvFileCreateEx.
KuvFile Serve_KuvFileCreate(const char* name, FileWindow* out) {
  return Serve_KuvFileCreateEx(name, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0, out);
}

// Counted memory from the C heap (one spare byte, so a size of 0 still gives
// a block).
void* Serve_KuvMemoryAlloc(int size, int flags) {
  Record("KuvMemoryAlloc");
  // A negative size would turn into a huge size_t in the casts below, so it is refused first.
  if (size < 0) return nullptr;
  // Bit 0 of flags asks for zeroed memory; NewNode relies on it for a null next pointer.
  void* p = (flags & 1) ? std::calloc(1, size_t(size) + 1) : std::malloc(size_t(size) + 1);
  // Counts only blocks really handed out, so that liveBlocks returns to its old value when each is
  // freed.
  if (p && g_current) ++g_current->liveBlocks;
  return p;
}

// Takes only blocks from Serve_KuvMemoryAlloc, since it lowers liveBlocks and uses std::free. Null
// is recorded but changes nothing.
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

// Nodes come from the served allocator, so they count in liveBlocks and an unreleased list shows
// up in KuvGetAllocCount. The zeroed block leaves next null; null is returned when allocation
// fails.
ListNode* NewNode(uintptr_t data, int id) {
  auto* n = static_cast<ListNode*>(Serve_KuvMemoryAlloc(sizeof(ListNode), 1));
  if (n) {
    n->data = data;
    n->id = id;
  }
  return n;
}

// Removes the node after prev and returns its data. The caller must have checked that prev->next
// exists; the data is read before the node is freed.
uintptr_t UnlinkAfter(ListNode* prev) {
  ListNode* n = prev->next;
  prev->next = n->next;
  uintptr_t data = n->data;
  Serve_KuvMemoryFree(n);
  return data;
}

// Returns the node in front of the first match, because a singly linked node can only be unlinked
// through its predecessor. The start node itself is not compared, which keeps the list head out of
// searches.
ListNode* NodeBefore(ListNode* start, int id) {
  for (ListNode* p = start; p->next; p = p->next)
    if (p->next->id == id) return p;
  return nullptr;
}

// A list is a head node that holds no entry; entries begin at head->next. Thanks to the head,
// inserting or removing the first entry needs no special case.
ListNode* Serve_KuvListCreate() {
  Record("KuvListCreate");
  return NewNode(0, 0);
}

// Frees the entries and then the head. The data values are dropped, so whatever they refer to
// remains the caller's to free.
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
  // The new node takes over the old chain before the head points at it; the other way round the
  // chain would be lost.
  n->next = list->next;
  list->next = n;
  return 1;
}

int Serve_KuvListPushLast(ListNode* list, uintptr_t data, int id) {
  Record("KuvListPushLast");
  if (!list) return 0;
  ListNode* n = NewNode(data, id);
  if (!n) return 0;
  // Starts at the head, so on an empty list the new node is linked straight after it.
  ListNode* last = list;
  while (last->next) last = last->next;
  last->next = n;
  return 1;
}

// An empty list gives 0, which looks the same as an entry whose data is 0.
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

// Removes only the first entry with this data; later duplicates stay. The loop must end after the
// unlink, as p->next has changed.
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

// Returns the node in front of the match, not the match itself. A match in the first entry
// therefore gives the list head, and the caller reads the entry through next.
ListNode* Serve_KuvListFind(ListNode* list, int id) {
  Record("KuvListFind");
  return list ? NodeBefore(list, id) : nullptr;
}

// Finds the n-th entry with this id, counting from 0. For ids 7, 3, 7 a request for id 7 and n 1
// gives the third entry. The count rises only on a matching id, because the && skips seen++
// otherwise.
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

// Continues a search begun by KuvListFind: the argument is the node in front of the current match,
// whose id is searched for again behind it. With ids 7, 3, 7, Find(7) gives the head, and FindNext
// on the head gives the node with id 3, whose next is the second 7. Null means no further match.
ListNode* Serve_KuvListFindNext(ListNode* list) {
  Record("KuvListFindNext");
  if (!list || !list->next) return nullptr;
  return NodeBefore(list->next, list->next->id);
}

void Serve_KuvListPrint(ListNode* list, int id) { Record("KuvListPrint"); }

// Both clock entries return the now field without advancing it, so time stands still until the
// test changes it.
uint32_t Serve_KuvtimeGetTime() {
  Record("KuvtimeGetTime");
  return g_current ? g_current->now : 0;
}

uint32_t Serve_KuvUpdateTime() {
  Record("KuvUpdateTime");
  return g_current ? g_current->now : 0;
}

// The handle is ignored: any task gets the one pointer set by ServeTaskData.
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
  // List nodes are counted as memory blocks, so the memory entries are served along with the lists
  // to let callers see that count.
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

// Stores the pointer without taking ownership; it must stay valid for as long as the code under
// test may ask for it.
void FakeKuv::ServeTaskData(void* data) {
  taskData = data;
  table.KuvTaskGetTaskData = &Serve_KuvTaskGetTaskData;
}

// Besides the file entries, a folder that is not empty also lets sprite loads succeed for files
// found in it, through Loadable.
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
  // Set before the install, so that an entry called from then on finds its fake.
  g_current = this;
  KuvApiInstall(&table);
}

FakeKuv::~FakeKuv() {
  KuvApiInstall(nullptr);
  // Another fake may have become current since; its pointer is then left alone.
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


// Common start of the sprite operations: records the call, then adds the text to the ops of that
// sprite. An unknown handle is still recorded but returns null, which callers turn into a result
// of 0.
FakeKuv::Sprite* Op(const char* call, KuvHandle h, const std::string& text) {
  Record(call);
  FakeKuv::Sprite* s = g_current ? g_current->SpriteOf(h) : nullptr;
  if (s) s->ops.push_back(text);
  return s;
}

// Makes a sprite and returns its handle, or 0 when there is no fake or a size is negative; a size
// of 0 is accepted. With pixels false the sprite has dimensions but no pixel buffer, so
// KuvSpritePaint and KuvSpriteLock fail on it.
KuvHandle NewSprite(int w, int h, int priority, const std::string& name, bool pixels) {
  if (!g_current || w < 0 || h < 0) return 0;
  // The counter only goes up here, so releasing a sprite does not free its handle for a later one.
  KuvHandle id = g_current->nextSprite++;
  FakeKuv::Sprite& s = g_current->sprites[id];
  s.width = w;
  s.height = h;
  s.priority = priority;
  s.name = name;
  s.pixelsHeld = pixels;
  if (pixels) s.pixels.assign(size_t(w) * size_t(h), 0);
  // The info block starts with the same sizes as the sprite, but KuvSpriteSetInfo replaces only
  // the info; KuvSpriteGetWidth and KuvSpriteGetHeight keep reading the sprite's own fields.
  s.info.imageWidth = s.info.cellWidth = w;
  s.info.imageHeight = s.info.cellHeight = h;
  s.info.priority = priority;
  s.info.scaleX = s.info.scaleY = 1.0f;
  s.info.colour = 0xFFFFFFFFu;
  // The name in the info is cut to its fixed array, while s.name keeps it whole.
  std::snprintf(s.info.name, sizeof s.info.name, "%s", name.c_str());
  return id;
}

// A name that loads: listed, or a file of the served folder.
bool Loadable(const char* name, std::pair<int, int>* size) {
  if (!g_current || !name) return false;
  // The listed name must match exactly, and it wins over a file of the same name because it
  // carries a chosen size.
  auto it = g_current->loadable.find(name);
  if (it != g_current->loadable.end()) {
    *size = it->second;
    return true;
  }
  // Without a served folder the probe below would reach a KuvFileCreate that opens nothing, so
  // names that are not listed simply fail.
  if (g_current->filesFolder.empty()) return false;
  FileWindow w{};
  // Goes through the table, so the probe uses whichever entry is installed there and can appear
  // among the recorded calls.
  KuvFile f = g_current->table.KuvFileCreate(name, &w);
  if (f == KUV_INVALID_FILE) return false;
  // The open only proves that the file exists. Its image is not read, so the size is reported as 1
  // by 1.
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
  // Noted before the lookup, so names that fail to load are listed as well.
  if (g_current && name) g_current->loadsTried.emplace_back(name);
  std::pair<int, int> size;
  return Loadable(name, &size) ? NewSprite(size.first, size.second, priority, name, true) : 0;
}

// Without a name the given size is used. With a name the size comes from Loadable and the w and h
// arguments are ignored. Either way no pixels are held.
KuvHandle Serve_KuvSpriteInfoCreate(const char* name, int w, int h, int priority) {
  Record("KuvSpriteInfoCreate");
  if (!name) return NewSprite(w, h, priority, "", false);
  std::pair<int, int> size;
  return Loadable(name, &size) ? NewSprite(size.first, size.second, priority, name, false) : 0;
}

// Succeeds only for names in infoCache and gives a 1 by 1 sprite. The useInfoCache switch is not
// consulted here.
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
  // The name is saved before the erase, which invalidates the iterator. Sprites made without a
  // name leave an empty string.
  g_current->released.push_back(it->second.name);
  g_current->sprites.erase(it);
  return 1;
}

// The ops text uses %g, which drops trailing zeros: 10, 2.5 and 0 are logged as "SetPos 10 2.5 0".
// Tests that compare ops must expect that form.
int Serve_KuvSpriteSetPos(KuvHandle h, float x, float y, float z) {
  FakeKuv::Sprite* s = Op("KuvSpriteSetPos", h, host::Format("SetPos %g %g %g", x, y, z));
  if (!s) return 0;
  s->info.x = x;
  s->info.y = y;
  s->info.z = z;
  return 1;
}
// Adds to the position, and the text holds the step, not the resulting place.
int Serve_KuvSpriteMovePos(KuvHandle h, float x, float y, float z) {
  FakeKuv::Sprite* s = Op("KuvSpriteMovePos", h, host::Format("MovePos %g %g %g", x, y, z));
  if (!s) return 0;
  s->info.x += x;
  s->info.y += y;
  s->info.z += z;
  return 1;
}
// Rotations are only logged; the info block does not change.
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
  // A null rectangle is refused before Op, so such a call leaves no record at all.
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
  // The info holds only 0 or 1, while the ops text keeps the flag as passed.
  s->info.visible = flag ? 1 : 0;
  return 1;
}
// The text is logged with its position but without the colour, and nothing is drawn into the
// pixels.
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
// Replaces the whole info block at once. It adds no ops line, so only the call name shows that it
// happened.
int Serve_KuvSpriteSetInfo(KuvHandle h, const SpriteInfo* in) {
  Record("KuvSpriteSetInfo");
  FakeKuv::Sprite* s = g_current ? g_current->SpriteOf(h) : nullptr;
  if (!s || !in) return 0;
  s->info = *in;
  return 1;
}
// Fills a rectangle whose right and bottom edges are excluded, or the whole sprite when rect is
// null. On a 4 by 4 sprite, the rectangle -1, 2, 9, 9 is clamped to columns 0 to 3 and rows 2 to
// 3. A rectangle that lies outside paints nothing and still returns 1. The ops line holds only the
// colour.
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
// Hands out the sprite's own buffer, so writes take effect directly and the pointer dies with the
// sprite. The pitch is the row length in pixels, not bytes.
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

// Replays the test's sequence and starts over at its end: 3, 7 gives 3, 7, 3 and so on. An empty
// sequence gives 0, which also keeps the modulo from dividing by zero.
int Serve_KuvRandomEx() {
  Record("KuvRandomEx");
  if (!g_current || g_current->randomSequence.empty()) return 0;
  int v = g_current->randomSequence[g_current->randomNext];
  g_current->randomNext = (g_current->randomNext + 1) % g_current->randomSequence.size();
  return v;
}

}  // namespace

// The pointer refers to the stored sprite and must not be kept across a KuvSpriteRelease of that
// handle.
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
  // Starts the new sequence from its first value, as the old position might lie past its end.
  randomNext = 0;
  table.KuvRandomEx = &Serve_KuvRandomEx;
}

// ---------------------------------------------------------------------------
// Sound channels by bank.
namespace {

using Channel = FakeKuv::SoundChannel;

// Channels per bank, indexed by kind. Kind 0 has none, so a valid handle has a nonzero top digit
// and can never be 0.
constexpr int kBankSizes[8] = {0, 2, 2, 16, 16, 64, 16, 8};

// Raises only a to z, independent of the locale. Sound names are looked up in this form, so keys
// put directly into soundFormats, soundPcm or soundLengthMs must be upper case; AddSound does this
// itself.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// The line's first word is the function name and goes to the call list; the full line with
// arguments goes to soundLog. Lines must therefore begin with the name followed by a space.
void SoundLogLine(const std::string& line) {
  Record(line.substr(0, line.find(' ')).c_str());
  if (g_current) g_current->soundLog.push_back(line);
}

uint32_t Now() { return g_current ? g_current->now : 0; }

bool IsMusic(int kind) { return kind == 2; }

// A sound's state at the fake clock: a fade that has run its time ends (a
// fade-out stops the sound), a sound that does not loop ends after its length.
void Tick(Channel& c, int kind) {
  // A paused sound cannot end, so neither its fade nor its length is checked.
  if (!c.playing || c.paused) return;
  const uint32_t now = Now();
  auto stop = [&] {
    c.playing = false;
    c.fadeState = 0;
    c.status = 5;
    if (IsMusic(kind)) c.loaded = c.reserved = false;  // a stopped stream closes its source
  };
  // State 1 is a fade-in, 2 a fade-out. A fade-in begun at 1000 with 500 ms is over at 1500 and
  // the sound plays on. The unsigned difference stays right when the clock wraps past 32 bits.
  if (c.fadeState == 1 && now - c.fadeStart >= c.fadeMs) c.fadeState = 0;
  if (c.fadeState == 2 && now - c.fadeStart >= c.fadeMs) return stop();
  // A looping sound, or one without a stored length, plays until it is stopped.
  if (!c.loop && g_current) {
    auto it = g_current->soundLengthMs.find(Upper(c.name));
    if (it != g_current->soundLengthMs.end() && it->second > 0 && now - c.playStart >= it->second) stop();
  }
}

// Sizes the bank on first use, so it works before ServeSound has run. g_current must be set, and
// kind must be within the table above.
std::vector<Channel>& Bank(int kind) {
  std::vector<Channel>& bank = g_current->soundBanks[kind];
  if (bank.size() != size_t(kBankSizes[kind])) bank.resize(size_t(kBankSizes[kind]));
  return bank;
}

// Splits a handle into kind (top four bits) and index: 0x20000001 is kind 2, index 1. The channel
// is ticked first, so callers see its state at the present clock, and a music channel that has run
// out comes back already unloaded. Null means a handle that names no channel.
Channel* Slot(SoundHandle h, int* kindOut = nullptr) {
  if (!g_current || !h) return nullptr;
  const int kind = int(h >> 28), index = int(h & 0x0FFFFFFF);
  if (kind < 1 || kind > 7 || index >= kBankSizes[kind]) return nullptr;
  Channel& c = Bank(kind)[size_t(index)];
  Tick(c, kind);
  if (kindOut) *kindOut = kind;
  return &c;
}

// Maps the type passed to a load call to the bank that holds it; types that are not listed share
// bank 3.
int KindOfType(int type) {
  switch (type) {
    case 2: return 7;
    case 3: return 2;
    case 4: case 5: case 6: return type;
    default: return 3;
  }
}

std::string Hex(SoundHandle h) { return host::Format("%08X", h); }

SoundWaveFormat FormatOf(const std::string& name) {
  if (g_current) {
    auto it = g_current->soundFormats.find(Upper(name));
    if (it != g_current->soundFormats.end()) return it->second;
  }
  // Default for names without a stored format: two channels of 16 bits make 4 bytes per sample
  // frame, so 44100 frames take 176400 bytes per second.
  return SoundWaveFormat{1, 2, 44100, 44100 * 4, 4, 16, 0};
}

// Puts the sound into the first free channel of its bank and returns a handle with the kind in the
// top four bits: kind 3, index 5 gives 0x30000005. It returns 0 for an unknown name or a full
// bank.
SoundHandle LoadInto(const char* name, int type, const SoundLoopRecord* loop, float gain) {
  if (!g_current || !name) return 0;
  const int kind = KindOfType(type);
  std::vector<Channel>& bank = Bank(kind);
  for (size_t i = 0; i < bank.size(); ++i) {
    Channel& c = bank[i];
    // Without this tick, a music channel whose sound has run out would still look occupied.
    Tick(c, kind);
    if (c.loaded || c.reserved) continue;
    // Tested only once a free channel is found, so a full bank is reported even for an unknown
    // name. An unknown name itself adds no error line.
    if (!g_current->soundFiles.count(Upper(name))) return 0;
    // Clears what the channel's previous sound left behind, such as its volume, pan and fade.
    c = Channel{};
    c.loaded = true;
    c.type = type;
    c.name = name;
    c.gain = gain;
    c.status = 0;
    c.frequency = int(FormatOf(name).samplesPerSec);
    if (loop) c.loopRecord = *loop;
    return SoundHandle(i) | SoundHandle(kind) << 28;
  }
  // The number in the message is the size of the bank, for example "[16] channel all use" for kind
  // 3.
  g_current->errorLog.push_back(host::Format("[%d] channel all use", kBankSizes[kind]));
  return 0;
}

SoundHandle Serve_KuvSoundLoad(const char* name, int type, const SoundLoopRecord* loop) {
  SoundHandle h = LoadInto(name, type, loop, 0.0f);
  // Logged after the load, so that the line can show the resulting handle; 00000000 marks a
  // failure.
  SoundLogLine(host::Format("KuvSoundLoad %s %d %s -> %s", name ? name : "", type, loop ? "loop" : "-", Hex(h).c_str()));
  return h;
}

SoundHandle Serve_KuvSoundLoadEx(const char* name, int type, const SoundLoopRecord* loop, float gain) {
  // Only type 4 can be loaded with a gain; any other type gives 0 without touching a channel.
  SoundHandle h = type == 4 ? LoadInto(name, type, loop, gain) : 0;
  SoundLogLine(host::Format("KuvSoundLoadEx %s %d %g -> %s", name ? name : "", type, gain, Hex(h).c_str()));
  return h;
}

// Sets a music channel aside before anything is loaded and returns its handle. LoadInto skips it
// until KuvSoundSetReserved clears the mark. Types other than 3 give 0.
SoundHandle Serve_KuvSoundLoadSetReserved(int, int type) {
  SoundHandle h = 0;
  if (type == 3 && g_current) {
    std::vector<Channel>& bank = Bank(2);
    for (size_t i = 0; i < bank.size() && !h; ++i)
      if (!bank[i].loaded && !bank[i].reserved) {
        bank[i].reserved = true;
        // Even index 0 gives a nonzero handle, 0x20000000, so the !h test in the loop ends the
        // search here.
        h = SoundHandle(i) | 2u << 28;
      }
    if (!h) g_current->errorLog.push_back("[2] channel all use");
  }
  SoundLogLine(host::Format("KuvSoundLoadSetReserved %d -> %s", type, Hex(h).c_str()));
  return h;
}

int Serve_KuvSoundSetReserved(int type, SoundHandle h, int value) {
  SoundLogLine(host::Format("KuvSoundSetReserved %d %s %d", type, Hex(h).c_str(), value));
  int kind = 0;
  Channel* c = Slot(h, &kind);
  if (type != 3 || !c || kind != 2) return 0;
  c->reserved = value != 0;
  return 1;
}

int Serve_KuvSoundRelease(SoundHandle h) {
  SoundLogLine("KuvSoundRelease " + Hex(h));
  Channel* c = Slot(h);
  if (!c) return 0;
  // The reservation is dropped even when nothing is loaded, though the result is then 0.
  c->reserved = false;
  if (!c->loaded) return 0;
  *c = Channel{};
  return 1;
}

int Serve_KuvSoundReleaseEx(int type) {
  SoundLogLine(host::Format("KuvSoundReleaseEx %d", type));
  if (!g_current) return 0;
  // This mapping differs from KindOfType for types that are not listed: they mean bank 1 here but
  // bank 3 when loading.
  const int kind = type == 1 ? 3 : type == 2 ? 7 : type == 3 ? 2 : (type >= 4 && type <= 6) ? type : 1;
  // Empties the whole bank, playing or not. Channels that are only reserved are cleared in the
  // music bank alone.
  for (Channel& c : Bank(kind))
    if (c.loaded || (kind == 2 && c.reserved)) c = Channel{};
  return 1;
}

// Starts or restarts a loaded sound. A fadeMs of -1 marks a plain play, which logs no time and
// gets status 2; 0 or more marks a fade call with status 6, though 0 sets no fade going. With 500
// the fade state is 1 until the clock has moved 500 ms.
int StartPlay(SoundHandle h, int loop, int fadeMs, const char* call) {
  SoundLogLine(fadeMs < 0 ? host::Format("%s %s %d", call, Hex(h).c_str(), loop)
                          : host::Format("%s %s %d %d", call, Hex(h).c_str(), loop, fadeMs));
  Channel* c = Slot(h);
  if (!c || !c->loaded) return 0;
  c->playing = true;
  c->paused = false;
  c->loop = loop;
  c->playStart = Now();
  c->fadeState = fadeMs > 0 ? 1 : 0;
  c->fadeStart = Now();
  c->fadeMs = fadeMs > 0 ? uint32_t(fadeMs) : 0;
  c->status = fadeMs < 0 ? 2 : 6;
  return 1;
}

int Serve_KuvSoundPlay(SoundHandle h, int loop) { return StartPlay(h, loop, -1, "KuvSoundPlay"); }
int Serve_KuvSoundPlayFade(SoundHandle h, int loop, int ms) {
  // Negative times become 0, so they are not taken for the plain play marker of -1.
  return StartPlay(h, loop, ms < 0 ? 0 : ms, "KuvSoundPlayFade");
}

// Stops at once with status 3, where a sound that ends in Tick gets status 5. A music channel is
// also unloaded, so it must be loaded again before the next play.
void StopNow(Channel& c, int kind) {
  c.playing = false;
  c.fadeState = 0;
  c.status = 3;
  if (IsMusic(kind)) c.loaded = c.reserved = false;
}

int Serve_KuvSoundStop(SoundHandle h) {
  SoundLogLine("KuvSoundStop " + Hex(h));
  int kind = 0;
  Channel* c = Slot(h, &kind);
  if (!c || !c->loaded || !c->playing) return 0;
  StopNow(*c, kind);
  return 1;
}

int Serve_KuvSoundStopFade(SoundHandle h, int ms) {
  SoundLogLine(host::Format("KuvSoundStopFade %s %d", Hex(h).c_str(), ms));
  int kind = 0;
  Channel* c = Slot(h, &kind);
  if (!c || !c->loaded || !c->playing) return 0;
  // A second fade-out does not restart the one under way; only a time of 0 cuts it short.
  if (c->fadeState == 2 && ms != 0) return 1;
  if (ms <= 0) {
    StopNow(*c, kind);
    return 1;
  }
  c->fadeState = 2;
  c->fadeStart = Now();
  c->fadeMs = uint32_t(ms);
  c->status = 7;
  return 1;
}

// Fails when the sound is already in the requested state, so pausing twice returns 1 and then 0.
// The time is only logged; the change is immediate.
int Serve_KuvSoundPause(SoundHandle h, int pause, int ms) {
  SoundLogLine(host::Format("KuvSoundPause %s %d %d", Hex(h).c_str(), pause, ms));
  Channel* c = Slot(h);
  if (!c || !c->loaded || !c->playing || c->paused == (pause != 0)) return 0;
  c->paused = pause != 0;
  c->status = pause ? 9 : 10;
  return 1;
}

int Serve_KuvSoundPlayIs(SoundHandle h) {
  Channel* c = Slot(h);
  SoundLogLine("KuvSoundPlayIs " + Hex(h));
  return c && c->loaded && c->playing ? 1 : 0;
}

// Returns the fade state: 0 for none, 1 for in, 2 for out. A zero handle also gives 0, while a
// handle without a loaded sound gives -1.
int Serve_KuvSoundGetState(SoundHandle h) {
  SoundLogLine("KuvSoundGetState " + Hex(h));
  if (!h) return 0;
  Channel* c = Slot(h);
  if (!c || !c->loaded) return -1;
  return c->fadeState;
}

int Serve_KuvSoundSetVolume(int volume, int type) {
  SoundLogLine(host::Format("KuvSoundSetVolume %d %d", volume, type));
  if (!g_current || type < 0 || type > 7) return 0;
  // Stores the volume limited to 0 to 10000; the log line shows the value as passed.
  g_current->typeVolumes[type] = std::clamp(volume, 0, 10000);
  return 1;
}

int Serve_KuvSoundSetPrimaryVolume(int volume) {
  SoundLogLine(host::Format("KuvSoundSetPrimaryVolume %d", volume));
  if (g_current) g_current->primaryVolume = volume;
  return 1;
}

// Leaves no line in the sound log or the call list, unlike KuvSoundPlayIs and KuvSoundGetState,
// which do.
int Serve_KuvSoundGetPrimaryVolume() { return g_current ? g_current->primaryVolume : 0; }

int Serve_KuvSoundSetVolumeChannel(SoundHandle h, int volume) {
  SoundLogLine(host::Format("KuvSoundSetVolumeChannel %s %d", Hex(h).c_str(), volume));
  Channel* c = Slot(h);
  if (!c || !c->loaded) return 0;
  c->volume = volume;
  return 1;
}

int Serve_KuvSoundGetVolumeChannel(SoundHandle h) {
  if (!h) return 0;
  Channel* c = Slot(h);
  return c && c->loaded ? c->volume : -1;
}

int Serve_KuvSoundSetPanChannel(SoundHandle h, int pan) {
  SoundLogLine(host::Format("KuvSoundSetPanChannel %s %d", Hex(h).c_str(), pan));
  Channel* c = Slot(h);
  if (!c || !c->loaded) return 0;
  c->pan = pan;
  return 1;
}

int Serve_KuvSoundSetFreq(SoundHandle h, int frequency) {
  SoundLogLine(host::Format("KuvSoundSetFreq %s %d", Hex(h).c_str(), frequency));
  Channel* c = Slot(h);
  if (!c || !c->loaded) return 0;
  c->frequency = frequency;
  return 1;
}

int Serve_KuvSoundGetFreq(SoundHandle h) {
  Channel* c = Slot(h);
  return c && c->loaded ? c->frequency : -1;
}

int Serve_KuvGetSoundBufferFormat(SoundHandle h, SoundWaveFormat* out) {
  Channel* c = Slot(h);
  if (!c || !c->loaded || !out) return 0;
  *out = FormatOf(c->name);
  return 1;
}

// Copies from the start of the stored samples, whatever the play time. If fewer bytes are stored
// than asked for, the rest of the buffer is untouched, and with none stored the call still returns
// 1.
int Serve_KuvSoundGetPlayCursorToBuffer(SoundHandle h, void* buffer, int bytes) {
  Channel* c = Slot(h);
  if (!c || !c->loaded || !buffer || bytes <= 0) return 0;
  auto it = g_current->soundPcm.find(Upper(c->name));
  if (it == g_current->soundPcm.end()) return 1;
  std::memcpy(buffer, it->second.data(), std::min(size_t(bytes), it->second.size()));
  return 1;
}

int Serve_KuvSoundGetChannelCount(int type) {
  if (!g_current) return 0;
  const int kind = type == 1 || type == 7 ? 3 : type == 2 ? 7 : type == 3 ? 2 : type >= 4 && type <= 6 ? type : 1;
  int free = 0;
  for (Channel& c : Bank(kind)) {
    // Ticked so that music which has just run out counts as free.
    Tick(c, kind);
    free += !c.loaded && !c.reserved;
  }
  return free;
}

// Reads one value of a channel by number; unlisted numbers give 0. Callers must pass a channel
// that Slot has already ticked.
int Param(Channel& c, int n) {
  const uint32_t elapsed = Now() - c.playStart;
  switch (n) {
    case 0: return int(c.loopRecord.start);
    case 1: return int(c.loopRecord.loopStart);
    case 2: return int(c.loopRecord.end);
    // Play position in bytes at a fixed 176400 per second, whatever the sound's own format: 500 ms
    // gives 88200. The 64-bit product is needed because 32 bits would overflow after about 24
    // seconds.
    case 3: return c.playing ? int(uint64_t(elapsed) * 44100 * 4 / 1000) : 0;
    // StartPlay sets fadeStart even without a fade, so this is the time since the play began until
    // a fade-out resets it.
    case 5: return c.loaded && c.playing ? int(Now() - c.fadeStart) : -1;
    case 7: return c.loaded;
    case 8: return c.playing;
    case 9: return c.loop;
    case 12: return c.paused;
    case 13: return c.status;
    case 14: return c.type;
    case 15: return c.fadeState;
    case 16: return int(c.fadeMs);
    case 17: return c.reserved;
    case 18: return c.reserved || c.loaded || c.playing;
    case 21: return c.volume;
    default: return 0;
  }
}

int Serve_KuvSoundGetStatus(int i) {
  if (!g_current || i < 0 || i > 1) return 0;
  // Slot cannot return null here, because g_current is set and both indexes exist in the music
  // bank.
  return Slot(SoundHandle(i) | 2u << 28)->status;
}

// Gives the first music channel that has a sound loaded, playing or not, or -1.
int Serve_KuvSoundGetNowChannel() {
  if (!g_current) return -1;
  for (int i = 0; i < 2; ++i)
    if (Slot(SoundHandle(i) | 2u << 28)->loaded) return i;
  return -1;
}

int Serve_KuvSoundGetParam(int i, int n) {
  if (!g_current || i < 0 || i > 1) return 0;
  return Param(*Slot(SoundHandle(i) | 2u << 28), n);
}

int Serve_KuvSoundGetParamByType(int bank, int index, int n) {
  // Callers number the banks differently from the kinds: bank 3 is kind 2, the music bank, and
  // bank 2 is kind 7.
  static constexpr int kKinds[7] = {1, 3, 7, 2, 4, 5, 6};
  if (!g_current || bank < 0 || bank > 6) return 0;
  const int kind = kKinds[bank];
  // This check keeps the index inside its bank, so the Slot result below can be used without a
  // null test.
  if (index < 0 || index >= kBankSizes[kind]) return 0;
  return Param(*Slot(SoundHandle(index) | SoundHandle(kind) << 28), n);
}

}  // namespace

void FakeKuv::ServeSound() {
  // Empties all channels, so handles loaded earlier stop working; sound names, lengths and volumes
  // are kept.
  for (int kind = 1; kind <= 7; ++kind) soundBanks[kind].assign(size_t(kBankSizes[kind]), SoundChannel{});
  table.KuvSoundLoad = &Serve_KuvSoundLoad;
  table.KuvSoundLoadEx = &Serve_KuvSoundLoadEx;
  table.KuvSoundLoadSetReserved = &Serve_KuvSoundLoadSetReserved;
  table.KuvSoundSetReserved = &Serve_KuvSoundSetReserved;
  table.KuvSoundRelease = &Serve_KuvSoundRelease;
  table.KuvSoundReleaseEx = &Serve_KuvSoundReleaseEx;
  table.KuvSoundPlay = &Serve_KuvSoundPlay;
  table.KuvSoundPlayFade = &Serve_KuvSoundPlayFade;
  table.KuvSoundStop = &Serve_KuvSoundStop;
  table.KuvSoundStopFade = &Serve_KuvSoundStopFade;
  table.KuvSoundPause = &Serve_KuvSoundPause;
  table.KuvSoundPlayIs = &Serve_KuvSoundPlayIs;
  table.KuvSoundGetState = &Serve_KuvSoundGetState;
  table.KuvSoundSetVolume = &Serve_KuvSoundSetVolume;
  table.KuvSoundSetPrimaryVolume = &Serve_KuvSoundSetPrimaryVolume;
  table.KuvSoundGetPrimaryVolume = &Serve_KuvSoundGetPrimaryVolume;
  table.KuvSoundSetVolumeChannel = &Serve_KuvSoundSetVolumeChannel;
  table.KuvSoundGetVolumeChannel = &Serve_KuvSoundGetVolumeChannel;
  table.KuvSoundSetPanChannel = &Serve_KuvSoundSetPanChannel;
  table.KuvSoundSetFreq = &Serve_KuvSoundSetFreq;
  table.KuvSoundGetFreq = &Serve_KuvSoundGetFreq;
  table.KuvGetSoundBufferFormat = &Serve_KuvGetSoundBufferFormat;
  table.KuvSoundGetPlayCursorToBuffer = &Serve_KuvSoundGetPlayCursorToBuffer;
  table.KuvSoundGetChannelCount = &Serve_KuvSoundGetChannelCount;
  table.KuvSoundGetStatus = &Serve_KuvSoundGetStatus;
  table.KuvSoundGetNowChannel = &Serve_KuvSoundGetNowChannel;
  table.KuvSoundGetParam = &Serve_KuvSoundGetParam;
  table.KuvSoundGetParamByType = &Serve_KuvSoundGetParamByType;
}

void FakeKuv::AddSound(const std::string& name, uint32_t lengthMs) {
  soundFiles.insert(Upper(name));
  // A length of 0 stores nothing: the sound then never ends by itself, or keeps the length an
  // earlier call gave it.
  if (lengthMs) soundLengthMs[Upper(name)] = lengthMs;
}

// Slot works on g_current, so this fake is made current for the lookup and the former one is put
// back. The lookup ticks the channel, so merely asking can end a sound whose time is up.
FakeKuv::SoundChannel* FakeKuv::SoundOf(SoundHandle h) {
  FakeKuv* saved = g_current;
  g_current = this;
  SoundChannel* c = Slot(h);
  g_current = saved;
  return c;
}

// Returns the logged lines that begin with the prefix, in call order. "KuvSoundPlay" also matches
// KuvSoundPlayFade and KuvSoundPlayIs; a trailing space narrows it to the one function.
std::vector<std::string> FakeKuv::SoundCalls(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : soundLog)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}
