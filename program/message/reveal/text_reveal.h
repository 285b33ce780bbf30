// The message window's per-frame reveal and the looping reveal task
// "AdvTextTimeCheckTask" that scripts start for one text line of their own.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"
#include <vector>

#include "program/message/text/text_layout.h"
#include "program/message/window/text_window.h"

// Advances the window's reveal (complete: show it all); 1 when the page is
// fully shown.
int AdvTextRevealStep(GameContext* ctx, bool complete);
// The position the window's step applies at now (complete: text width + 64);
// done is set when the duration has passed.
int32_t AdvTextRevealPosition(GameContext* ctx, bool complete, bool* done);

// The data of one reveal task, as the platform allocates it zero-filled.
#pragma pack(push, 4)
struct TextRevealTaskData {
  KuvHandle sprite;
  int32_t x, y;
  int32_t pauseDuration;
  uint32_t pauseStart;
  int32_t length;  // the reveal length of the text
  int32_t position;
  int32_t running;
  uint16_t fontSize, fontType, fontEffect;
  char text[4098];
  uint32_t revealStart;
  TextRevealMask mask;
};
#pragma pack(pop)
static_assert(sizeof(TextRevealTaskData) == 4172);

// Creates the task as the first child of the current task, its text drawn
// and masked; 0 when the platform cannot create it.
KuvHandle AdvTextRevealTaskCreate(GameContext* ctx, const char* text, int32_t x, int32_t y, int32_t width,
                                  int32_t height);
// Ends the window's reveal task at once (it releases in the same walk).
void AdvTextRevealTaskStop(GameContext* ctx);
// Hides the task's text again and applies its position (not while pausing).
void AdvTextRevealTaskReset(GameContext* ctx);
// The data of the running task, null when there is none.
TextRevealTaskData* AdvTextRevealTaskData(GameContext* ctx);

// The task's steps, for tests that drive it without the platform's walk.
void AdvTextRevealTaskStart(void* data);
void AdvTextRevealTaskPause(void* data);
void AdvTextRevealTaskReveal(void* data);
void AdvTextRevealTaskRelease(void* data);
// The glyphs of the task's text.
std::vector<GlyphRect>& AdvTaskGlyphList();
