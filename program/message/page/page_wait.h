// The page's wait and advance: the reveal duration, the per-frame update that
// reveals the page, waits for a click, auto mode or skip and ends the page,
// the click/auto wait, the page end and auto readiness.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Mode word: the low half are phases, the high half the page variant.
constexpr uint32_t kPageRevealing = 0x1;
constexpr uint32_t kPageWaiting = 0x2;
constexpr uint32_t kPageTimedWait = 0x4;
constexpr uint32_t kPageEndRevealed = 0x8;
constexpr uint32_t kPageEndNow = 0x10;
constexpr uint32_t kPageOrdinary = 0x10000;
constexpr uint32_t kPageNoWait = 0x20000;
constexpr uint32_t kPageAtOnce = 0x40000;
constexpr uint32_t kPageNoClick = 0x80000;

// The auto wait when the window's font gives no width to divide by.
constexpr int32_t kAutoWaitBase = 500;

// h > 0: h ms; h = 0: (text width / font size) x text speed, 0 for a font
// size of 0 or below; h < 0: shown at once. The reveal starts now.
void AdvTextSetDuration(GameContext* ctx, int32_t h);
// 1 when it ended a page or handled a frame of an ordinary page; 0 when
// there was nothing to do or a no-wait page is still revealing.
int AdvTextWaitUpdate(GameContext* ctx);
void AdvTextWaitBegin(GameContext* ctx);
void AdvTextPageEnd(GameContext* ctx);
// Non-zero when auto mode may advance; an audible voice holds it.
int AdvTextAutoReady(GameContext* ctx, int current);
// The wait limit of a timed click wait.
void AdvTextWaitSet(GameContext* ctx, uint32_t start, int32_t length);
// text_end_wait: the current icon hidden unless it is the skip icon, mode 0.
void AdvTextEndWait(GameContext* ctx);

// The unclicked marks: set when a no-wait page ends in a frame without an
// advance; the click wait reads them.
void AdvTextUnclickedMarksSet(bool on);
