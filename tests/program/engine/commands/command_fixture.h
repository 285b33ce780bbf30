// Script-level runs of single commands: a builder-made script run by the
// main task on the platform double; CommandScript adds string variables set
// from the test (paths in the scratch folder) and the seen-flag state.
#pragma once
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program/engine/state/entry_file.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/dialogs.h"
#include "tests/program/engine/run/main_task_fixture.h"

// The script's lines, then a wait so that the frame ends there.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string source;
  for (const std::string& l : lines) source += l + "\n";
  return source + "wait_yield\n";
}

inline bool HasTrace(const FakeKuv& kuv, int window, const std::string& text) {
  auto t = kuv.TraceTexts(window);
  return std::find(t.begin(), t.end(), text) != t.end();
}

inline std::string Slot(const MainTask& t, int n) {
  const char* s = t.ctx->vars.stringVariables[n];
  return std::string(s, strnlen(s, kStringVariableSize));
}

struct CommandScript : MainTask {
  explicit CommandScript(const std::string& source) : MainTask(source) {}

  void SetString(int n, const std::string& text) {
    std::memset(ctx->vars.stringVariables[n], 0, kStringVariableSize);
    std::memcpy(ctx->vars.stringVariables[n], text.data(), std::min(text.size(), size_t(kStringVariableSize - 1)));
  }
  std::string String(int n) const { return Slot(*this, n); }
  std::string Path(const std::string& name) const { return folder.path() + "/" + name; }
  std::string Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  bool Traced(int window, const std::string& text) const { return HasTrace(kuv, window, text); }
  // FileSeenBits for the File.dat records and the entry-file list, as the
  // start task makes them.
  void SeenState() {
    seenBits.assign(AdvFileRecordCount(&ctx->data) / 4 + 1, 0);
    gs->fileSeenBits = seenBits.data();
    gs->fileSeenBytes = uint32_t(seenBits.size());
    AdvEntryFileRead(gs.get());
  }
  ~CommandScript() {
    AdvEntryFileRelease(gs.get());
    gs->fileSeenBits = nullptr;
  }
  std::vector<uint8_t> seenBits;

  void DebugMode() {
    kuv.table.KuvDebugIs = [] { return 1; };
  }
};
