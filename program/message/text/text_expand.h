// The two conversions of message texts around the layout: the expansion of
// the player-name marker (/n) and the variable markers (&f[n] SystemMemory,
// &m[n] UserMemory, &t[n] TempMemory, as full-width digits) with the tags
// left in, and the save slot's plain lines with their line feeds.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

constexpr int kTextExpandCapacity = 4096;

// Writes the expansion of in into out (capacity bytes, at most 4096 used),
// NUL-terminated and cut between characters. 1, or 0 when nothing could be
// written (no buffer). A malformed & token is copied as plain text.
int AdvTextExpand(GameContext* ctx, char* out, int capacity, const char* in);

// The save text in as plain lines that fit a box of width x height at the
// font size (line step size + 2): tags dropped, a line feed after the glyph
// that reaches the edge, and the ellipsis 0x81 0x63 in place of the last
// whole characters when the next line would not fit. out holds capacity
// bytes (at most 4096 used). Returns 1.
int AdvSaveTextWrap(char* out, int capacity, const char* in, int32_t width, int32_t height, int32_t fontSize);
