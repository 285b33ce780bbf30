// Loads a script image and its side tables made of the input and runs it
// for a few frames with a bounded number of instructions per step loop, the
// way the scheduler runs it (message dispatch, the script thread, the main
// step), so that mutations reach the native command handlers.
//
// Input: a flags byte, four 16-bit lengths, File.dat, Text.dat, Mem.dat and
// Point.dat (whole files with plain payloads; a '$' at byte 0 has the
// harness scramble the payload, as the builder does), then the program.
// Flags bit 0: the program is Script.src itself (its magic is forced);
// otherwise it is the step encoding of fuzz/support/vm_input.h. Bits 4-7
// are the keys held down.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/support/engine_support.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/vm_input.h"
#include "host/bytes.h"
#include "host/clock.h"
#include "program/engine/run/main_task.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/data_format.h"
#include "program/engine/state/game_state.h"
#include "program/engine/state/script_load.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/script_thread.h"
#include "program/engine/vm/vm.h"
#include "program/main/modules.h"
#include "tests/support/fake_kuv.h"

namespace {

constexpr int kFrames = 6;
constexpr uint64_t kInstructionsPerRun = 500;

std::string Script(fuzz::Input& in, bool raw) {
  std::string script;
  if (raw) {
    script = std::string(in.Rest());
    if (script.size() >= sizeof kScriptMagic) std::memcpy(script.data(), kScriptMagic, sizeof kScriptMagic);
    return script;
  }
  script.assign(kScriptHeaderSize, '\0');
  std::memcpy(script.data(), kScriptMagic, sizeof kScriptMagic);
  host::StoreLe32(reinterpret_cast<uint8_t*>(script.data()) + kScriptEntryOffset, kCodeBase);
  for (uint32_t w : vm_input::Decode(in)) vm_input::PutU32(script, w);
  return script;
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
// instruction that is not plain and after every 64 plain ones (nothing here
// can turn fast-forward on); once the budget is used up, a frame hook makes
// the loop return.
uint64_t g_budget = 0;
void HoldHook(GameContext*) {}
int Budget() {
  if (g_budget == 0 || --g_budget == 0) AdvFrameHookSet(HoldHook);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A script's sleep moves this clock instead of stopping the run.
  host::SetTestClock(0);
  fuzz::Input in(data, size);
  const uint8_t flags = in.U8();
  fuzz::WriteSideTables(in);
  fuzz::Write("Script.src", Script(in, flags & 1));

  FakeKuv kuv;
  kuv.ServeFilesFrom(fuzz::Folder());
  kuv.ServeLists();
  kuv.ServeClock();
  kuv.ServeInput();
  kuv.keyOn = flags >> 4;
  kuv.table.KuvDebugPrintf = FormatTrace;
  kuv.table.KuvErrorLogPrintf = FormatLog;
  GameState* gs = fuzz::FreshState();
  GameContext* ctx = &gs->ctx;
  kuv.ServeTaskData(gs);
  if (AdvScriptLoad(ctx)) {
    ctx->taggedList = kuv.table.KuvListCreate();
    AdvModulesInstall();
    AdvScriptReset(ctx);
    kuv.table.KuvInputGetWheel = Budget;
    for (int frame = 0; frame < kFrames; ++frame) {
      kuv.now += 16;
      kuv.keyPush = frame == 2 ? kuv.keyOn : 0;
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
    // Everything the run made goes as at the end of a game.
    AdvMainRelease(ctx);
    if (kuv.liveBlocks != 0) __builtin_trap();
  }
  AdvScriptImagesRelease(ctx);
  return 0;
}
