// Group 0x12, the favourite-voice list: add, delete, swap, flags, look-up,
// and the list file.
#include <algorithm>
#include <cstring>
#include <string>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/favorite/favorite_list.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/state/engine_state.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"

namespace {

// Lets a script edit, query, load and save the one favourite list that AdvFavoriteList() returns.
// Handlers pop their operands, work on that list and report through AdvSetResult, with a trace for
// success or failure. Entries are addressed by their index in the list; an entry's number is a
// separate field, which favsearchno turns into an index. The list's path is shared by load, save
// and reload, so it has to be set before a save or reload can write.
constexpr uint32_t kNoText = 0x0FFFFFFF;

// Name 0 takes the line shown in the message window.
int32_t AddFromOperands(GameContext* ctx, const char* command, bool voiceSet) {
  // All four operands are popped first, even when name 0 makes the voice and text operands unused,
  // so the operand stack stays in step.
  int32_t number = AdvArgPop(ctx);
  uint32_t nameOperand = uint32_t(AdvArgPop(ctx));
  uint32_t voiceOperand = uint32_t(AdvArgPop(ctx));
  uint32_t textOperand = uint32_t(AdvArgPop(ctx));
  std::string name, voice, text;
  if (nameOperand == 0) {
    AdvEngineHooks().text.currentLine(ctx, &name, &voice, &text);
  } else {
    name = CommandText(ctx, nameOperand);
    voice = CommandText(ctx, voiceOperand);
    text = CommandText(ctx, textOperand);
  }
  FavoriteList& list = AdvFavoriteList();
  int32_t added = list.Add(number, name, voice, text, AdvFavoriteCapacity());
  if (added < 0) {
    Kuv().KuvDebugPrintf(0, "", "%s%s", command, SJ(" : 追加出来ませんでした。").c_str());
    return -1;
  }
  // The entry just added is taken to be the last one, hence count - 1.
  FavoriteEntry& e = list.entries[list.count - 1];
  // A voice that already holds '|' is left alone. Otherwise the stored voice plus ".mix" is looked
  // up as a file, so v01 looks for v01.mix; when that can be read, the set built from it replaces
  // the entry's voice, and when not, the plain voice stays.
  if (voiceSet && std::string(e.voice).find('|') == std::string::npos) {
    std::string mix;
    if (AdvPlatformFileRead((std::string(e.voice) + ".mix").c_str(), &mix))
      list.VoiceSetStore(list.count - 1, AdvFavoriteVoiceSet(e.voice, mix));
  }
  CommandTrace("%s [%d][%s][%s][%s]", command, added, name.c_str(), voice.c_str(), text.c_str());
  return added;
}

// The list and the favourite memory are emptied whatever the operand is. Only the path depends on
// it: -1 and kNoText give no new path.
int SetFile(GameContext* ctx) {
  uint32_t operand = uint32_t(AdvArgPop(ctx));
  FavoriteList& list = AdvFavoriteList();
  list.Clear();
  std::fill(AdvFavoriteMemory(), AdvFavoriteMemory() + kFavoriteMemorySize, 0);
  if (int32_t(operand) != -1 && operand != kNoText) list.path = CommandText(ctx, operand);
  return 1;
}

// Changes the path alone, so the entries in memory can then be saved under another name.
int SetFileOnly(GameContext* ctx) {
  AdvFavoriteList().path = CommandText(ctx, uint32_t(AdvArgPop(ctx)));
  return 1;
}

int Add(GameContext* ctx) {
  AdvSetResult(ctx, AddFromOperands(ctx, "favadd", false));
  return 1;
}

int AddEx(GameContext* ctx) {
  AdvSetResult(ctx, AddFromOperands(ctx, "favaddex", true));
  return 1;
}

int Del(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  bool deleted = AdvFavoriteList().Delete(index);
  if (deleted)
    CommandTrace("favdel [%d]", index);
  else
    Kuv().KuvDebugPrintf(0, "", "%s", SJ("favdel : 削除出来ませんでした。").c_str());
  AdvSetResult(ctx, deleted ? 1 : 0);
  return 1;
}

int Swap(GameContext* ctx) {
  int32_t a = AdvArgPop(ctx);
  int32_t b = AdvArgPop(ctx);
  bool swapped = AdvFavoriteList().Swap(a, b);
  if (swapped)
    CommandTrace("favswap [%d][%d]", a, b);
  else
    Kuv().KuvDebugPrintf(0, "", SJ("favswap [%d][%d] : 入替え出来ませんでした。").c_str(), a, b);
  AdvSetResult(ctx, swapped ? 1 : 0);
  return 1;
}

// The result is what Read returned, with 0 for a failure.
int Load(GameContext* ctx) {
  FavoriteList& list = AdvFavoriteList();
  int32_t read = list.Read();
  if (read != 0)
    CommandTrace("favload [%s]", list.path.c_str());
  else
    Kuv().KuvDebugPrintf(0, "", "favload error [%s]", list.path.c_str());
  AdvSetResult(ctx, read);
  return 1;
}

int Save(GameContext* ctx) {
  FavoriteList& list = AdvFavoriteList();
  // An empty path counts as a failed save, and Write is not called.
  bool written = !list.path.empty() && list.Write();
  if (written)
    CommandTrace("favsave [%s]", list.path.c_str());
  else
    Kuv().KuvDebugPrintf(0, "", "favsave error [%s]", list.path.c_str());
  AdvSetResult(ctx, written ? 1 : 0);
  return 1;
}

int Reload(GameContext*) {
  FavoriteList& list = AdvFavoriteList();
  // Writing comes first so that changes in memory are in the file when it is read back. If the
  // write fails the read is skipped, since it would replace those changes with older contents.
  if (!list.path.empty() && list.Write()) list.Read();
  return 1;
}

// Fields are 0 number, 1 flag, 2 name, 3 voice and 4 text. The two numeric ones come back as the
// result, the others in the string variable with 1 as the result. A bad index gives -1 and leaves
// the destination untouched.
int Get(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  int32_t field = AdvArgPop(ctx);
  uint32_t destination = uint32_t(AdvArgPop(ctx));
  const FavoriteList& list = AdvFavoriteList();
  if (!list.IndexOk(index)) {
    Kuv().KuvDebugPrintf(0, "", "favget error [%d]", index);
    AdvSetResult(ctx, -1);
    return 1;
  }
  const FavoriteEntry& e = list.entries[index];
  uint32_t n = destination & ~0xF0000000u;
  // Without a usable string variable only fields 0 and 1 can be answered, because they need no
  // more than the result.
  if (!IsStringVarOperand(destination) || n >= uint32_t(kStringVariableCount)) {
    if (field == 0 || field == 1) {
      AdvSetResult(ctx, field == 0 ? e.number : e.flag);
    } else {
      Kuv().KuvDebugPrintf(0, "", SJ("favget[%d] : string型以外の型を指定しました。").c_str(), index);
    }
    return 1;
  }
  char* slot = ctx->vars.stringVariables[n];
  // The variable is emptied for every field, so after a numeric or unknown field it holds an empty
  // text. The result 1 set next is provisional: cases 0 and 1 and the default overwrite it.
  slot[0] = 0;
  AdvSetResult(ctx, 1);
  switch (field) {
    case 0:
      AdvSetResult(ctx, e.number);
      CommandTrace("favget %d num [%d]", index, e.number);
      break;
    case 1:
      AdvSetResult(ctx, e.flag);
      CommandTrace("favget %d flag [%d]", index, int(e.flag));
      break;
    case 2:
      // strnlen stops at the size of the array, so a field filled to its last byte without a
      // terminator is still read within bounds.
      CommandStringStore(slot, std::string(e.name, strnlen(e.name, sizeof e.name)));
      CommandTrace("favget %d name [%s]", index, slot);
      break;
    case 3:
      CommandStringStore(slot, std::string(e.voice, strnlen(e.voice, sizeof e.voice)));
      CommandTrace("favget %d voice [%s]", index, slot);
      break;
    case 4:
      CommandStringStore(slot, std::string(e.text, strnlen(e.text, sizeof e.text)));
      CommandTrace("favget %d text [%s]", index, slot);
      break;
    default:
      AdvSetResult(ctx, -1);
      Kuv().KuvDebugPrintf(0, "", "favget error [%d][%d]", index, field);
  }
  return 1;
}

int GetFlag(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  const FavoriteList& list = AdvFavoriteList();
  bool ok = list.IndexOk(index);
  Kuv().KuvDebugPrintf(ok ? 10 : 0, "", "favgetflag [%d]", index);
  // The index is checked before the entry is read. A bad index gives 0, which a script cannot tell
  // from a flag of 0.
  AdvSetResult(ctx, ok ? list.entries[index].flag : 0);
  return 1;
}

int SetFlag(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  int32_t value = AdvArgPop(ctx);
  FavoriteList& list = AdvFavoriteList();
  bool ok = list.IndexOk(index);
  // The value is narrowed to 8 bits, so 256 is stored as 0 and 257 as 1.
  if (ok) list.entries[index].flag = int8_t(value);
  Kuv().KuvDebugPrintf(ok ? 10 : 0, "", "favsetflag [%d, %d]", index, value);
  AdvSetResult(ctx, ok ? 1 : 0);
  return 1;
}

// The result is an index that favget, favsetflag and the like accept, or a negative value when no
// entry has the number.
int SearchNo(GameContext* ctx) {
  int32_t number = AdvArgPop(ctx);
  int32_t index = AdvFavoriteList().FindNumber(number);
  if (index < 0)
    Kuv().KuvDebugPrintf(0, "", "favsearchno not found [%d]", number);
  else
    CommandTrace("favsearchno [%d] %d", number, index);
  AdvSetResult(ctx, index);
  return 1;
}

}  // namespace

void RegisterUtilityFavoriteCommands(CommandTable& table) {
  table.Set(CMD_fav_set_file, SetFile);
  table.Set(CMD_favadd, Add);
  table.Set(CMD_favdel, Del);
  table.Set(CMD_favswap, Swap);
  table.Set(CMD_favload, Load);
  table.Set(CMD_favsave, Save);
  table.Set(CMD_favget, Get);
  table.Set(CMD_favgetflag, GetFlag);
  table.Set(CMD_favsetflag, SetFlag);
  table.Set(CMD_fav_set_file_only, SetFileOnly);
  table.Set(CMD_favsearchno, SearchNo);
  table.Set(CMD_fav_reload, Reload);
  table.Set(CMD_favaddex, AddEx);
}
