// The debug windows' model and the exports over it.
#include "kuv/debug/model.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host/error.h"
#include "host/ini.h"
#include "host/msgbox.h"
#include "host/path.h"
#include "host/clock.h"
#include "host/sjis.h"
#include "host/stand_in.h"
#include "kuv/core/debug/debugger.h"
#include "kuv/core/debug/trace.h"
#include "kuv/core/system_core.h"
#include "kuv/debug/rows.h"
#include "kuv/include/kuv.h"

namespace kuv::debug {

namespace {

// Goes through KuvDebugPrintf, which locks the model's mutex in debug mode, so it must not be
// reached by a thread that already holds that mutex.
void TraceNotBuilt(const char* name) { KuvDebugPrintf(0, "", "%s : not built", name); }

// Without sources set (the render device sets its parts at install): the
// sound channels' rows from their exports, no texture memory and no camera.
// The sound channels' rows are left out while soundParam is null.
constexpr DebugSources kNoSources = {
    KuvSoundGetParamByType,
    host::StandInFor<"textureMemoryMb", -1, TraceNotBuilt>(static_cast<int (*)()>(nullptr)),
    host::StandInFor<"getCamera", 0, TraceNotBuilt>(static_cast<bool (*)(float*, float*, float*)>(nullptr)),
    host::StandInFor<"setCamera", 0, TraceNotBuilt>(
        static_cast<bool (*)(const float*, const float*, const float*)>(nullptr)),
};
// Holds only the address of the table, so a table passed to SetSources has to outlive its use. It
// is never null: SetSources puts kNoSources back for null.
std::atomic<const DebugSources*> g_sources{&kNoSources};

bool DebugMode() { return KuvDebugIs() != 0; }

// The fallbacks are the same numbers as Rect's initial values, and the keys must match those
// WriteRect stores.
Rect ReadRect(const std::string& ini, std::string_view section) {
  Rect r;
  r.x = host::IniGetInt(ini, section, "x", 0);
  r.y = host::IniGetInt(ini, section, "y", 0);
  r.w = host::IniGetInt(ini, section, "w", 300);
  r.h = host::IniGetInt(ini, section, "h", 230);
  return r;
}

void WriteInt(const std::string& ini, std::string_view section, const char* key, int value) {
  host::IniWriteString(ini, section, key, std::to_string(value).c_str());
}

void WriteRect(const std::string& ini, std::string_view section, const Rect& r) {
  WriteInt(ini, section, "x", r.x);
  WriteInt(ini, section, "y", r.y);
  WriteInt(ini, section, "w", r.w);
  WriteInt(ini, section, "h", r.h);
}

// A line for log.txt: always to the trace sink, to the file in debug mode.
int LogLine(const std::string& text) {
  // The trace comes first, so the line reaches the sink even outside debug mode or when log.txt is
  // not open.
  TraceWrite(kErrorLogWindow, "", text);
  if (!DebugMode()) return 1;
  return TheLog().WriteLine(text) ? 1 : 0;
}

}  // namespace

const DebugSources& Sources() { return *g_sources.load(); }
void SetSources(const DebugSources* sources) { g_sources.store(sources ? sources : &kNoSources); }

void RefreshUnderLock(uint32_t now, int vram);

Model& TheModel() {
  static Model* model = new Model;  // traces may arrive from any thread late
  return *model;
}

// The pointer leads into a std::list node: adding or removing other windows leaves it valid, but
// it may only be used while the lock is held, since another thread may erase this window
// afterwards.
ListWindow* FindWindow(Model& m, int id) {
  for (ListWindow& w : m.windows)
    if (w.id == id) return &w;
  return nullptr;
}

// Returns copies, so the menu can be built from them after the lock is released.
std::vector<MenuItem> MenuItems() {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  std::vector<MenuItem> items;
  for (const ListWindow& w : m.windows) items.push_back({w.id, w.title, w.visible});
  return items;
}

void RunMenuCommand(int command) {
  Model& m = TheModel();
  // Handled before the lock is taken, so that whatever KuvEnd runs finds the mutex free.
  if (command == kMenuEnd) {
    KuvEnd();
    return;
  }
  std::lock_guard<std::mutex> lock(m.mutex);
  if (command == kMenuShowAll || command == kMenuHideAll) {
    // The comparison gives the same answer for every window: true for 40001, false for 40002.
    for (ListWindow& w : m.windows) w.visible = command == kMenuShowAll;
  } else if (ListWindow* w = FindWindow(m, command)) {
    w->visible = !w->visible;
  }
}

void RefreshDue(uint32_t now) {
  // Asked outside the lock: a family's answer may trace.
  SystemCore* core = Core();
  // -1 makes StatusRows show "-"; an answer of 512 would show as "512 M".
  int vram = core && (core->live.flags & 8) ? Sources().textureMemoryMb() : -1;
  RefreshUnderLock(now, vram);
  // Runs once the lock is released, because it prints through KuvDebugPrintf; WatchRows only sets
  // a flag while the mutex is held.
  ReportMissingSources();
}

void RefreshUnderLock(uint32_t now, int vram) {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  for (ListWindow& w : m.windows) {
    // The unsigned difference survives a wrap of the millisecond clock: refreshedAt 0xFFFFFF00 and
    // now 0x300 give 0x400, or 1024 ms, which is due. A window being edited is passed over, so its
    // rows stay put under the edit field.
    if (w.kind != kKindWatch || w.editing || now - w.refreshedAt < kWatchRefreshMs) continue;
    w.refreshedAt = now;
    std::vector<Row> rows = WatchRows(w);
    w.rows.assign(rows.begin(), rows.end());
  }
  if (m.main.exists && now - m.main.refreshedAt >= kStatusRefreshMs) {
    m.main.refreshedAt = now;
    m.main.status = StatusRows(m.main, vram);
  }
}

bool BeginEdit(int id, int row) {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  ListWindow* w = FindWindow(m, id);
  // The row must lie in 0 to count - 1, so a window with no bound values can't be edited.
  if (!w || w->kind != kKindWatch || id == kBgmWindow || row < 0 || row >= w->count) return false;
  w->editing = true;
  return true;
}

// A null text cancels the edit. The row and the binding are tested again here because
// KuvDebugSetData may have bound other values since BeginEdit.
void EndEdit(int id, int row, const std::string* text) {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  ListWindow* w = FindWindow(m, id);
  if (!w || !w->editing) return;
  w->editing = false;
  // strtol takes the leading number: "12abc" stores 12 and "abc" stores 0. The atomic store
  // matches the atomic load in Peek, as the game may use the same word at that moment.
  if (text && w->values && row >= 0 && row < w->count)
    __atomic_store_n(w->values + row, static_cast<int>(std::strtol(text->c_str(), nullptr, 10)), __ATOMIC_RELAXED);
  w->refreshedAt = host::NowMs() - kWatchRefreshMs;  // shows the stored value at once
}

void DebugReportOpen() {
  Model& m = TheModel();
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    m.overBoxShown = false;
  }
  ReportOpen();
}

