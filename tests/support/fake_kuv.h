// A test double of the platform's function table. Every export records its
// call and returns zero until a test replaces the entry with its own function.
#pragma once
#include <string>
#include <vector>

#include "kuv_api.h"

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

  // Trace texts of one window.
  std::vector<std::string> TraceTexts(int window) const;
  // The fake that is installed, for the table's functions.
  static FakeKuv* Current();
};
