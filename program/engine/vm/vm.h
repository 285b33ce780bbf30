// The script VM: the opcodes of command group 1, the native-command call and
// the two step loops (the game thread's and the work thread's background run).
//
// Nothing in the image is trusted: an instruction cut off by the end of the
// image, a program counter outside it or a jump to a label outside it ends
// the run with a trace (the program counter is put at the image's end, where
// the step loop stops), and an operand that names a cell outside its area
// makes the instruction an internal error that changes nothing.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// 1 = done, 0 = error (traced by the step loop).
using OpcodeHandler = int (*)(GameContext* ctx);

// Opcode handlers by index (the low half of 0x0001nnnn); index 0 is empty.
constexpr uint32_t kOpcodeSlots = 34;
const OpcodeHandler* AdvOpcodeTable();
// Operand words that follow each opcode (0 for index 0).
uint32_t AdvOpcodeOperandWords(uint32_t index);

// The call-native opcode: reads the command code and the result register,
// stores them and returns what the command's handler returns (0 for a code
// without a handler).
int AdvCallNative(GameContext* ctx);

// The game thread's step loop: runs instructions until the script ends, a
// command sets the stop flag (ignored while fast-forwarding), the newest
// script point is reached, an asynchronous job is pending (frame hook) or a
// history skip reaches its target. 0 when it ended because a background run
// began, else 1.
int AdvScriptRun(GameContext* ctx);

// The work thread's background run (a ProcessFunc taking the GameContext):
// one instruction at a time inside the render lock until the busy word is
// cleared.
void AdvScriptRunWork(void* ctx);

// For a command that must run again next frame: moves the program counter
// back over the 12-byte call and returns 1, or does nothing and returns 0
// while fast-forwarding. The caller sets the stop flag.
int AdvScriptRetry(GameContext* ctx);

// pc = codeBase + offset. An offset whose target lies outside the image ends
// the run with a trace; false then.
bool AdvScriptJump(GameContext* ctx, uint32_t offset);
// A jump to label n (Point.dat); a label outside the table or the image ends
// the run with a trace.
bool AdvScriptJumpLabel(GameContext* ctx, int32_t label);

// Ends the run: traces "[pc]script stopped: <why>" to window 0 and puts the
// program counter at the end of the image.
void AdvScriptStop(GameContext* ctx, const char* why);
