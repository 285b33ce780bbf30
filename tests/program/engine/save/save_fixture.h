// Snapshot tests on the main task over the platform double: a 320x180
// virtual screen (thumbnails of 32x18), the save folder in the test's
// folder, and a thumbnail read-back that paints a known pattern.
#pragma once
#include <string>

#include "host/bytes.h"
#include "host/file.h"
#include "program/engine/save/save_file.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/vm/return_list.h"
#include "tests/program/engine/run/main_task_fixture.h"

constexpr int kThumbBytes = 32 * 18 * 4;

// Little-endian words appended one by one: the bytes a test expects.
struct ExpectedBytes {
  std::string bytes;
  ExpectedBytes& Word(uint32_t v) {
    char b[4];
    host::StoreLe32(b, v);
    bytes.append(b, 4);
    return *this;
  }
  ExpectedBytes& Raw(const void* p, size_t n) {
    bytes.append(static_cast<const char*>(p), n);
    return *this;
  }
};

inline uint32_t g_thumbPaint = 0;

struct SaveTask : MainTask {
  explicit SaveTask(const std::string& source = "wait_yield\n") : MainTask(source) {
    g_thumbPaint = 0x11223344;
    kuv.table.KuvThumbnailCreate = [](uint32_t* out, int, int w, int h) {
      for (int i = 0; i < w * h; ++i) out[i] = g_thumbPaint;
      return 1;
    };
    kuv.table.KuvThumbnailCreateMosaic = [](uint32_t* out, int, int w, int h, int) {
      for (int i = 0; i < w * h; ++i) out[i] = ~g_thumbPaint;
      return 1;
    };
  }
  SaveState& save() { return ctx->save; }
  // The snapshot now in buffer 1.
  std::string Snapshot() { return std::string(reinterpret_cast<char*>(save().buffer1), save().position); }
  void Capture(uint32_t point = 0x40) {
    save().scriptPoint = point;
    save().position = 0;
    AdvSnapshotCapture(ctx);
  }
  // Reset, then restore what buffer 1 holds up to its length.
  void ResetAndRestore(uint32_t length) {
    AdvScriptReset(ctx);
    save().lengthMark = length;
    save().position = 0;
    AdvSnapshotRestore(ctx);
  }
  bool Traced(int window, const std::string& text) const {
    for (const std::string& t : kuv.TraceTexts(window))
      if (t == text) return true;
    return false;
  }
  std::string SaveFile(const std::string& name) const {
    std::string bytes;
    host::ReadWholeFile(folder.path() + "/" + name, bytes);
    return bytes;
  }
};
