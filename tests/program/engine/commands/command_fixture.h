// Script-level runs of single commands: a builder-made script run for one
// frame by the main task on the platform double.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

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