void DebugReportClose() { ReportClose(); }

// On false, x and y keep the values passed in and the caller leaves the game window where it is.
bool DebugWindowOpen(int32_t* x, int32_t* y) {
  Model& m = TheModel();
  std::string ini = SettingsPath();
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    // A fresh MainWindow drops the state bits, shown values and bound pointers set before this
    // call.
    m.main = MainWindow{};
    m.main.exists = true;
    m.main.rect = ReadRect(ini, "DebugWindow");
    // A saved position left of or above the origin is pulled back to it: x = -40 becomes 0.
    if (m.main.rect.x < 0) m.main.rect.x = 0;
    if (m.main.rect.y < 0) m.main.rect.y = 0;
    // Dated back one period so that the first RefreshDue fills the status rows: at 5000 ms it
    // stores 4800, and the difference already reaches 200.
    m.main.refreshedAt = host::NowMs() - kStatusRefreshMs;
  }
  // Must follow the block above, since KuvDebugWindowCreate locks the same mutex.
  KuvDebugWindowCreate(0, "system", kKindLog);
  if (!host::PathExists(ini) || host::IsDirectory(ini)) return false;
  *x = host::IniGetInt(ini, "MainWindow", "x", *x);
  *y = host::IniGetInt(ini, "MainWindow", "y", *y);
  return true;
}

void DebugWindowsClose() {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  // Clearing main below makes a second call stop here, so it can't overwrite the saved positions
  // with default ones.
  if (!m.main.exists) return;
  std::string ini = SettingsPath();
  WriteRect(ini, "DebugWindow", m.main.rect);
  for (const ListWindow& w : m.windows) {
    // The title is the section name, and KuvDebugWindowCreate reads the same keys back when a
    // window of that title is created again.
    WriteInt(ini, w.title, "view", w.visible ? 1 : 0);
    WriteRect(ini, w.title, w.rect);
  }
  if (SystemCore* core = Core()) {
    WriteInt(ini, "MainWindow", "x", core->live.x);
    WriteInt(ini, "MainWindow", "y", core->live.y);
  }
  m.windows.clear();  // closes their log files
  m.main = MainWindow{};
  m.frozenSet = false;
}

