#include "program/engine/commands/command_helpers.h"

#include <cstring>

#include "host/sjis.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/state/util.h"

bool CommandLabelOffset(GameContext* ctx, const char* command, int32_t label, uint32_t* offset) {
  if (AdvLabelGet(ctx, label, offset)) return true;
  Kuv().KuvDebugPrintf(0, "", "%s : label %d is not in the script", command, label);
  return false;
}

std::string CommandText(const GameContext* ctx, uint32_t operand, uint32_t capacity) {
  std::string buffer(capacity, '\0');
  AdvGetText(buffer.data(), ctx, operand, capacity);
  if (capacity <= 4) return {};
  return std::string(buffer.data() + 4, strnlen(buffer.data() + 4, capacity - 4));
}

std::string CommandFileName(GameContext* ctx, uint32_t operand) {
  char name[32];
  AdvGetFileName(ctx, name, operand, 0);
  return std::string(name, strnlen(name, sizeof name));
}

char* CommandStringSlot(GameContext* ctx, const char* command, uint32_t operand) {
  uint32_t n = operand & ~0xF0000000u;
  if (IsStringVarOperand(operand) && n < uint32_t(kStringVariableCount)) return ctx->vars.stringVariables[n];
  Kuv().KuvDebugPrintf(0, "", "%s%s", command, SJ(" : string型以外の型を指定しました。").c_str());
  return nullptr;
}

void CommandStringStore(char* slot, std::string_view text) {
  int keep = UtilCharacterCut(text.data(), int(text.size()), kStringVariableSize - 1);
  std::memcpy(slot, text.data(), size_t(keep));
  slot[keep] = 0;
}

std::string_view CommandStringOf(const char* slot) { return {slot, strnlen(slot, kStringVariableSize)}; }
