// A test double of the platform's function table. Every export records its
// call and returns zero until a test replaces the entry with its own function.
#pragma once
#include <string>
#include <vector>

#include "program/kuvapi/kuv_api.h"

class FakeKuv {
 public:
  struct Trace {
    int window;
    std::string label;
    std::string text;
  };

  // Installs itself as the table in use; the destructor restores the loaded one.
  FakeKuv();
  ~FakeKuv();
  FakeKuv(const FakeKuv&) = delete;
  FakeKuv& operator=(const FakeKuv&) = delete;

  KuvApi table{};
  std::vector<std::string> calls;  // names of the exports called, in order
  std::vector<Trace> traces;       // KuvDebugPrintf lines (window id, label, text)
  std::vector<std::string> errorLog;

  // KuvFileCreate(Ex) open loose files of this folder (Shift-JIS path),
  // by the file name alone and without letter case, as the platform does.
  void ServeFilesFrom(const std::string& sjisFolder);
  std::string filesFolder;

  // Counted memory from the C heap (KuvMemoryAlloc, KuvMemoryFree,
  // KuvGetAllocCount); liveBlocks counts the blocks not yet freed.
  void ServeMemory();
  int liveBlocks = 0;

  // The list family in memory (KuvListCreate ... KuvListPrint), with nodes and
  // heads as counted blocks; serves memory as well.
  void ServeLists();

  // KuvtimeGetTime and KuvUpdateTime return now.
  void ServeClock();
  uint32_t now = 0;

  // KuvInputGetKeyOn, KuvInputGetKeyPush, KuvInputGetKeyPull, KuvInputGetKeyEx
  // (the frame's input events) and KuvInputGetWheel return these.
  void ServeInput();
  uint32_t keyOn = 0;
  uint32_t keyPush = 0;
  uint32_t keyPull = 0;
  uint32_t keyEvent = 0;
  int wheel = 0;

  // KuvTaskGetTaskData returns this block for every task.
  void ServeTaskData(void* data);
  void* taskData = nullptr;

  // Trace texts of one window.
  std::vector<std::string> TraceTexts(int window) const;
  // The fake that is installed, for the table's functions.
  static FakeKuv* Current();
};
