/*
 * Turns raw script operands into the values that command handlers work with, and holds the
 * save-point step and the formatted debug output that several of them share. Handlers pop an
 * operand from the argument stack and pass it here, where it becomes a code offset, a bounded C++
 * string or a pointer to a string variable's slot. Failed label and slot lookups are reported to
 * debug window 0, and the handler decides what to return. Slot pointers and views lead straight
 * into the context, so a later store through them changes what every holder sees.
 */
#include "program/engine/commands/command_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sjis.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/state/util.h"

bool CommandLabelOffset(GameContext* ctx, const char* command, int32_t label, uint32_t* offset) {
  if (AdvLabelGet(ctx, label, offset)) return true;
  Kuv().KuvDebugPrintf(0, "", "%s : label %d is not in the script", command, label);
  return false;
}

// The text starts 4 bytes into the work buffer, so callers add 5 to the text length they want: 524
// bytes leave 519 for text and one for its terminator.
std::string CommandText(const GameContext* ctx, uint32_t operand, uint32_t capacity) {
  std::string buffer(capacity, '\0');
  AdvGetText(buffer.data(), ctx, operand, capacity);
  // Keeps capacity - 4 below from wrapping round to a huge unsigned length.
  if (capacity <= 4) return {};
  return std::string(buffer.data() + 4, strnlen(buffer.data() + 4, capacity - 4));
}

std::string CommandFileName(GameContext* ctx, uint32_t operand) {
  char name[32];
  AdvGetFileName(ctx, name, operand, 0);
  // A name may fill all 32 bytes without a terminator, so the scan is bounded by the array.
  return std::string(name, strnlen(name, sizeof name));
}

char* CommandStringSlot(GameContext* ctx, const char* command, uint32_t operand) {
  if (char* slot = CommandStringVarSlot(ctx, operand)) return slot;
  Kuv().KuvDebugPrintf(0, "", "%s%s", command, SJ(" : string型以外の型を指定しました。").c_str());
  return nullptr;
}

// The text must not point into the slot itself, because memcpy needs separate ranges.
void CommandStringStore(char* slot, std::string_view text) {
  int keep = UtilCharacterCut(text.data(), int(text.size()), kStringVariableSize - 1);
  std::memcpy(slot, text.data(), size_t(keep));
  slot[keep] = 0;
}

std::string_view CommandStringOf(const char* slot) { return {slot, strnlen(slot, kStringVariableSize)}; }

// The low 28 bits are the variable's index and the top 4 are masked off. An index of
// kStringVariableCount or more gives null even when the operand is of the string type.
char* CommandStringVarSlot(GameContext* ctx, uint32_t operand) {
  uint32_t n = operand & ~0xF0000000u;
  return IsStringVarOperand(operand) && n < uint32_t(kStringVariableCount) ? ctx->vars.stringVariables[n] : nullptr;
}

std::string CommandPath(std::string_view sjis) {
  // Without a NUL, find gives npos and the whole view is kept.
  sjis = sjis.substr(0, sjis.find('\0'));
  return std::string(sjis.substr(0, size_t(UtilCharacterCut(sjis.data(), int(sjis.size()), 259))));
}

void CommandSavePoint(GameContext* ctx) {
  SaveState& save = ctx->save;
  EngineHooks& hooks = AdvEngineHooks();
  if (!save.savePointLock) {
    // The point is set before the capture hook runs, so the hook sees the new script point. With
    // the lock set the old point stays, yet the history write below still runs.
    save.scriptPoint = ctx->cursor.pc;
    save.position = 0;
    hooks.snapshot.capture(ctx);
  }
  hooks.snapshot.historyWrite(ctx);
}

