// Group 0x12, the tips table: read, look up, copy out, sort, and the access
// flags with their file.
#include <string>

#include "host/file.h"
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/engine_state.h"
#include "program/engine/state/script_load.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/tips/tips_table.h"
#include "program/engine/vm/command_table.h"

namespace {

// Loads the table in steps: parse the rows, lay the saved access flags over them, then derive each
// row's kanaRow. The script gets the row count, or 0 on failure.
int CsvRead(GameContext* ctx) {
  const std::string file = CommandFileName(ctx, uint32_t(AdvArgPop(ctx)));
  TipsTable& table = AdvTipsTable();
  // The path is kept in the table even if the read below fails, because AccSave later writes to
  // it.
  table.accessPath = CommandText(ctx, uint32_t(AdvArgPop(ctx)));
  // Set before any work, so each early return below leaves 0 as the result.
  AdvSetResult(ctx, 0);
  std::string bytes;
  if (!AdvPlatformFileRead(file.c_str(), &bytes)) {
    Kuv().KuvDebugPrintf(0, "", "tips_csv_read error : %s", file.c_str());
    return 1;
  }
  // The old rows are replaced only once the file has been read, so an unreadable file keeps them.
  // A file that parses to no rows does empty the table.
  table.records = AdvTipsCsvParse(bytes.data(), bytes.size());
  table.count = int32_t(table.records.size());
  if (table.count == 0) {
    Kuv().KuvDebugPrintf(0, "", "tips_csv_read error : %s", file.c_str());
    return 1;
  }
  std::string access;
  // The access file is optional: without it the flags stay as the parser left them.
  if (host::ReadWholeFile(table.accessPath, access)) AdvTipsAccessApply(&table.records, access);
  for (int32_t i = 0; i < table.count; ++i) {
    TipsCsvRecord& r = table.records[size_t(i)];
    // A row with no reading ends the command with result 0. The rows stay loaded, but kanaRow has
    // been filled only for the rows before it.
    if (r.reading.empty()) {
      Kuv().KuvDebugPrintf(0, "", "tips_csv error line %d : %s", i, file.c_str());
      return 1;
    }
    r.kanaRow = AdvTipsKanaRow(r.reading);
  }
  AdvSetResult(ctx, table.count);
  CommandTrace("tips_csv_read [%s] %d", file.c_str(), table.count);
  return 1;
}

// Fields 0 to 3 are texts and go to a string variable, with the row's number as the result. Fields
// 4, 5 and 6 return kanaRow, flagA and flagB directly and need no valid destination.
int CsvGet(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  int32_t field = AdvArgPop(ctx);
  uint32_t destination = uint32_t(AdvArgPop(ctx));
  const TipsTable& table = AdvTipsTable();
  if (index < 0 || index >= table.count) {
    AdvSetResult(ctx, 0);
    Kuv().KuvDebugPrintf(0, "", "tips_csv_get error : %d %d %d", index, field, int32_t(destination));
    return 1;
  }
  const TipsCsvRecord& r = table.records[size_t(index)];
  int32_t result = r.number;
  if (field == 4) result = r.kanaRow;
  if (field == 5) result = r.flagA;
  if (field == 6) result = r.flagB;
  // Dropping the top four bits leaves the index of the string variable, so 0x30000005 becomes 5.
  // The next line checks both the operand kind and the index before the slot is touched.
  uint32_t n = destination & ~0xF0000000u;
  if (IsStringVarOperand(destination) && n < uint32_t(kStringVariableCount)) {
    const std::string* texts[4] = {&r.word, &r.reading, &r.text3, &r.text4};
    char* slot = ctx->vars.stringVariables[n];
    if (field >= 0 && field < 4) {
      // The field is appended, not assigned: a slot holding "ab" and a word "cd" give "abcd". A
      // script that wants the field alone must empty the variable first.
      CommandStringStore(slot, std::string(CommandStringOf(slot)) + *texts[field]);
      result = r.number;
    } else if (field > 6 || field < 0) {
      CommandTrace("tips_csv_get dic_no %d [%d]", index, r.number);
    }
  }
  AdvSetResult(ctx, result);
  return 1;
}

// Finds the first row whose word matches exactly, or gives -1. The result is a position in the
// current order, so a later sort can make it point to another row.
int CsvSearch(GameContext* ctx) {
  const std::string word = CommandText(ctx, uint32_t(AdvArgPop(ctx)));
  const TipsTable& table = AdvTipsTable();
  int32_t found = -1;
  for (int32_t i = 0; i < table.count && found < 0; ++i)
    if (table.records[size_t(i)].word == word) found = i;
  if (found >= 0)
    CommandTrace("tips_csv_search %d [%s]", found, word.c_str());
  else
    Kuv().KuvDebugPrintf(0, "", "tips_csv_search not found [%s]", word.c_str());
  AdvSetResult(ctx, found);
  return 1;
}

int CsvSort(GameContext*) {
  AdvTipsTable().Sort();
  return 1;
}

// Changes a flag in memory only; AccSave has to follow for the file to change. The result is -1
// for a bad index and 0 otherwise, even for a selector that matches neither flag.
int AccSet(GameContext* ctx) {
  int32_t index = AdvArgPop(ctx);
  int32_t selector = AdvArgPop(ctx);
  int32_t value = AdvArgPop(ctx);
  TipsTable& table = AdvTipsTable();
  if (index < 0 || index >= table.count) {
    Kuv().KuvDebugPrintf(0, "", SJ("tips_acc_set : 範囲オーバーです[%d]").c_str(), index);
    AdvSetResult(ctx, -1);
    return 1;
  }
  TipsCsvRecord& r = table.records[size_t(index)];
  // Selectors 5 and 6 agree with the field numbers CsvGet uses for the same flags. The value is
  // cut to a signed byte, so 255 is stored as -1.
  if (selector == 0 || selector == 5) r.flagA = int8_t(value);
  if (selector == 1 || selector == 6) r.flagB = int8_t(value);
  AdvSetResult(ctx, 0);
  return 1;
}

// Writes to the path given to the last CsvRead. A failed write sets no result and leaves no trace
// line of its own.
int AccSave(GameContext*) {
  const TipsTable& table = AdvTipsTable();
  // Written beside the old file and renamed over it: a failed write keeps it.
  if (host::WriteWholeFileAtomic(table.accessPath, AdvTipsAccessBytes(table.records)) != host::AtomicWrite::kOk)
    return 1;
  CommandTrace("tips_acc_save [%s]", table.accessPath.c_str());
  return 1;
}

int ListSort(GameContext*) {
  AdvTipsTable().ListSort(AdvFavoriteMemory());
  return 1;
}

}  // namespace

void RegisterUtilityTipsCommands(CommandTable& table) {
  table.Set(CMD_tips_csv_read, CsvRead);
  table.Set(CMD_tips_csv_get, CsvGet);
  table.Set(CMD_tips_csv_search, CsvSearch);
  table.Set(CMD_tips_csv_sort, CsvSort);
  table.Set(CMD_tips_acc_set, AccSet);
  table.Set(CMD_tips_acc_save, AccSave);
  table.Set(CMD_tips_list_sort, ListSort);
}
