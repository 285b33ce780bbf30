// The debug windows' model: the main debug window's shown values and state
// bits, the list windows with their rows, bound values and log files, and
// the menu. Any thread changes it under its one lock; the UI thread's views
// read it at their refresh, so no caller waits for the UI thread.
#pragma once
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kuv/debug/report.h"

namespace kuv::debug {

enum ListKind : int { kKindLog = 1, kKindLabelled = 2, kKindWatch = 3 };

constexpr int kHistoryWindow = 10;
constexpr size_t kHistoryRows = 2000;
constexpr int kSeWindow = 14, kBgmWindow = 15, kBgvWindow = 19;
constexpr uint32_t kWatchRefreshMs = 1000;
constexpr uint32_t kStatusRefreshMs = 200;

enum MenuCommand : int { kMenuShowAll = 40001, kMenuHideAll = 40002, kMenuEnd = 40003 };

struct Rect {
  int32_t x = 0, y = 0, w = 300, h = 230;
};

struct Row {
  std::string first, second;  // Shift-JIS
};

struct ListWindow {
  int id = 0;
  std::string title;  // Shift-JIS
  int kind = kKindLog;
  bool visible = true;
  Rect rect;
  std::deque<Row> rows;
  uint64_t appended = 0;  // rows appended so far: a view scrolls to the newest when it grows
  int* values = nullptr;  // bound values of a kind-3 window
  int count = 0;
  uint32_t refreshedAt = 0;
  bool editing = false;  // an edit field is open: the refresh pauses
  std::unique_ptr<LogFile> log;
};

struct MenuItem {
  int id;
  std::string title;
  bool checked;
};

struct MainWindow {
  bool exists = false;
  uint32_t state = 0;  // bit 0: KuvDebugPrintf writes only to window 0
  Rect rect;
  int32_t registryCount = 0;  // two 16-bit halves
  int* ebp = nullptr;
  int* esp = nullptr;
  int32_t saveThumbnail = 0;
  int32_t stringNo = 0;
  char action[32] = {};
  std::vector<Row> status;  // the 13 status rows, as last refreshed
  uint32_t refreshedAt = 0;
};

struct Model {
  std::mutex mutex;
  MainWindow main;
  std::list<ListWindow> windows;  // newest first
  int frozen = 0;                 // id whose repaint is frozen (KuvBeginUpdate), 0 none
  bool frozenSet = false;
  bool overBoxShown = false;      // "print string count over" is shown once per run
};

Model& TheModel();

// Under the model's lock.
ListWindow* FindWindow(Model& m, int id);

// The menu as it stands: one item per list window, newest at the top.
std::vector<MenuItem> MenuItems();
// A menu command of the main debug window (40001-40003, else a window id).
void RunMenuCommand(int command);

// Kind-3 rows and the main window's status rows, refreshed when due at now
// (UI thread; test clock in tests).
void RefreshDue(uint32_t now);
// The rows of a kind-3 window now (without waiting for its refresh).
std::vector<Row> WatchRows(const ListWindow& w);
// An edit of a kind-3 row: opened, and ended with the text to store (or
// cancelled with none).
bool BeginEdit(int id, int row);
void EndEdit(int id, int row, const std::string* text);

// Life cycle entries: the report folder and log.txt, the main debug window,
// the end (positions written, list windows destroyed), the log closed.
void DebugReportOpen();
// The main debug window and window 0 "system"; true when setting.ini gives
// the game window's position ([MainWindow], defaults x and y as passed).
bool DebugWindowOpen(int32_t* x, int32_t* y);
void DebugWindowsClose();
void DebugReportClose();
// Forgets the windows without writing their positions.
void DebugWindowsForget();

// The data row sources the platform's other families provide; the defaults
// answer nothing.
struct DebugSources {
  // Parameter n of a sound channel (type, index, n) as KuvSoundGetParamByType.
  int (*soundParam)(int type, int index, int n);
  // Free texture memory in MiB; -1 without a device that has it.
  int (*textureMemoryMb)();
  // The GPU device's camera: position, look-at point and up vector; false
  // without a device that has a camera.
  bool (*getCamera)(float from[3], float at[3], float up[3]);
  bool (*setCamera)(const float from[3], const float at[3], const float up[3]);
};
const DebugSources& Sources();
void SetSources(const DebugSources* sources);  // null: the defaults


}  // namespace kuv::debug
