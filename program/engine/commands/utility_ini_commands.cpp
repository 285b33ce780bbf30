// Group 0x12, a scenario's own INI files: written with the private-profile
// writer into the save folder, read with the engine's INI reader through the
// platform's file layer (save folder, then program folder, then the name as
// given, which the data folders and archives serve).
//
// A file name from the script stays inside those folders: an absolute name or
// one with a ".." component is refused with a trace.
#include <string>

#include "host/ini.h"
#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/ini_reader.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/state/util.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/command_table.h"

namespace {

// Values longer than this are written without quotes.
constexpr size_t kQuotedValueLimit = 4090;

bool NameInside(const char* command, const std::string& name) {
  bool refused = name.empty() || UtilAbsolutePathIs(name.c_str()) || name[0] == '/' || name[0] == '\\';
  // ".." as a whole component, between separators or at either end.
  for (size_t at = name.find(".."); !refused && at != std::string::npos; at = name.find("..", at + 1)) {
    bool startsPart = at == 0 || name[at - 1] == '\\' || name[at - 1] == '/';
    bool endsPart = at + 2 == name.size() || name[at + 2] == '\\' || name[at + 2] == '/';
    refused = startsPart && endsPart;
  }
  if (refused) Kuv().KuvDebugPrintf(0, "", "%s : the file %s is outside the save folder", command, name.c_str());
  return !refused;
}

std::string ProgramFolderFile(const std::string& name) {
  const char* base = Kuv().KuvGetFilePath();
  std::string path = base ? base : "";
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

// The engine reader's value for section and key, or false.
bool ReadValue(GameContext* ctx, const char* command, uint32_t section, uint32_t key, const std::string& name,
               std::string* value) {
  if (!NameInside(command, name)) return false;
  std::string path = AdvSaveFolderFile(name);
  if (!host::PathExists(path)) {
    path = ProgramFolderFile(name);
    if (!host::PathExists(path)) path = name;
  }
  std::string text;
  if (!AdvPlatformFileRead(path.c_str(), &text)) return false;
  return AdvIniFind(text, CommandText(ctx, section), CommandText(ctx, key), value);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int Write(GameContext* ctx, const char* command, uint32_t section, uint32_t key, const std::string& value,
          uint32_t file) {
  const std::string name = CommandFileName(ctx, file);
  bool written = NameInside(command, name) &&
                 host::IniWriteString(AdvSaveFolderFile(name), CommandText(ctx, section),
                                      CommandText(ctx, key).c_str(), value.c_str());
  AdvSetResult(ctx, written ? 1 : 0);
  return 1;
}

int SetIniInt(GameContext* ctx) {
  uint32_t section = uint32_t(AdvArgPop(ctx));
  uint32_t key = uint32_t(AdvArgPop(ctx));
  int32_t number = AdvArgPop(ctx);
  uint32_t file = uint32_t(AdvArgPop(ctx));
  return Write(ctx, "set_ini_int", section, key, std::to_string(number), file);
}

int SetIniString(GameContext* ctx) {
  uint32_t section = uint32_t(AdvArgPop(ctx));
  uint32_t key = uint32_t(AdvArgPop(ctx));
  std::string value = CommandText(ctx, uint32_t(AdvArgPop(ctx)));
  uint32_t file = uint32_t(AdvArgPop(ctx));
  if (value.size() <= kQuotedValueLimit) value = "\"" + value + "\"";
  return Write(ctx, "set_ini_string", section, key, value, file);
}

int GetIniInt(GameContext* ctx) {
  uint32_t section = uint32_t(AdvArgPop(ctx));
  uint32_t key = uint32_t(AdvArgPop(ctx));
  int32_t result = AdvArgPop(ctx);
  const std::string name = CommandFileName(ctx, uint32_t(AdvArgPop(ctx)));
  std::string value;
  if (ReadValue(ctx, "get_ini_int", section, key, name, &value)) {
    int digits = 0;
    result = UtilDecToInt(value.c_str(), &digits);
  }
  AdvSetResult(ctx, result);
  return 1;
}

int GetPrivateProfileString(GameContext* ctx) {
  uint32_t section = uint32_t(AdvArgPop(ctx));
  uint32_t key = uint32_t(AdvArgPop(ctx));
  std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)));
  uint32_t destination = uint32_t(AdvArgPop(ctx));
  const std::string name = CommandFileName(ctx, uint32_t(AdvArgPop(ctx)));
  uint32_t n = destination & ~0xF0000000u;
  if (!IsStringVarOperand(destination) || n >= uint32_t(kStringVariableCount)) {
    Kuv().KuvDebugPrintf(0, "", "%s", SJ("get_private_profile_string はstring型を指定していません。").c_str());
    AdvSetResult(ctx, -1);
    return 1;
  }
  std::string value;
  if (ReadValue(ctx, "get_private_profile_string", section, key, name, &value)) text = value;
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  char* slot = ctx->vars.stringVariables[n];
  CommandStringStore(slot, text);
  AdvSetResult(ctx, int32_t(CommandStringOf(slot).size()));
  return 1;
}

}  // namespace

void RegisterUtilityIniCommands(CommandTable& table) {
  table.Set(CMD_set_ini_int, SetIniInt);
  table.Set(CMD_set_ini_string, SetIniString);
  table.Set(CMD_get_ini_int, GetIniInt);
  table.Set(CMD_get_private_profile_string, GetPrivateProfileString);
}
