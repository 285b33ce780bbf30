// What the command groups share: the trace line every command writes to
// debug window 10, the platform clock, the lookup of a label argument, and
// text and string-variable operands as C++ strings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "program/engine/state/game_state.h"
#include "program/kuvapi/kuv_api.h"

// One trace line to window 10 (shown in debug mode only).
template <typename... Values>
void CommandTrace(const char* format, Values... values) {
  Kuv().KuvDebugPrintf(10, "", format, values...);
}

// The platform clock in ms.
inline uint32_t CommandNow() { return Kuv().KuvtimeGetTime(); }

// The code offset of label n; a label outside the table is refused with the
// trace "<command> : label <n> is not in the script" to window 0.
bool CommandLabelOffset(GameContext* ctx, const char* command, int32_t label, uint32_t* offset);

// The text of a text operand (a string variable or a Text.dat text), at most
// capacity - 5 bytes, as read into a work buffer of capacity bytes.
std::string CommandText(const GameContext* ctx, uint32_t operand, uint32_t capacity = 4096);

// The name of a file-name operand (at most 31 bytes), files not marked seen.
std::string CommandFileName(GameContext* ctx, uint32_t operand);

// The slot of a string-variable operand, or null (with the trace
// "<command> : string型以外の型を指定しました。" to window 0) for any other
// operand.
char* CommandStringSlot(GameContext* ctx, const char* command, uint32_t operand);

// Replaces a slot's text, cut at a character boundary to what the slot holds
// with its terminator.
void CommandStringStore(char* slot, std::string_view text);
// The slot's text (never longer than the slot).
std::string_view CommandStringOf(const char* slot);

// A trace line to any debug window.
template <typename... Values>
void CommandTraceTo(int window, const char* format, Values... values) {
  Kuv().KuvDebugPrintf(window, "", format, values...);
}

// The slot of a string-variable operand, or null without a trace.
char* CommandStringVarSlot(GameContext* ctx, uint32_t operand);
// A file name named by the script (Shift-JIS, '\') as the host file layer
// takes it: at most 259 bytes, cut at a character boundary.
std::string CommandPath(std::string_view sjis);

// A save point at the program counter: unless the save-point lock is set, a
// snapshot is taken there; then the backlog jump file is written.
void CommandSavePoint(GameContext* ctx);

// Pops a format text and 7 values (in every mode) and, in debug mode, writes
// the formatted line to the window: %d decimal, %x 8 upper-case hex digits,
// %t a text, %f a file name, %<digits>d a decimal of that width (either
// letter case); other codes are dropped without using a value. Output over
// 2046 bytes stops with "Error AdvDebugOutputCore szOut over size".
void AdvDebugOutputCore(GameContext* ctx, int window);
