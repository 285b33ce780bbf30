// The backlog page: the stored lines as sprites, newest at the bottom, the
// hover highlight and voice replay, and the face and jump buttons of the
// lines (ordinary buttons of two groups the script chooses).
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Kinds of line buttons.
enum HistoryButtonKind : int32_t { kHistoryFaceButton = 0, kHistoryJumpButton = 1 };

// Opens the page: the highlight surface, the measure (scrollRange,
// contentHeight) and the page from position 0.
void AdvHistoryPageBegin(GameContext* ctx);
// Releases the shown lines and draws them again from the entry position;
// 0 (nothing shown) when position lies outside 0-count.
int AdvHistoryPageDraw(GameContext* ctx, int32_t position);
// Per frame while the page is open: line colours, the highlight under the
// mouse, and the replay of a clicked voiced line in voice slot 0.
void AdvHistoryVoiceUpdate(GameContext* ctx);
// Closes the page: every line sprite and line button, and the highlight.
void AdvHistoryPageEnd(GameContext* ctx);

// Button i of group g for a line at (x, y), shown at once; a button already
// in the slot goes first. Refused (nothing made) where the pool has no
// object for the slot.
void AdvHistoryButtonSet(GameContext* ctx, int32_t g, int32_t i, const char* image, int32_t x, int32_t y,
                         int32_t click, int32_t hover, HistoryButtonKind kind);
// As btn_release: slot i (-1 every slot) of group g, with the leave step of
// a hovered button.
void AdvHistoryButtonRelease(GameContext* ctx, int32_t g, int32_t i);

// The face image of a voice: "IC" and the two characters after "VO" when
// the first is a digit, else "IC99"; false (no face) for a voice that does
// not begin with "VO" in either case.
bool AdvHistoryFaceImage(const char* voice, char out[8]);

// Stop and release the three sounds of history_set_sound, and the face
// sound.
void AdvHistorySoundsRelease(GameContext* ctx);
void AdvHistoryFaceSoundRelease(GameContext* ctx);

// The label offset the end of a history skip jumps to (0 none).
uint32_t AdvHistoryJumpLabel(GameContext* ctx);
// The reset: an open page is closed, the sounds released, and the whole
// block zeroed.
void AdvHistoryReset(GameContext* ctx);
