/*
 * Keeps the words that the scheduler, the step loops and the work thread look at: the frame hook
 * and the phase as atomics, the click latch as a plain static. AdvSkipIs builds one input word
 * from the skip switches, keys and wheel, and updates the latches on the way, so calling it has
 * effects of its own.
 */
#include "program/engine/run/scheduler_words.h"

#include <atomic>
#include <cstring>

#include "program/kuvapi/kuv_api.h"

namespace {

// Both are read by the game thread and written by the work thread's
// background run.
std::atomic<AdvFrameHookFunc> g_frameHook{nullptr};
std::atomic<int32_t> g_phase{kPhaseMain};

ClickLatch g_latch{0, 0, 1, {0, 0}};

}  // namespace

// Relaxed order keeps the pointer itself whole but publishes no other data to the thread that
// calls the hook.
void AdvFrameHookSet(AdvFrameHookFunc fn) { g_frameHook.store(fn, std::memory_order_relaxed); }
AdvFrameHookFunc AdvFrameHookGet() { return g_frameHook.load(std::memory_order_relaxed); }
bool AdvFrameHookIs() { return AdvFrameHookGet() != nullptr; }

bool AdvFrameHookCall(GameContext* ctx) {
  // Loaded once, so a clear from another thread between the test and the call cannot lead to a
  // null call.
  AdvFrameHookFunc fn = AdvFrameHookGet();
  if (!fn) return false;
  fn(ctx);
  return true;
}

int32_t AdvSchedulerPhase() { return g_phase.load(std::memory_order_relaxed); }
void AdvSchedulerPhaseSet(int32_t phase) { g_phase.store(phase, std::memory_order_relaxed); }

ClickLatch& AdvClickLatch() { return g_latch; }
void AdvClickLatchClear(bool autoBytesToo) {
  g_latch.on = 0;
  g_latch.bits = 0;
  g_latch.reporting = 1;
  if (autoBytesToo) g_latch.autoAdvance[0] = g_latch.autoAdvance[1] = 0;
}
bool AdvClickLatchIs() { return g_latch.on != 0; }
bool AdvClickLatchAutoIs() { return g_latch.autoAdvance[0] && g_latch.autoAdvance[1]; }

// Gives a copy: a change takes effect only through AdvButtonHeaderPut.
ButtonSystemHeader AdvButtonHeaderGet(const GameContext* ctx) {
  ButtonSystemHeader h;
  std::memcpy(&h, &ctx->buttons, sizeof h);
  return h;
}
void AdvButtonHeaderPut(GameContext* ctx, const ButtonSystemHeader& h) {
  std::memcpy(&ctx->buttons, &h, sizeof h);
}

void AdvButtonInputLock(GameContext* ctx, uint32_t ms) {
  ButtonSystemHeader h = AdvButtonHeaderGet(ctx);
  h.lockStart = Kuv().KuvtimeGetTime();
  h.lockLength = int32_t(ms);
  AdvButtonHeaderPut(ctx, h);
}

uint32_t AdvSkipIs(GameContext* ctx) {
  ScriptState& s = ctx->state;
  if (s.sceneSkip) return ~0x20u;
  if (s.historySkip) return ~0x10u;
  KuvApi& kuv = Kuv();
  uint32_t bits = s.skipOn ? 1u : 0u;
  // Positive means turned towards the user; only the low 16 bits count.
  if (int16_t(kuv.KuvInputGetWheel()) > 0) bits |= 8u;
  uint32_t keys = AdvButtonHeaderGet(ctx).keyReleaseMode ? kuv.KuvInputGetKeyPull() : kuv.KuvInputGetKeyPush();
  uint32_t held = kuv.KuvInputGetKeyOn();
  if ((keys & kAdvanceKeys) && !(held & kKeyBitAlt)) {
    bits |= 8u;
    // Only the keys and the primary button feed this latch; a wheel turn does not.
    if (s.beginSkip) s.beginSkipLatch |= 8u;
  }
  if (held & kKeyBitCtrl) bits |= 4u;
  // A click inside a button's routine or a script thread is not latched.
  if (AdvSchedulerPhase() == kPhaseMain) {
    ClickLatch& l = g_latch;
    // With the latch on, an advance input seen in one call is still reported as 8 by later calls
    // without input, until the latch is cleared or reporting goes off.
    if (l.on) {
      l.bits |= bits & 8u;
    } else {
      l.bits = 0;
    }
    if (l.reporting && l.on) bits |= l.bits;
  }
  if (s.beginSkip) bits |= s.beginSkipLatch;
  return bits;
}

uint32_t AdvSkipIs() {
  auto* gs = static_cast<GameState*>(Kuv().KuvTaskGetTaskData(0));
  return gs ? AdvSkipIs(&gs->ctx) : 0;
}
