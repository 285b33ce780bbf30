// The platform font and the image font.
#include <cstring>
#include <string>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/settings/settings_commands.h"

namespace {

// A file-name operand resolved with its file marked seen.
std::string SeenName(GameContext* ctx, uint32_t operand) {
  // The name is copied by bounded length, so one that fills all 32 bytes with no terminator is
  // still read within the buffer.
  char name[32];
  AdvGetFileName(ctx, name, operand, 1);
  return std::string(name, ::strnlen(name, sizeof name));
}

// A dot anywhere in the name counts as an extension and keeps the name as it is: "font" loads
// "font.dat", while "font.bin" stays "font.bin".
int LoadFont(GameContext* ctx) {
  std::string name = SeenName(ctx, uint32_t(AdvArgPop(ctx)));
  if (name.find('.') == std::string::npos) name += ".dat";
  Kuv().KuvFontLoad(name.c_str());
  CommandTrace("load_font %s", name.c_str());
  return 1;
}

// The image font stays loaded; in these commands it is unloaded only on the way to another, in
// LoadFontEx.
int UnloadFont(GameContext*) {
  Kuv().KuvFontUnload();
  CommandTrace("unload_font");
  return 1;
}

// Unlike load_font, the suffix is added without looking for a dot, so the script gives the name
// bare: "face" loads "face.tga".
int LoadFontEx(GameContext* ctx) {
  const std::string name = SeenName(ctx, uint32_t(AdvArgPop(ctx))) + ".tga";
  // The old image font goes first, so the unload cannot hit the one just loaded.
  Kuv().KuvExFontUnload();
  Kuv().KuvExFontLoad(name.c_str());
  CommandTrace("load_font_ex %s", name.c_str());
  return 1;
}

int SetFontType(GameContext* ctx) {
  const int32_t type = AdvArgPop(ctx);
  Kuv().KuvFontSetType(type);
  CommandTrace("set_font_type %d", type);
  return 1;
}

int GetFontType(GameContext* ctx) {
  const int32_t type = Kuv().KuvFontGetType();
  AdvSetResult(ctx, type);
  CommandTrace("[%d] get_font_type", type);
  return 1;
}

int SetFontColor(GameContext* ctx) {
  // The pops stand in statements of their own because C++ leaves the order of argument evaluation
  // open; written inside the call, the two colours could change places.
  const int32_t first = AdvArgPop(ctx);
  const int32_t second = AdvArgPop(ctx);
  Kuv().KuvFontSetColor(first, second);
  CommandTrace("set_font_color %d, %d", first, second);
  return 1;
}

int GetFontColor(GameContext* ctx) {
  const int32_t which = AdvArgPop(ctx);
  int first = 0, second = 0;
  Kuv().KuvFontGetColor(&first, &second);
  // 0 picks the first colour of the pair, any other value the second.
  const int32_t colour = which != 0 ? second : first;
  AdvSetResult(ctx, colour);
  CommandTrace("get_font_color %d", colour);
  return 1;
}

int SetFontSize(GameContext* ctx) {
  const int32_t size = AdvArgPop(ctx);
  // Read before the change, because the script's result is the size being replaced: with 24 in
  // force, setting 32 returns 24, which a script can keep to restore later.
  const int32_t previous = Kuv().KuvFontGetFontSize();
  Kuv().KuvFontSetFontSize(size);
  AdvSetResult(ctx, previous);
  CommandTrace("set_font_size %d", size);
  return 1;
}

int GetFontSize(GameContext* ctx) {
  const int32_t size = Kuv().KuvFontGetFontSize();
  AdvSetResult(ctx, size);
  CommandTrace("[%d] get_font_size", size);
  return 1;
}

int SetFontEffect(GameContext* ctx) {
  const int32_t effect = AdvArgPop(ctx);
  Kuv().KuvFontSetEffect(effect);
  CommandTrace("set_font_effect %d", effect);
  return 1;
}

int GetFontEffect(GameContext* ctx) {
  const int32_t effect = Kuv().KuvFontGetEffect();
  AdvSetResult(ctx, effect);
  CommandTrace("[%d] get_font_effect", effect);
  return 1;
}

// The three font-memory commands resolve their operands and keep nothing.
int SetFontMemType(GameContext* ctx) {
  const int32_t first = AdvArgPop(ctx);
  // The name still goes through SeenName, so its file is marked seen although no font is loaded
  // from it.
  const std::string name = SeenName(ctx, uint32_t(AdvArgPop(ctx)));
  const std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)));
  const int32_t fourth = AdvArgPop(ctx);
  CommandTrace("set_font_mem_type %d, %s, %s, %d", first, name.c_str(), text.c_str(), fourth);
  return 1;
}

int DeleteFontMemType(GameContext* ctx) {
  // The operand is popped inside the trace call, so removing the trace would also leave the
  // operand unpopped.
  CommandTrace("delete_font_mem_type %d", AdvArgPop(ctx));
  return 1;
}

int DeleteAllFontMemType(GameContext*) {
  CommandTrace("delete_all_font_mem_type");
  return 1;
}

}  // namespace

// The handlers are local to this file, so the table is the way to reach them; a new one needs its
// line here.
void RegisterSettingsFontCommands(CommandTable& table) {
  table.Set(CMD_load_font, LoadFont);
  table.Set(CMD_unload_font, UnloadFont);
  table.Set(CMD_load_font_ex, LoadFontEx);
  table.Set(CMD_set_font_type, SetFontType);
  table.Set(CMD_get_font_type, GetFontType);
  table.Set(CMD_set_font_color, SetFontColor);
  table.Set(CMD_get_font_color, GetFontColor);
  table.Set(CMD_set_font_size, SetFontSize);
  table.Set(CMD_get_font_size, GetFontSize);
  table.Set(CMD_set_font_effect, SetFontEffect);
  table.Set(CMD_get_font_effect, GetFontEffect);
  table.Set(CMD_set_font_mem_type, SetFontMemType);
  table.Set(CMD_delete_font_mem_type, DeleteFontMemType);
  table.Set(CMD_delete_all_font_mem_type, DeleteAllFontMemType);
}
