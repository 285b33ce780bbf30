// Loads a script image made of the input and runs it for a few frames with a
// bounded number of instructions per step loop, the way the scheduler runs it
// (message dispatch, the script thread, the main step).
//
// Input: two 16-bit lengths P and M, P bytes of Point.dat payload, M bytes of
// Mem.dat payload, then Script.src (its magic is forced, so that the loader
// gets past it).
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <cstddef>
#include <string>

#include "fuzz/fresh_state.h"
#include "program/engine/state/data_format.h"
#include "tests/support/fake_kuv.h"
#include "program/engine/state/game_state.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_load.h"
#include "program/engine/vm/script_thread.h"
#include "program/engine/vm/vm.h"
#include "program/main/modules.h"

namespace {

constexpr int kFrames = 6;
constexpr uint64_t kInstructionsPerRun = 500;

std::string g_folder;

void Cleanup() {
  for (const char* name : {"Script.src", "File.dat", "Text.dat", "Mem.dat", "Point.dat"})
    unlink((g_folder + "/" + name).c_str());
  rmdir(g_folder.c_str());
}

void Setup() {
  char tmpl[] = "/tmp/vm_fuzz_XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_folder = tmpl;
  std::atexit(Cleanup);
}

void Write(const char* name, const std::string& bytes) {
  std::ofstream f(g_folder + "/" + name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

// A side table: the 16-byte header, then the payload.
std::string Table(const uint8_t* payload, size_t size) {
  std::string t(kDataHeaderSize, '\0');
  t.append(reinterpret_cast<const char*>(payload), size);
  return t;
}

// Formats like the platform would, then drops the line.
int FormatTrace(int, const char*, const char* format, ...) {
  char line[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  return 1;
}
int FormatLog(const char* format, ...) {
  char line[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  return 1;
}

// The step loop asks for the skip word, and so for the wheel, after every
// instruction (nothing here can turn fast-forward on); once the budget is
// used up, a frame hook makes the loop return.
uint64_t g_budget = 0;
void HoldHook(GameContext*) {}
int Budget() {
  if (g_budget == 0 || --g_budget == 0) AdvFrameHookSet(HoldHook);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) Setup();
  if (size < 4) return 0;
  size_t points = data[0] | size_t(data[1]) << 8;
  size_t mem = data[2] | size_t(data[3]) << 8;
  data += 4;
  size -= 4;
  if (points > size) points = size;
  Write("Point.dat", Table(data, points));
  data += points;
  size -= points;
  if (mem > size) mem = size;
  Write("Mem.dat", Table(data, mem));
  data += mem;
  size -= mem;
  std::string script(reinterpret_cast<const char*>(data), size);
  if (script.size() >= sizeof kScriptMagic) std::memcpy(script.data(), kScriptMagic, sizeof kScriptMagic);
  Write("Script.src", script);
  static const uint8_t kText[] = {0, 0, 0, 0, 'h', 'i', 0};
  Write("Text.dat", Table(kText, sizeof kText));
  static const uint8_t kFile[32] = {'B', 'G'};
  Write("File.dat", Table(kFile, sizeof kFile));

  FakeKuv kuv;
  kuv.ServeFilesFrom(g_folder);
  kuv.ServeLists();
  kuv.ServeClock();
  kuv.table.KuvDebugPrintf = FormatTrace;
  kuv.table.KuvErrorLogPrintf = FormatLog;
  GameState* gs = FuzzFreshState();
  GameContext* ctx = &gs->ctx;
  kuv.ServeTaskData(gs);
  if (AdvScriptLoad(ctx)) {
    ctx->taggedList = kuv.table.KuvListCreate();
    AdvModulesInstall();
    AdvScriptReset(ctx);
    kuv.table.KuvInputGetWheel = Budget;
    for (int frame = 0; frame < kFrames; ++frame) {
      kuv.now += 16;
      AdvFrameHookSet(nullptr);
      g_budget = kInstructionsPerRun;
      if (frame == 3) AdvMessagePost(ctx, frame & 7, frame);
      if (AdvMessageDispatch(ctx)) continue;
      AdvFrameHookSet(nullptr);
      g_budget = kInstructionsPerRun;
      if (!AdvScriptThreadRun(ctx)) continue;
      AdvFrameHookSet(nullptr);
      g_budget = kInstructionsPerRun;
      AdvSchedulerPhaseSet(kPhaseMain);
      AdvScriptRun(ctx);
      if (ctx->cursor.pc > ctx->cursor.size) __builtin_trap();
    }
    AdvFrameHookSet(nullptr);
    AdvSchedulerPhaseSet(kPhaseMain);
    AdvTaggedListFreeAll(ctx);
    kuv.table.KuvListRelease(ctx->taggedList);
    if (kuv.liveBlocks != 0) __builtin_trap();
  }
  AdvScriptImagesRelease(ctx);
  return 0;
}
