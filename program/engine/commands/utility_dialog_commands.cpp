// Group 0x12, dialogs and the window: the text entry, message boxes, the
// file choosers, the window title and the posting commands that this engine
// does not support.
#include <map>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/dialogs.h"
#include "program/engine/system/save_folder.h"
#include "program/engine/vm/command_table.h"

// Runs the script commands that put a question or a title before the player. Handlers pop their
// operands in script order, go through AdvDialogs() or the window, and hand answers back with
// AdvSetResult or into a string variable. A file chooser reports only whether a name was chosen;
// the name itself waits in g_dialogFile until get_dialog_file_name copies it out, so a chooser has
// to run first. The posting commands drop their operands, leave a trace and return 0.
extern char** environ;

namespace {

constexpr size_t kEditControlBytes = 1024;

// The file dialog result, read by get_dialog_file_name.
std::string g_dialogFile;

// All four operands are popped before the destination is checked, so a bad destination leaves none
// of them behind. A cancelled entry gives 0 and leaves the variable as it was; a confirmed one is
// stored and gives 1.
int Edit(GameContext* ctx) {
  char* dest = CommandStringSlot(ctx, "edit", uint32_t(AdvArgPop(ctx)));
  uint32_t titleOperand = uint32_t(AdvArgPop(ctx));
  uint32_t initialOperand = uint32_t(AdvArgPop(ctx));
  int32_t maximum = AdvArgPop(ctx);
  if (!dest) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  TextEntry entry;
  entry.maximum = maximum;
  entry.title = CommandText(ctx, titleOperand, 260 + 5);
  entry.text = TextEntryInitial(CommandText(ctx, initialOperand, kStringVariableSize + 5)).substr(0, kEditControlBytes);
  entry.Update();
  // The confirmed text is taken whole: its line ends count 1 but take 2 bytes.
  if (!AdvDialogs().edit(&entry)) {
    CommandTrace("cansel edit");
    AdvSetResult(ctx, 0);
    return 1;
  }
  CommandTraceTo(0, "************************* tweet string **************");
  CommandTraceTo(0, "%s", entry.text.c_str());
  CommandStringStore(dest, entry.text);
  CommandTrace("edit %s", entry.text.c_str());
  AdvSetResult(ctx, 1);
  return 1;
}

// Each pop stands in a statement of its own, which fixes the order text, caption, type; as
// arguments of one call the pops could run in any order.
int MessageBox(GameContext* ctx) {
  std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 520 + 5);
  std::string caption = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 520 + 5);
  uint32_t type = uint32_t(AdvArgPop(ctx));
  AdvSetResult(ctx, AdvDialogs().messageBox(text, caption, type));
  return 1;
}

// The folder of a special-folder number, as the save folder maps them.
std::string SpecialFolderPath(int32_t number) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    // The split is at the first '=', so a value may hold more of them: A=b=c gives A the value
    // b=c. An entry without '=' is skipped.
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // A number that has no case below falls back to the documents folder.
  SpecialFolder which = SpecialFolder::kDocuments;
  switch (number) {
    case 0x1A: case 0x1C: which = SpecialFolder::kAppData; break;
    case 0x23: which = SpecialFolder::kCommonAppData; break;
    case 0x25: which = SpecialFolder::kSystem; break;
    case 0x26: which = SpecialFolder::kProgramFiles; break;
    default: break;
  }
  std::string path;
  SaveFolderSystem(env).Folder(which, &path);
  return path;
}

int FileDialog(GameContext* ctx, bool save) {
  FileDialogRequest r;
  r.save = save;
  r.extension = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 16 + 5);
  r.title = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 260 + 5);
  r.initialName = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 516 + 5);
  r.flags = uint32_t(AdvArgPop(ctx));
  r.folder = SpecialFolderPath(AdvArgPop(ctx));
  r.filter = FileDialogFilter(r.extension);
  // Cleared before the dialog opens, so that after a cancel get_dialog_file_name stores an empty
  // text and not the earlier choice.
  g_dialogFile.clear();
  std::string chosen;
  bool ok = AdvDialogs().file(r, &chosen);
  if (ok) g_dialogFile = CommandPath(chosen);
  AdvSetResult(ctx, ok ? 1 : 0);
  return 1;
}

int OpenFileDialog(GameContext* ctx) { return FileDialog(ctx, false); }
int SaveFileDialog(GameContext* ctx) { return FileDialog(ctx, true); }

int GetDialogFileName(GameContext* ctx) {
  uint32_t operand = uint32_t(AdvArgPop(ctx));
  char* slot = CommandStringVarSlot(ctx, operand);
  if (!slot) {
    // The mask drops the operand's top four bits, so 0x30000005 is traced as 5.
    CommandTraceTo(0, SJ("文字列の番号が異常です %d").c_str(), int32_t(operand & ~0xF0000000u));
    return 0;
  }
  CommandStringStore(slot, g_dialogFile);
  return 1;
}

int SetWindowTitle(GameContext* ctx) {
  uint32_t operand = uint32_t(AdvArgPop(ctx));
  // kNoText keeps the present title, but the cursor's stop is set either way.
  if (operand != kNoText) Kuv().KuvWindowSetTitle(CommandText(ctx, operand, 259 + 5).c_str());
  ctx->cursor.stop = 1;
  return 1;
}

// The posting commands: a trace, a result where the script reads one, and
// the VM's internal-error trace (the handler gives 0).
int NotSupported(GameContext* ctx, const char* name, int pops, bool result, int32_t value) {
  // The count must match the operands the script pushed for the command, or later commands would
  // pop the leftovers: twitter drops 2, is_tweet none.
  for (int i = 0; i < pops; ++i) AdvArgPop(ctx);
  CommandTraceTo(0, "%s : NOT SUPPORT", name);
  if (result) AdvSetResult(ctx, value);
  return 0;
}

int IsTweet(GameContext* ctx) { return NotSupported(ctx, "is_tweet", 0, true, 0); }
int Twitter(GameContext* ctx) { return NotSupported(ctx, "twitter", 2, false, 0); }
int ResultTweet(GameContext* ctx) { return NotSupported(ctx, "result_tweet", 0, true, -1); }
int GetTweetKey(GameContext* ctx) { return NotSupported(ctx, "get_tweet_key", 2, false, 0); }
int SetTweetKey(GameContext* ctx) { return NotSupported(ctx, "set_tweet_key", 2, false, 0); }
int TweetAuthorize(GameContext* ctx) { return NotSupported(ctx, "tweet_authorize", 0, false, 0); }

}  // namespace

void RegisterUtilityDialogCommands(CommandTable& table) {
  table.Set(CMD_edit, Edit);
  table.Set(CMD_message_box, MessageBox);
  table.Set(CMD_open_file_dialog, OpenFileDialog);
  table.Set(CMD_save_file_dialog, SaveFileDialog);
  table.Set(CMD_get_dialog_file_name, GetDialogFileName);
  table.Set(CMD_set_window_title, SetWindowTitle);
  table.Set(CMD_is_tweet, IsTweet);
  table.Set(CMD_twitter, Twitter);
  table.Set(CMD_result_tweet, ResultTweet);
  table.Set(CMD_get_tweet_key, GetTweetKey);
  table.Set(CMD_set_tweet_key, SetTweetKey);
  table.Set(CMD_tweet_authorize, TweetAuthorize);
}
