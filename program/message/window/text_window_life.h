// The message window's life cycle: building it (text_init and its variants,
// the novel page), showing and hiding it with its buttons, icons and faces,
// the speaker name and its colours, the novel page's accumulation, and the
// releases.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

constexpr int32_t kTextBasePriority = 4871;
constexpr int32_t kTextNameSpriteWidth = 1024, kTextNameSpriteHeight = 64;
constexpr uint32_t kTextModeWaiting = 0x2;
constexpr int kWindowButtonStyleWord = 510;  // SystemMemory

struct TextInitArgs {
  int32_t fontSize, x, y, width, height, nameX, nameY, rubySize;
};
// Builds the window's record, mask and text and name sprites; 1.
int AdvTextInit(GameContext* ctx, const TextInitArgs& a);
// Changes the four layout fields and the platform font size only.
void AdvTextInitEx(GameContext* ctx, int32_t fontSize, int32_t width, int32_t height, int32_t rubySize);
// Novel mode 0-2; 0 when mode 1's page sprite cannot be made.
int AdvTextSetMode(GameContext* ctx, int32_t mode);
void AdvTextNovelInit(GameContext* ctx, int32_t x, int32_t y, int32_t width, int32_t bottom);
void AdvTextNovelClear(TextWindow& w);
// Appends to the novel text within its 4095 bytes, on a character boundary;
// false when it does not fit (nothing appended).
bool AdvTextNovelPut(TextWindow& w, const char* text);

// The base picture (system object 0, priority 4871) from an image operand at
// (x, y), or where the sprite places itself when both are 0x0FFFFFFF; keep 1
// also makes it the picture every loaded save uses. 0 after a failed load.
int AdvTextSetBase(GameContext* ctx, uint32_t image, int32_t x, int32_t y, int32_t keep);
// Wait icon index 0-2 (system object 1 + index, priority 4870 - index) with
// its frame animation; the old one goes deferred. 0 after a failed load.
int AdvTextSetIcon(GameContext* ctx, int32_t index, uint32_t image, int32_t x, int32_t y);

void AdvTextWindowShow(GameContext* ctx, bool visible);
void AdvTextWindowButtons(GameContext* ctx);
void AdvTextPlaceIcons(GameContext* ctx);
// Sets the current and the platform colours from the entry named exactly so.
bool AdvTextNameColour(GameContext* ctx, const char* name);
// The page's speaker name into buffer (260 bytes); 1 when there is one.
int AdvTextFetchName(GameContext* ctx, uint32_t operand, char* buffer);
void AdvTextNovelAppend(GameContext* ctx);

// Releases everything at once and zeroes the record (button group none).
void AdvTextRelease(GameContext* ctx);
// The same with deferred sprite releases, the reveal task and the novel
// object left alone; the button group is left 0.
void AdvTextUninit(GameContext* ctx);

// 1 when the window exists, else the trace "text initialize error : <name>".
bool AdvTextReadyOrTrace(GameContext* ctx, const char* command);
// The sprite size of a layout length: the next power of two.
int32_t AdvTextPowerOfTwo(int64_t v);
