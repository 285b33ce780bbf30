// Arguments, results, string and file-name operands, the memory stack and
// the read and seen bit maps. Nothing read from the script or its tables is
// trusted: an index or offset outside its table is refused, never followed.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Pushes a value; a full stack keeps it out. "stack over" (window 0) whenever
// the stack holds 64 values afterwards.
void AdvArgPush(GameContext* ctx, int32_t value);
// Pops the value pushed last; an empty stack traces "not stack" and gives 0.
int32_t AdvArgPop(GameContext* ctx);
// Writes the running command's result into its register; a result index
// outside the registers is refused ("AdvSetResult(%d): Out of Range").
void AdvSetResult(GameContext* ctx, int32_t value);

// String variable n (0-15); any other n traces
// "AdvGetVarString(%d): Out of Range" and gives an empty text.
const char* AdvGetVarString(const GameContext* ctx, int32_t n);

// Copies a text operand into dest (capacity bytes): a 32-bit word, then the
// zero-terminated text, as Text.dat entries are laid out. A string variable
// gives a zero word and its text; 0x0FFFFFFF gives zeros; other values are
// offsets into Text.dat. The rest of dest is zero-filled and its last byte is
// always 0. An offset outside the text table, or a string variable above 15,
// is refused: dest is zero-filled and the result is 0 (else 1).
int AdvGetText(char* dest, const GameContext* ctx, uint32_t operand, uint32_t capacity);

// Resolves a file-name operand into a 32-byte name (no extension). A string
// variable is upper-cased (unless it begins with "http") and, with mark,
// looked up in File.dat: found, its record is marked seen; not found, the
// name goes to the entry-file list. A record number names File.dat record r;
// with mark it is marked seen. A record outside File.dat or a string variable
// above 15 is refused: an empty name and the result 0 (else 1).
int AdvGetFileName(GameContext* ctx, char name[32], uint32_t operand, int mark);

// Binary search of the sorted File.dat records over all 32 bytes; -1 when
// absent.
int32_t AdvFileFind(const DataFileSet* data, const char name[32]);

// Number of whole records in File.dat.
uint32_t AdvFileRecordCount(const DataFileSet* data);

// FileSeenBits: a pair per record (bit 0 seen, bit 1 newly seen). Records
// outside the bit map are left alone (0).
int AdvFileSeenMark(GameState* gs, uint32_t record);
int AdvFileSeenClear(GameState* gs, uint32_t record);
// The record's pair (0-3); 0 outside the bit map.
int AdvFileSeenGet(const GameState* gs, uint32_t record);
// TextReadBits: one bit per text unit.
int AdvTextReadIs(const GameState* gs, uint32_t unit);
int AdvTextReadSet(GameState* gs, uint32_t unit);

// Saves TempMemory[0..255] on the memory stack ("push memory stack over" when
// full) / restores the last level ("pop memory stack none" when empty).
void AdvMemoryStackPush(ScriptVars* vars);
void AdvMemoryStackPop(ScriptVars* vars);

// Adds a name that File.dat does not know to the entry-file list (state 3)
// unless it is there already. The entry-file module supplies the list.
void AdvEntryFileMark(GameState* gs, const char* name);