void DebugWindowsForget() {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.windows.clear();
  m.main = MainWindow{};
  m.frozenSet = false;
  m.overBoxShown = false;
}

}  // namespace kuv::debug

using kuv::debug::FindWindow;
using kuv::debug::ListWindow;
using kuv::debug::Model;
using kuv::debug::TheModel;

// The result is 0 only when no window has this id; muted and hidden windows still give 1. The
// trace sink gets the text in every case.
extern "C" int KuvDebugPrintf(int id, const char* label, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  bool over = false;
  std::string text = kuv::debug::FormatBounded(kuv::debug::kPrintBuffer, format, ap, &over);
  va_end(ap);
  kuv::TraceWrite(id, label ? label : "", text);
  if (!kuv::debug::DebugMode()) return 1;
  Model& m = TheModel();
  bool box = false;
  {
    std::lock_guard<std::mutex> lock(m.mutex);
    // Tested before the lookup, so while the bit is set even an unknown id gives 1.
    if (id != 0 && (m.main.state & 1u)) return 1;
    ListWindow* w = FindWindow(m, id);
    if (!w) return 0;
    // A hidden window drops the line altogether: it is added neither to the rows nor to the
    // window's log file.
    if (!w->visible) return 1;
    // A modal box at every long trace would stall the game thread: once a run.
    box = over && !m.overBoxShown;
    // Set under the lock and before the box opens, so two threads with long lines can't both show
    // it.
    if (box) m.overBoxShown = true;
    // At 2000 rows the oldest goes before the new one is added, so the history stays at 2000.
    if (id == kuv::debug::kHistoryWindow && w->rows.size() >= kuv::debug::kHistoryRows) w->rows.pop_front();
    // Only the labelled kind has a column for the label; for the others it goes to the trace sink
    // alone.
    if (w->kind == kuv::debug::kKindLabelled)
      w->rows.push_back({label ? label : "", text});
    else
      w->rows.push_back({text, ""});
    // Counts on even when the history drops a row for each new one, where the number of rows would
    // no longer show that a line came in.
    ++w->appended;
    if (w->log) w->log->WriteLine(text);
  }
  // Shown after the lock is released; otherwise each thread that prints would wait until the box
  // is dismissed.
  if (box) host::ShowMessageBox("print string count over", "", host::kMbOk | host::kMbTopmost);
  return 1;
}

// Gives 0 for an id already in use. Outside debug mode it gives 1 and makes no window.
extern "C" int KuvDebugWindowCreate(int id, const char* title, int kind) {
  if (!kuv::debug::DebugMode()) return 1;
  Model& m = TheModel();
  std::string name = title ? title : "";
  std::string ini = kuv::debug::SettingsPath();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (FindWindow(m, id)) return 0;
  ListWindow w;
  w.id = id;
  w.title = name;
  // Only the low byte selects the kind: 0x101 is taken as 1.
  w.kind = kind & 0xFF;
  w.refreshedAt = host::NowMs();
  if (w.kind == kuv::debug::kKindLog) {
    w.log = std::make_unique<kuv::debug::LogFile>();
    // If the file can't be opened, the log stays null and the window works without one.
    if (!w.log->Open(kuv::debug::ReportFolder() + "\\" + kuv::debug::SafeFileName(name) + ".txt")) w.log.reset();
  }
  w.visible = host::IniGetInt(ini, name, "view", 1) != 0;
  w.rect = kuv::debug::ReadRect(ini, name);
  m.windows.push_front(std::move(w));
  return 1;
}

extern "C" int KuvDebugWindowDelete(int id) {
  if (!kuv::debug::DebugMode()) return 1;
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  for (auto it = m.windows.begin(); it != m.windows.end(); ++it) {
    if (it->id != id) continue;
    // The iterator is dead after the erase, so the next line compares the parameter and the loop
    // is left by return.
    m.windows.erase(it);
    // Otherwise a later window with the same id would start out frozen.
    if (m.frozenSet && m.frozen == id) m.frozenSet = false;
    return 1;
  }
  return 0;
}

namespace {
// A change to one list window: 1 done (or outside debug mode), 0 when there is none.
template <typename F>
int OnWindow(int id, F change) {
  if (!kuv::debug::DebugMode()) return 1;
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  ListWindow* w = FindWindow(m, id);
  if (!w) return 0;
  // Runs under the model's mutex, so the change must not call an export that locks it again.
  change(m, *w);
  return 1;
}
}  // namespace

