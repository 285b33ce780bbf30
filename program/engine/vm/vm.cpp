#include "program/engine/run/render_lock.h"
#include "program/engine/vm/vm.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "program/engine/vm/command_list.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/state/data_format.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/save/snapshot.h"
#include "program/kuvapi/kuv_api.h"
#include "program/engine/vm/operand.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "host/sjis.h"
#include "program/engine/system/game_end.h"

namespace {

// The running and busy words are shared by the two step loops.
std::atomic_ref<uint32_t> Running(GameContext* ctx) { return std::atomic_ref<uint32_t>(ctx->cursor.running); }
std::atomic_ref<uint32_t> Busy(GameContext* ctx) { return std::atomic_ref<uint32_t>(ctx->cursor.busy); }

// ---------------------------------------------------------------------------
// Arithmetic on 32-bit words: wrap-around as on a 32-bit machine, and defined
// for every input.
int32_t Wrap(uint32_t v) { return int32_t(v); }
int32_t Mov(int32_t, int32_t b) { return b; }
int32_t Add(int32_t a, int32_t b) { return Wrap(uint32_t(a) + uint32_t(b)); }
int32_t Sub(int32_t a, int32_t b) { return Wrap(uint32_t(a) - uint32_t(b)); }
int32_t Mul(int32_t a, int32_t b) { return Wrap(uint32_t(a) * uint32_t(b)); }
// b != 0: the callers leave the destination alone for a divisor of 0.
// INT_MIN / -1 wraps to INT_MIN, and its remainder is 0.
int32_t Div(int32_t a, int32_t b) { return b == -1 ? Wrap(0u - uint32_t(a)) : a / b; }
int32_t Mod(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
int32_t And(int32_t a, int32_t b) { return a & b; }
int32_t Or(int32_t a, int32_t b) { return a | b; }
int32_t Xor(int32_t a, int32_t b) { return a ^ b; }
int32_t Shl(int32_t a, int32_t b) { return Wrap(uint32_t(a) << (b & 31)); }
int32_t Shr(int32_t a, int32_t b) { return a >> (b & 31); }  // arithmetic
int32_t Eq(int32_t a, int32_t b) { return a == b; }
int32_t Ne(int32_t a, int32_t b) { return a != b; }
int32_t Le(int32_t a, int32_t b) { return a <= b; }
int32_t Ge(int32_t a, int32_t b) { return a >= b; }
int32_t Lt(int32_t a, int32_t b) { return a < b; }
int32_t Gt(int32_t a, int32_t b) { return a > b; }
int32_t Lor(int32_t a, int32_t b) { return a != 0 || b != 0; }
int32_t Land(int32_t a, int32_t b) { return a != 0 && b != 0; }

// dst, src: the destination is decoded first. Both are decoded before either
// is checked, so that a refused operand still leaves pc after the instruction.
// Handlers the step loop takes in line (see Dispatch).
#define KUV_VM_INLINE __attribute__((always_inline)) inline

template <int32_t (*Op)(int32_t, int32_t), bool kZeroDivisorIsNoop = false>
KUV_VM_INLINE int Binary(GameContext* ctx) {
  int32_t* dst = AdvOperandDecode(ctx);
  int32_t* src = AdvOperandDecode(ctx);
  if (!dst || !src) return 0;
  if (kZeroDivisorIsNoop && *src == 0) return 1;
  *dst = Op(*dst, *src);
  return 1;
}

// A raw register index in the low half of the word.
KUV_VM_INLINE int32_t* RawRegister(GameContext* ctx) {
  uint32_t word = 0;
  if (!AdvFetchWord(ctx, &word)) return nullptr;
  uint32_t n = word & 0xFFFFu;
  return n < uint32_t(kWorkRegisterCount) ? &ctx->vars.workRegisters[n] : nullptr;
}

KUV_VM_INLINE int OpNot(GameContext* ctx) {
  int32_t* w = RawRegister(ctx);
  if (!w) return 0;
  *w = *w == 0;
  return 1;
}

KUV_VM_INLINE int OpNeg(GameContext* ctx) {
  int32_t* w = RawRegister(ctx);
  if (!w) return 0;
  *w = Wrap(0u - uint32_t(*w));
  return 1;
}

KUV_VM_INLINE int OpJmp(GameContext* ctx) {
  int32_t* label = AdvOperandDecode(ctx);
  if (!label) return 0;
  AdvScriptJumpLabel(ctx, *label);
  return 1;
}

KUV_VM_INLINE int OpJz(GameContext* ctx) {
  // The label word is taken as it stands, whatever its kind bits.
  uint32_t label = 0;
  if (!AdvFetchWord(ctx, &label)) return 0;
  int32_t* value = AdvOperandDecode(ctx);
  if (!value) return 0;
  if (*value == 0) AdvScriptJumpLabel(ctx, int32_t(label));
  return 1;
}

int OpGosub(GameContext* ctx) {
  ScriptCursor& c = ctx->cursor;
  int32_t* label = AdvOperandDecode(ctx);
  if (!label) return 0;
  uint32_t offset = 0;
  if (!AdvLabelGet(ctx, *label, &offset)) {
    AdvScriptStop(ctx, "jump to a label outside the script");
    return 1;
  }
  uint32_t back = c.pc;
  // A lost entry is logged; the jump still happens.
  AdvDataEntryPush(ctx, kListReturn, back, kEntryGosub);
  c.pc = c.codeBase + offset;
  if (KuvTracesRead())
    Kuv().KuvDebugPrintf(10, "", "gosub %d [%d] stack(%d)", int32_t(back), int32_t(c.pc), ctx->vars.argIndex);
  return 1;
}

int OpEnd(GameContext* ctx) {
  Kuv().KuvEnd();
  ctx->cursor.stop = 1;
  return 1;
}

KUV_VM_INLINE int OpNop(GameContext*) { return 1; }

int OpRet(GameContext* ctx) {
  ScriptCursor& c = ctx->cursor;
  ScriptThreadState& thread = ctx->thread;
  // Entries of push_data_entry end a script-thread run, whatever their type.
  DataEntry* e = AdvDataEntryPop(ctx, kListDataEntry);
  bool quiet = false;
  if (e) {
    if (thread.runningCount > 0) --thread.runningCount;
    c.stop = 1;
    quiet = true;
  } else {
    e = AdvDataEntryPop(ctx, kListReturn);
    if (!e) {
      AdvScriptReset(ctx);
      c.pc = c.entryPc;
      // The restart ends the step: a script that comes back to this ret
      // would otherwise loop here without end. It goes on next frame.
      c.stop = 1;
      std::memset(&ctx->systemButtons, 0, sizeof ctx->systemButtons);
      const char* text = SJ("戻り先がないので始めから開始します %x").c_str();
      Kuv().KuvDebugPrintf(0, "", text, c.pc);
      Kuv().KuvDebugPrintf(10, "", text, c.pc);
      return 1;
    }
    switch (e->type) {
      case kEntryButton:
      case kEntryHook:
        c.stop = 1;
        break;
      case kEntryThread:
        c.stop = 1;
        if (thread.runningCount > 0) --thread.runningCount;
        quiet = true;
        break;
      default:
        break;
    }
  }
  // Frame pairs that a command asked to unwind. Past 33 pairs the argument
  // stack (64 values) is empty and further pops change nothing but traces.
  ScriptVars& v = ctx->vars;
  int32_t pairs = ctx->state.unwindFramePairs;
  if (pairs > kArgStackSize / 2 + 1) pairs = kArgStackSize / 2 + 1;
  for (int32_t i = 0; i < pairs; ++i) {
    v.frameBase = AdvArgPop(ctx);
    v.frameTop = AdvArgPop(ctx);
  }
  ctx->state.unwindFramePairs = 0;
  c.pc = e->value;
  Kuv().KuvMemoryFree(e);
  if (!quiet && KuvTracesRead()) {
    Kuv().KuvDebugPrintf(10, "", "ret [%d] stack(%d)", int32_t(c.pc), v.argIndex);
    Kuv().KuvDebugPrintf(10, "", "");
  }
  return 1;
}

int OpReset(GameContext* ctx) {
  AdvEngineHooks().display.queueRun(ctx);
  AdvScriptReset(ctx);
  return 1;
}

KUV_VM_INLINE int OpPop(GameContext* ctx) {
  int32_t* dst = AdvOperandDecode(ctx);
  // The value leaves the stack even when the destination is refused.
  int32_t value = AdvArgPop(ctx);
  if (!dst) return 0;
  *dst = value;
  return 1;
}

KUV_VM_INLINE int OpPush(GameContext* ctx) {
  int32_t* src = AdvOperandDecode(ctx);
  if (!src) return 0;
  AdvArgPush(ctx, *src);
  return 1;
}

int OpFrameEnter(GameContext* ctx) {
  int32_t* count = AdvOperandDecode(ctx);
  if (!count) return 0;
  int32_t n = *count;
  // More locals than the frame area holds is no frame: refused untouched.
  if (n > kFrameLocalCount) return 0;
  ScriptVars& v = ctx->vars;
  for (int32_t i = 0; i < n; ++i) {
    int32_t value = AdvArgPop(ctx);
    // The top moves on even where the area ends, so frame_leave stays paired.
    if (v.frameTop >= 0 && v.frameTop < kFrameLocalCount) v.frameLocals[v.frameTop] = value;
    v.frameTop = Add(v.frameTop, 1);
  }
  AdvArgPush(ctx, v.frameTop);
  return 1;
}

int OpFrameLeave(GameContext* ctx) {
  int32_t* count = AdvOperandDecode(ctx);
  if (!count) return 0;
  ScriptVars& v = ctx->vars;
  v.frameTop = Sub(v.frameTop, *count);
  AdvArgPop(ctx);
  return 1;
}

constexpr OpcodeHandler kOpcodes[kOpcodeSlots] = {
    nullptr,
    Binary<Mov>,
    Binary<Add>,
    Binary<Sub>,
    Binary<Mul>,
    Binary<Div, true>,
    Binary<And>,
    Binary<Or>,
    Binary<Xor>,
    OpJmp,
    OpJz,
    OpGosub,
    Binary<Eq>,
    Binary<Ne>,
    Binary<Le>,
    Binary<Ge>,
    Binary<Lt>,
    Binary<Gt>,
    Binary<Lor>,
    Binary<Land>,
    OpNot,
    OpEnd,
    OpNop,
    AdvCallNative,
    OpRet,
    OpReset,
    Binary<Mod, true>,
    Binary<Shl>,
    Binary<Shr>,
    OpNeg,
    OpPop,
    OpPush,
    OpFrameEnter,
    OpFrameLeave,
};

// Operand words of each opcode, from the command list.
constexpr auto kOperandWords = [] {
  struct Table {
    uint8_t words[kOpcodeSlots];
  } t{};
  struct Entry {
    uint32_t code;
    int argc;
  };
  constexpr Entry list[] = {
#define CMD(code, group, ident, name, argc, args, named) {code, argc},
#include "program/engine/vm/commands.def"
#undef CMD
  };
  for (const Entry& e : list)
    if (e.code >> 16 == kOpcodeGroup && (e.code & 0xFFFFu) < kOpcodeSlots) t.words[e.code & 0xFFFFu] = uint8_t(e.argc);
  return t;
}();

// The handler of opcode index (1 to kOpcodeSlots - 1), called directly so
// that the compiler inlines each one into the step loop.
KUV_VM_INLINE int Dispatch(GameContext* ctx, uint32_t index) {
  switch (index) {
#define KUV_OP(i) \
  case i:         \
    return kOpcodes[i](ctx);
    KUV_OP(1) KUV_OP(2) KUV_OP(3) KUV_OP(4) KUV_OP(5) KUV_OP(6) KUV_OP(7) KUV_OP(8) KUV_OP(9) KUV_OP(10) KUV_OP(11)
    KUV_OP(12) KUV_OP(13) KUV_OP(14) KUV_OP(15) KUV_OP(16) KUV_OP(17) KUV_OP(18) KUV_OP(19) KUV_OP(20) KUV_OP(21)
    KUV_OP(22) KUV_OP(23) KUV_OP(24) KUV_OP(25) KUV_OP(26) KUV_OP(27) KUV_OP(28) KUV_OP(29) KUV_OP(30) KUV_OP(31)
    KUV_OP(32) KUV_OP(33)
#undef KUV_OP
    default:
      return kOpcodes[index](ctx);
  }
}
static_assert(kOpcodeSlots == 34, "Dispatch names every opcode");

// Opcodes that touch only the script's own words (registers, memories, the
// argument stack, pc and the return list): they set no stop flag, install no
// frame hook and change no skip state, so the step loop goes straight on
// after them.
constexpr uint64_t kPlainOpcodes = [] {
  uint64_t bits = 0;
  for (uint32_t i = 1; i < kOpcodeSlots; ++i)
    if (i != 21 && i != 23 && i != 24 && i != 25) bits |= uint64_t{1} << i;  // end, call, ret, reset
  return bits;
}();

enum StepResult { kStepEnd = 0, kStepDone = 1, kStepPlain = 2 };

// Plain instructions run between two reads of the skip word at most.
constexpr uint32_t kPlainRunBetweenReads = 64;

// Fetches and runs the instruction at pc. kStepEnd when the run had to end
// (pc outside the image, an instruction cut off).
__attribute__((always_inline)) inline StepResult RunInstruction(GameContext* ctx, bool workThread) {
  ScriptCursor& c = ctx->cursor;
  uint32_t word = 0;
  if (!AdvFetchWord(ctx, &word)) {
    AdvScriptStop(ctx, "program counter outside the script");
    return kStepEnd;
  }
  c.command = word;
  if (CommandGroupOf(word) != kOpcodeGroup) {
    KuvApi& kuv = Kuv();
    const char* text = workThread ? SJ("[%d]内部コマンドエラー2 code = [0x%08X]").c_str()
                                  : SJ("[%d]内部コマンドエラー1 code = [0x%08X]").c_str();
    kuv.KuvDebugPrintf(0, "", text, int32_t(c.pc), word);
    kuv.KuvDebugPrintf(10, "", text, int32_t(c.pc), word);
    return kStepPlain;
  }
  uint32_t index = CommandIndexOf(word);
  int result = 0;
  if (index != 0 && index < kOpcodeSlots) {
    if (c.size - c.pc < 4u * kOperandWords.words[index]) {
      AdvScriptStop(ctx, "instruction cut off by the end of the script");
      return kStepEnd;
    }
    result = Dispatch(ctx, index);
  }
  // A native call leaves its command code in the command word.
  if (!result) Kuv().KuvDebugPrintf(0, "", SJ("[%d]内部エラー code = [0x%08X]").c_str(), int32_t(c.pc), c.command);
  return index < kOpcodeSlots && (kPlainOpcodes >> index & 1u) ? kStepPlain : kStepDone;
}

// The end of a history skip, reached when pc lies within 12 bytes of its
// target.
void HistorySkipEnd(GameContext* ctx) {
  ScriptCursor& c = ctx->cursor;
  SaveState& save = ctx->save;
  EngineHooks& hooks = AdvEngineHooks();
  Kuv().KuvDebugPrintf(10, "", "history_skip end [%x:%x]", ctx->state.historySkipTarget, c.pc);
  AdvDumpRetStack(ctx);
  save.previousLength = 0;
  if (!save.savePointLock) {
    save.scriptPoint = c.pc;
    save.position = 0;
    hooks.snapshot.capture(ctx);
  }
  if (uint32_t label = hooks.history.jumpLabel(ctx)) {
    AdvScriptReset(ctx);
    save.lengthMark = save.position;
    save.position = 0;
    hooks.snapshot.restore(ctx);
    save.snapshotValid = 1;
    AdvButtonInputLock(ctx, 100);
    AdvDataEntryPush(ctx, kListReturn, c.pc, kEntryGosub);
    AdvScriptJump(ctx, label);
  }
  ctx->state.historySkip = 0;
  hooks.history.skipCover(ctx);
  AdvAfterLoadFollow(ctx);
}

}  // namespace

int AdvScriptRun(GameContext* ctx) {
  ScriptCursor& c = ctx->cursor;
  if (AdvFrameHookIs() || Busy(ctx).load()) return 1;
  Running(ctx).store(1);
  // The skip and input word is read only where it decides something: after
  // an instruction that set the stop flag or left a frame hook pending, and
  // once when the loop ends otherwise, so that the click and begin-skip
  // latches see this frame's input as they did when it was read after every
  // instruction (the input does not change within a step, and each reader
  // of the latches reads the word first). Fast-forward needs no read: its
  // word is fixed and ignores the stop flag.
  bool unread = false;
  auto readSkipWord = [&] {
    if (unread) AdvSkipIs(ctx);
    unread = false;
  };
  // A frame hook, a stop flag, a new script point and a history skip appear
  // only through an instruction that is not plain, looked at after it.
  auto waitingPc = [&] {
    // The waiting command at the newest script point is not run again.
    uint32_t points = c.count < uint32_t(kScriptPointCount) ? c.count : kScriptPointCount;
    return points ? uint64_t{c.points[points - 1]} : ~uint64_t{0};
  };
  uint64_t waiting = waitingPc();
  uint32_t plainLeft = kPlainRunBetweenReads;
  bool historySkip = ctx->state.historySkip != 0;
  for (;;) {
    if (c.pc == c.size || c.pc == waiting) break;
    c.lastPc = c.pc;
    if (historySkip && c.pc - ctx->state.historySkipTarget < 12u) {
      readSkipWord();
      HistorySkipEnd(ctx);
      break;
    }
    c.stop = 0;
    const StepResult step = RunInstruction(ctx, false);
    if (step == kStepEnd) break;
    if (step == kStepPlain) {
      unread = true;
      // A long run of plain instructions (a loop of the script's own) still
      // reads the word every so often, so that whatever watches the input
      // can hold a loop that would not end within the step.
      if (--plainLeft == 0) {
        plainLeft = kPlainRunBetweenReads;
        readSkipWord();
        if (AdvFrameHookIs()) return 1;
      }
      continue;
    }
    waiting = waitingPc();
    historySkip = ctx->state.historySkip != 0;
    // Fast-forward (a scene or history skip) ignores the stop flag of
    // waiting commands.
    if (ctx->state.sceneSkip || ctx->state.historySkip) {
      if (AdvFrameHookIs()) {
        const std::string& text = SJ("★エラー スキップ中に非同期関数が動作しています!!!");
        Kuv().KuvDebugPrintf(0, "", "%s", text.c_str());
        std::fprintf(stderr, "%s\n", text.c_str());
        return 1;
      }
      continue;
    }
    unread = true;
    if (c.stop || AdvFrameHookIs()) {
      readSkipWord();
      if (c.stop) break;
      return 1;
    }
  }
  readSkipWord();
  Running(ctx).store(0);
  return Busy(ctx).load() ? 0 : 1;
}

const OpcodeHandler* AdvOpcodeTable() { return kOpcodes; }

uint32_t AdvOpcodeOperandWords(uint32_t index) { return index < kOpcodeSlots ? kOperandWords.words[index] : 0; }

int AdvCallNative(GameContext* ctx) {
  uint32_t code = 0, result = 0;
  if (!AdvFetchWord(ctx, &code) || !AdvFetchWord(ctx, &result)) return 0;
  ctx->vars.resultIndex = int32_t(result);
  ctx->cursor.command = code;
  CommandHandler handler = AdvCommandTable().Find(code);
  return handler ? handler(ctx) : 0;
}

void AdvScriptRunWork(void* arg) {
  auto* ctx = static_cast<GameContext*>(arg);
  while (Running(ctx).load() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  AdvSchedulerPhaseSet(kPhaseBackground);
  Running(ctx).store(1);
  while (Busy(ctx).load()) {
    AdvRenderLockEnter();
    bool going = RunInstruction(ctx, true) != kStepEnd;
    AdvRenderLockLeave();
    // A run that cannot go on gives the script back to the game thread.
    if (!going) Busy(ctx).store(0);
  }
  Running(ctx).store(0);
}

int AdvScriptRetry(GameContext* ctx) {
  if (AdvFastForwardIs(ctx)) return 0;
  ScriptCursor& c = ctx->cursor;
  if (c.pc < kCallNativeLength) return 0;
  c.pc -= kCallNativeLength;
  return 1;
}

void AdvScriptStop(GameContext* ctx, const char* why) {
  ScriptCursor& c = ctx->cursor;
  char line[160];
  std::snprintf(line, sizeof line, "[%d]script stopped: %s", int32_t(c.pc), why);
  Kuv().KuvDebugPrintf(0, "", "%s", line);
  // The reason the game ends: the main update ends it once it sees the stop.
  AdvGameFailNote(GameFailure::kStopped, line);
  c.pc = c.size;
}

bool AdvScriptJump(GameContext* ctx, uint32_t offset) {
  ScriptCursor& c = ctx->cursor;
  if (uint64_t(c.codeBase) + offset > c.size) {
    AdvScriptStop(ctx, "jump outside the script");
    return false;
  }
  c.pc = c.codeBase + offset;
  return true;
}

bool AdvScriptJumpLabel(GameContext* ctx, int32_t label) {
  uint32_t offset = 0;
  if (!AdvLabelGet(ctx, label, &offset)) {
    AdvScriptStop(ctx, "jump to a label outside the script");
    return false;
  }
  ctx->cursor.pc = ctx->cursor.codeBase + offset;
  return true;
}
