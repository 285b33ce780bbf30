// What the command groups share: the trace line every command writes to
// debug window 10, the platform clock, and the lookup of a label argument.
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