extern "C" int KuvDebugWindowDeleteLog(int id) {
  // Empties the shown rows only; the log file and the appended count stay as they are.
  return OnWindow(id, [](Model&, ListWindow& w) { w.rows.clear(); });
}

extern "C" int KuvDebugWindowToggleControl(int id) {
  return OnWindow(id, [](Model&, ListWindow& w) { w.visible = !w.visible; });
}

// Keeps the pointer, not a copy: the values must stay readable until others are bound or the
// window is gone. The result is 0 whether or not the window was bound.
extern "C" int KuvDebugSetData(int id, int* values, int count) {
  if (!kuv::debug::DebugMode()) return 0;
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  ListWindow* w = FindWindow(m, id);
  if (!w || w->kind != kuv::debug::kKindWatch) return 0;
  w->values = values;
  // A null pointer or a count below 1 binds nothing, and the window shows no rows.
  w->count = values && count > 0 ? count : 0;
  w->rows.clear();
  // Index rows with an empty value hold the place until the next due refresh.
  for (int i = 0; i < w->count; ++i) w->rows.push_back({std::to_string(i), ""});
  return 0;
}

extern "C" int KuvBeginUpdate(int id) {
  return OnWindow(id, [id](Model& m, ListWindow&) {
    m.frozen = id;  // one window at a time, as the system's update lock
    m.frozenSet = true;
  });
}

// Takes no id: it releases whichever window is frozen.
extern "C" int KuvEndUpdate(void) {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.frozenSet = false;
  return 1;
}

extern "C" int KuvDebugWindowGetState(void) {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.main.exists ? static_cast<int>(m.main.state) : 0;
}

extern "C" int KuvDebugWindowSetState(int state) {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (!m.main.exists) return 0;
  m.main.state = static_cast<uint32_t>(state);
  return 1;
}

namespace {
// Stores without asking for debug mode or an open main window, but DebugWindowOpen starts from a
// fresh MainWindow, so values set before it are lost.
template <typename F>
int StoreShown(F store) {
  Model& m = TheModel();
  std::lock_guard<std::mutex> lock(m.mutex);
  store(m.main);
  return 0;
}
}  // namespace

// The status row shows the high and low halves: 0x00030005 appears as "3 / 5".
extern "C" int KuvDebugSetRegistryCount(int count) {
  return StoreShown([&](kuv::debug::MainWindow& w) { w.registryCount = count; });
}
// The address is kept and read again at each status refresh, so it must stay readable; null shows
// as 0.
extern "C" int KuvDebugSetEBP(int* value) {
  return StoreShown([&](kuv::debug::MainWindow& w) { w.ebp = value; });
}
extern "C" int KuvDebugSetESP(int* value) {
  return StoreShown([&](kuv::debug::MainWindow& w) { w.esp = value; });
}
extern "C" int KuvDebugSetSaveThumbnail(int flag) {
  return StoreShown([&](kuv::debug::MainWindow& w) { w.saveThumbnail = flag; });
}
extern "C" int KuvDebugSetStringNo(int number) {
  return StoreShown([&](kuv::debug::MainWindow& w) { w.stringNo = number; });
}

extern "C" void DebugSetActionList(const char* text) {
  StoreShown([&](kuv::debug::MainWindow& w) {
    // Leaves one of the 32 bytes for the terminator. When a double-byte character would start at
    // the 31st byte, only 30 are copied.
    std::string_view cut = kuv::debug::CutSjis(text ? text : "", sizeof w.action - 1);
    std::memcpy(w.action, cut.data(), cut.size());
    w.action[cut.size()] = '\0';
  });
}

namespace kuv::debug {
namespace {
int LogFormatted(const char* format, va_list ap) { return LogLine(FormatBounded(kLogBuffer, format, ap)); }
}  // namespace
}  // namespace kuv::debug

extern "C" int KuvErrorLogPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int result = kuv::debug::LogFormatted(format, ap);
  va_end(ap);
  return result;
}

// The same bounded line: the fixed buffer of the system's form is the bound.
extern "C" int KuvErrorLogPrintfBasic(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int result = kuv::debug::LogFormatted(format, ap);
  va_end(ap);
  return result;
}

extern "C" void KuvErrorLogPuts(void) {
  // The error code is fetched first, before the writes below can replace it.
  std::string text = kuv::debug::ErrorText(host::GetLastError());
  kuv::DebuggerWrite(text);
  kuv::debug::LogLine(text);
}

extern "C" void KuvSpriteDebugList(void) {}
extern "C" int KuvSaveScreenShot(void) { return 0; }
