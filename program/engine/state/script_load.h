// Loading of Script.src and its four side tables through the platform's file
// layer (loose files or .pac entries).
#pragma once
#include "program/engine/state/game_state.h"

// Loads Script.src and File.dat, Text.dat, Mem.dat, Point.dat in this order.
// A failure traces its message ("script load error", "filelist load error",
// "textlist load error", "tablelist load error", "pointlist load error") to
// window 0 and returns 0; the caller ends the program. What was loaded
// before the failure stays for AdvScriptImagesRelease.
int AdvScriptLoad(GameContext* ctx);

// Frees the script image and the side tables.
void AdvScriptImagesRelease(GameContext* ctx);

// Code offset of label n (0 for label 0): the word at the end of Point.dat
// minus 4n. Refused (false, *offset untouched) for a number outside the
// table or a target outside the script image.
bool AdvLabelGet(const GameContext* ctx, int32_t n, uint32_t* offset);
