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
    AdvSnapshotBlocksReset();  // the engine's own blocks, whatever other tests registered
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

// A save point inside a subroutine with a value on the argument stack; the
// first pass keeps the state one way, changes everything and comes back
// the same way. The second pass copies what it finds into SystemMemory,
// which loads leave alone.
inline std::string RoundTrip(const std::string& keep, const std::string& back) {
  return R"(
    mov W2, 0
    mov U[W2], 11
    mov W2, 1023
    mov U[W2], 12
    strcpy $s3, "kept!", -1
    set_load_after_process @after
    frame_enter 2
    mov F[1], 33
    gosub @sub
    mov W2, 100
    mov S[W2], 1
    wait_yield
    end
  @sub:
    push 77
    save_point 0
    mov W2, 10
    mov W3, S[W2]
    jz @first, W3
    mov W2, 0
    mov W4, U[W2]
    mov W2, 20
    mov S[W2], W4
    mov W2, 1023
    mov W4, U[W2]
    mov W2, 21
    mov S[W2], W4
    pop W5
    mov W2, 22
    mov S[W2], W5
    mov W2, 23
    mov S[W2], F[1]
    strlen $s3 -> W4
    mov W2, 24
    mov S[W2], W4
    ret
  @first:
    mov W2, 10
    mov S[W2], 1
    )" + keep + R"(
    mov W2, 0
    mov U[W2], 99
    mov W2, 1023
    mov U[W2], 98
    mov F[1], 0
    strcpy $s3, "x", -1
    pop W5
    push 5
    push 6
    )" + back + R"(
    wait_yield
  @after:
    mov W2, 11
    add S[W2], 1
    ret
  )";
}