namespace {

constexpr size_t kDebugFormatBytes = 519;
constexpr size_t kDebugOutputBytes = 2046;
constexpr size_t kWidthPieceChars = 15;  // "%", digits and "d"
constexpr int kDebugValues = 7;

// The piece of one code at format[i] (the '%'); *used is whether it takes a
// value, *length the characters it spans.
void DebugPiece(GameContext* ctx, const std::string& format, size_t i, int32_t value, std::string* piece,
                bool* used, size_t* length) {
  char buf[64];
  *used = true;
  *length = 2;
  // A '%' at the very end gives '\0' here, matches no case and is dropped with length 1.
  const char c = i + 1 < format.size() ? format[i + 1] : '\0';
  switch (c) {
    case 'd': case 'D':
      std::snprintf(buf, sizeof buf, "%d", value);
      *piece = buf;
      return;
    case 'x': case 'X':
      std::snprintf(buf, sizeof buf, "%08X", uint32_t(value));
      *piece = buf;
      return;
    case 't': case 'T':
      *piece = CommandText(ctx, uint32_t(value), kDebugOutputBytes + 5);
      return;
    case 'f': case 'F': {
      char name[33] = {};
      AdvGetFileName(ctx, name, uint32_t(value), 0);
      *piece = name;
      return;
    }
    // What is left is a width code or an unknown one. An unknown code such as "%%" prints nothing;
    // if a double-byte character follows the '%', its second byte is skipped too, so that it does
    // not show up as stray text.
    default: break;
  }
  size_t end = i + 1;
  while (end < format.size() && format[end] >= '0' && format[end] <= '9') ++end;
  // For "%5d" at i = 0, end stops at 2 and the length is 3; the value 42 becomes "   42". Digits
  // not followed by a d fall through to the unknown codes.
  if (end > i + 1 && end < format.size() && (format[end] == 'd' || format[end] == 'D')) {
    *length = end - i + 1;
    // A width piece longer than its buffer is dropped with its value unused.
    if (*length > kWidthPieceChars) {
      *used = false;
      piece->clear();
      return;
    }
    int width = std::atoi(format.substr(i + 1, end - i - 1).c_str());
    std::snprintf(buf, sizeof buf, "%*d", width, value);
    *piece = buf;
    return;
  }
  // Any other code: both characters go, no value is used.
  *used = false;
  *length = c && host::IsSjisLead(uint8_t(c)) && i + 2 < format.size() ? 3 : (c ? 2 : 1);
  piece->clear();
}

}  // namespace

void AdvDebugOutputCore(GameContext* ctx, int window) {
  uint32_t formatOperand = uint32_t(AdvArgPop(ctx));
  int32_t values[kDebugValues];
  // All values are popped before the debug check, so the argument stack ends at the same depth in
  // both modes.
  for (int32_t& v : values) v = AdvArgPop(ctx);
  if (!Kuv().KuvDebugIs()) return;
  const std::string format = CommandText(ctx, formatOperand, kDebugFormatBytes + 5);
  std::string out;
  int next = 0;
  for (size_t i = 0; i < format.size();) {
    std::string piece;
    size_t length = 1;
    if (format[i] != '%') {
      // A double-byte character moves as one piece, so the size limit below cannot split it.
      length = host::IsSjisLead(uint8_t(format[i])) && i + 1 < format.size() ? 2 : 1;
      piece = format.substr(i, length);
    } else {
      bool used = false;
      // Codes beyond the seventh value print 0.
      int32_t value = next < kDebugValues ? values[next] : 0;
      DebugPiece(ctx, format, i, value, &piece, &used, &length);
      if (used) ++next;
    }
    // The piece that would cross the limit is left out, and the output gathered so far is still
    // written.
    if (out.size() + piece.size() > kDebugOutputBytes) {
      Kuv().KuvDebugPrintf(0, "", "Error AdvDebugOutputCore szOut over size");
      break;
    }
    out += piece;
    i += length;
  }
  // The finished line is passed as an argument, so a '%' that came from an inserted text is not
  // read as a format.
  Kuv().KuvDebugPrintf(window, "", "%s", out.c_str());
}
