// The word run-length code that keeps the previous snapshot in buffer 2.
//
// The input is read as 32-bit words (its length rounded up to a multiple of
// 4). The code is a sequence of groups: a flag byte, then up to 8 items. An
// item is a literal word, followed by a count byte (1-255: further copies of
// the literal) when the flag bit of the item is set; bit 0 belongs to the
// group's first item.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Codes length bytes (whole words read, the last one padded from the input)
// into out; the bytes written, or 0 when the code does not fit capacity.
uint32_t AdvWordRunCompress(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t capacity);
// Decodes size bytes of code into out; the bytes written, never more than
// capacity (a code that runs past it stops there).
uint32_t AdvWordRunExpand(const uint8_t* code, uint32_t size, uint8_t* out, uint32_t capacity);

// Keeps the snapshot in buffer 1 (its length is the position) as the
// previous one in buffer 2. A code that does not fit buffer 2 keeps none
// ("save buffer over").
void AdvSnapshotCompress(SaveState* save);
// Expands the previous snapshot into buffer 1: position 0, length mark = the
// previous length.
void AdvSnapshotExpand(SaveState* save);
