// Loading of Script.src and its four side tables through the platform's file
// layer (loose files or .pac entries).
#pragma once
#include <string>

#include "program/engine/state/game_state.h"

// Loads Script.src and File.dat, Text.dat, Mem.dat, Point.dat in this order.
// A failure traces its message ("script load error", "filelist load error",
// "textlist load error", "tablelist load error", "pointlist load error") to
// window 0, records it as the reason the game did not start (which ends the
// program) and returns 0. What was loaded before the failure stays for
// AdvScriptImagesRelease. The counts of File.dat and Text.dat must fit the
// records their tables hold.
int AdvScriptLoad(GameContext* ctx);

// The same load without keeping anything: the load error, or null when the
// script data would load.
const char* AdvScriptDataCheck();

// The 32-bit word at offset in the data of a file that the platform opens;
// false when it does not open or is too short. *size gets the data's size.
bool AdvPlatformFileWord(const char* name, uint32_t offset, uint32_t* value, uint32_t* size = nullptr);
// The count bytes at offset in the data of a file that the platform opens;
// false when it does not open or is too short.
bool AdvPlatformFileBytes(const char* name, uint32_t offset, uint8_t* out, uint32_t count, uint32_t* size = nullptr);

// Reads the data of a file that the platform opens into a zero-filled block
// of its size + 1 bytes from allocate (one spare byte keeps a last
// unterminated text bounded); *read is the byte count actually read. Null
// when the file does not open or allocate gives nothing.
uint8_t* AdvPlatformFileRead(const char* name, uint8_t* (*allocate)(uint32_t bytes), uint32_t* size, uint32_t* read);

// Reads the data of a file that the platform opens (search folders and
// archives, then the base folder) whole; false when it does not open or
// cannot be read.
bool AdvPlatformFileRead(const char* name, std::string* out);

// The count of a side table's header, refused (false) when the table does
// not open or cannot hold that many units of unitSize bytes.
bool AdvTableCount(const char* name, uint32_t unitSize, uint32_t* count);

// Frees the script image and the side tables.
void AdvScriptImagesRelease(GameContext* ctx);

// Code offset of label n (0 for label 0): the word at the end of Point.dat
// minus 4n. Refused (false, *offset untouched) for a number outside the
// table or a target outside the script image.
bool AdvLabelGet(const GameContext* ctx, int32_t n, uint32_t* offset);
