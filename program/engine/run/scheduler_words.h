// The words through which the scheduler and the step loops see each other:
// the frame hook, the scheduler phase and the skip word.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// One function slot: while it is set, it replaces the scheduler each frame
// and the step loop does not run (an asynchronous operation is pending).
using AdvFrameHookFunc = void (*)(GameContext* ctx);
void AdvFrameHookSet(AdvFrameHookFunc fn);  // null clears
AdvFrameHookFunc AdvFrameHookGet();
bool AdvFrameHookIs();
// Calls the hook when one is set; whether it was.
bool AdvFrameHookCall(GameContext* ctx);

// Who runs the script at the moment.
enum SchedulerPhase : int32_t {
  kPhaseMain = 0,
  kPhaseThread = 1,
  kPhaseButton = 2,
  kPhaseSystemButton = 3,
  kPhaseBackground = 4,  // the work thread's background run
};
int32_t AdvSchedulerPhase();
void AdvSchedulerPhaseSet(int32_t phase);

// The message window's click latch: an advance input seen during the main
// step is latched while the latch is on and reported while reporting is on.
// The text commands turn it on; the scheduler, the reset, the wait commands
// and load clear it.
struct ClickLatch {
  int32_t on;
  uint32_t bits;
  int32_t reporting;
  uint8_t autoAdvance[2];
};
ClickLatch& AdvClickLatch();
// Latch off, no bits, reporting on, and both auto-advance bytes 0 unless
// they are kept.
void AdvClickLatchClear(bool autoBytesToo = true);
// The latch is on; both auto-advance bytes are set.
bool AdvClickLatchIs();
bool AdvClickLatchAutoIs();

// The header of the ButtonSystem, read and written as its stored words.
struct ButtonSystemHeader {
  int32_t keyReleaseMode;  // non-zero: AdvSkipIs reads released keys
  uint32_t lockStart;      // input lock: buttons ignore input until start + length
  int32_t lockLength;
  int32_t runSkip;         // non-zero: the scheduler tests no buttons
};
static_assert(sizeof(ButtonSystemHeader) == 16);
ButtonSystemHeader AdvButtonHeaderGet(const GameContext* ctx);
void AdvButtonHeaderPut(GameContext* ctx, const ButtonSystemHeader& h);
// Buttons ignore input for ms from now.
void AdvButtonInputLock(GameContext* ctx, uint32_t ms);

// Key bits of the platform's key words.
constexpr uint32_t kKeyBitCtrl = 1u << 3;
constexpr uint32_t kKeyBitAlt = 1u << 5;
constexpr uint32_t kAdvanceKeys = 0x800006u;  // Space, Enter, primary button

// The skip and input word: 0x01 skip on, 0x04 Ctrl held, 0x08 an advance
// input this frame (wheel towards the user, or Space, Enter or the primary
// button without Alt). A scene skip reports every bit but 0x20, a history
// skip every bit but 0x10, so 0x30 means fast-forward. In the main phase it
// feeds and reports the click latch; with begin-skip on it collects the
// advance bit in the begin-skip latch.
uint32_t AdvSkipIs(GameContext* ctx);
// The same for the main task's state (KuvTaskGetTaskData); 0 without one.
uint32_t AdvSkipIs();

constexpr uint32_t kSkipFastForward = 0x30;
inline bool AdvFastForwardIs(GameContext* ctx) { return (AdvSkipIs(ctx) & kSkipFastForward) != 0; }
