// The display queue's flush: every queued request applied and freed in the
// order the commands ran, so that a whole scene changes in one frame.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Request opcodes: the command codes of their origins.
constexpr uint32_t kDisplayShowSet = 0x030002;
constexpr uint32_t kDisplayShowSetEx = 0x030003;
constexpr uint32_t kDisplayShowFace = 0x030014;
constexpr uint32_t kDisplayShowText = 0x030016;
constexpr uint32_t kDisplayShowDraw = 0x03002B;
constexpr uint32_t kDisplayClearTransition = 0x03000D;
constexpr uint32_t kDisplayChangeTransition = 0x030032;
constexpr uint32_t kDisplaySpriteShow = 0x03002E;
constexpr uint32_t kDisplaySpriteHide = 0x03002F;
constexpr uint32_t kDisplayButtonSet = 0x080003;
constexpr uint32_t kDisplayButtonHide = 0x080004;
constexpr uint32_t kDisplayButtonShow = 0x080005;
constexpr uint32_t kDisplayButtonToggle = 0x08000D;
constexpr uint32_t kDisplayAnimStart = 0xF0000001;

// Applies and frees every queued request, then clears the no-wait flag; 1.
int AdvDisplayQueueRun(GameContext* ctx);

// The program-wide no-wait flag: set by run_no_wait (also when run_stack
// performs one) and by the history-skip cover, cleared by every flush; while
// it is set, change and clear transitions get their layer's parameter.
bool& AdvDisplayNoWait();

// Starts an .ani player (1-128) that waits loaded; other numbers above 128
// trace "*** ERROR AdvAnimStart %d (1-128)", 0 does nothing.
void AdvAnimStart(int32_t player);

// The end of a history skip: layer 65 covered by an opaque black image of
// the screen's size, shown at once with the no-wait flag set.
void AdvHistorySkipCover(GameContext* ctx);
