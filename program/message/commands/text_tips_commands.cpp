// Group 0x02, the link-word commands: the two hook labels, reading the
// recorded links, highlighting colours, and the marks that keep the hooks to
// once per page.
#include <cstring>
#include <string>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/tips/tips_links.h"

namespace {

// Script commands that read and edit the one TipsState in the context, popping operands in a fixed
// order and answering through AdvSetResult. SetProcess stores the two hook labels, GetStr,
// GetParam and Search read the link records, and Reset, Stop and Pause move the flags and the mark
// around them. Init zeroes the whole state, labels included, so it has to come before the commands
// that fill it. Link indexes are compared as unsigned, which makes a negative one fail the same
// test as one past the end.
bool LinkIndexIs(int32_t index) { return uint32_t(index) < uint32_t(kTipLinkCount); }

// The two labels are resolved separately: one that fails keeps its earlier offset while the other
// is still stored.
int SetProcess(GameContext* ctx) {
  const int32_t page = AdvArgPop(ctx);
  const int32_t leave = AdvArgPop(ctx);
  TipsState& t = ctx->tips;
  uint32_t pageOffset = 0, leaveOffset = 0;
  if (CommandLabelOffset(ctx, "tips_set_process", page, &pageOffset)) t.pageLabel = pageOffset;
  if (CommandLabelOffset(ctx, "tips_set_process", leave, &leaveOffset)) t.leaveLabel = leaveOffset;
  std::memset(t.links, 0, sizeof t.links);
  return 1;
}

// Reports one less than the count and never goes below 0: a count of 3 gives 2, while 1 and 0 both
// give 0.
int GetCount(GameContext* ctx) {
  const int32_t count = ctx->tips.count;
  AdvSetResult(ctx, count > 0 ? count - 1 : 0);
  return 1;
}

// The text goes into the string slot and the link's number is the result. A bad slot or part
// returns 0; a link index outside the table returns 1 with result 0 and leaves the slot as it was.
int GetStr(GameContext* ctx) {
  const int32_t index = AdvArgPop(ctx);
  const uint32_t variable = uint32_t(AdvArgPop(ctx));
  const int32_t part = AdvArgPop(ctx);
  char* slot = CommandStringSlot(ctx, "tips_get_str", variable);
  if (!slot) {
    AdvSetResult(ctx, 0);
    return 0;
  }
  // Compared as unsigned, so a negative part is refused too and texts[part] stays within its three
  // entries.
  if (uint32_t(part) > 2u) {
    CommandTraceTo(0, SJ("tips_get_str : [%d]バッファ指定ミス").c_str(), part);
    AdvSetResult(ctx, 0);
    return 0;
  }
  if (!LinkIndexIs(index)) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  const TipLink& l = ctx->tips.links[index];
  const char* texts[3] = {l.whole, l.firstText, l.secondText};
  // strnlen stops at kTipTextSize, so a text that fills its space without a terminator still gets
  // a bounded length.
  CommandStringStore(slot, std::string_view(texts[part], strnlen(texts[part], kTipTextSize)));
  CommandTrace("tips_get_str %s", slot);
  AdvSetResult(ctx, l.number);
  return 1;
}

int GetParam(GameContext* ctx) {
  const int32_t index = AdvArgPop(ctx);
  const int32_t parameter = AdvArgPop(ctx);
  AdvSetResult(ctx, AdvTipsParam(ctx, index, parameter, Kuv().KuvFontGetEffect()));
  CommandTrace("tips_get_param %d %d", index, parameter);
  return 1;
}

int Reset(GameContext* ctx) {
  TipsState& t = ctx->tips;
  CommandTrace("tips_reset %d", t.count);
  // With a full table the count equals kTipLinkCount and there is no such record to clear. With a
  // count of 3, records 3 and 0 are wiped while 1 and 2 stay readable.
  if (LinkIndexIs(t.count)) std::memset(&t.links[t.count], 0, sizeof(TipLink));
  t.count = 0;
  t.hasLinkWords = 1;
  t.linksPending = 0;
  std::memset(&t.links[0], 0, sizeof(TipLink));
  return 1;
}

// Looks through the whole table, whatever the count, and does not stop at a match, so the highest
// index wins: a word in records 2 and 5 gives 5. No match and a bad slot both give -1.
int Search(GameContext* ctx) {
  char* slot = CommandStringSlot(ctx, "tips_search", uint32_t(AdvArgPop(ctx)));
  if (!slot) {
    AdvSetResult(ctx, -1);
    return 1;
  }
  const std::string_view word = CommandStringOf(slot);
  int32_t found = -1;
  for (int32_t i = 0; i < kTipLinkCount; ++i) {
    const char* whole = ctx->tips.links[i].whole;
    if (std::string_view(whole, strnlen(whole, kTipTextSize)) == word) found = i;
  }
  CommandTrace("tips_search [%s] %d", std::string(word).c_str(), found);
  AdvSetResult(ctx, found);
  return 1;
}

int SetColor(GameContext* ctx) {
  const int32_t text = AdvArgPop(ctx);
  const int32_t edge = AdvArgPop(ctx);
  TipsState& t = ctx->tips;
  // -1 only turns the switch off; the stored colours stay, and the edge operand has been popped
  // either way.
  if (text == -1) {
    t.colourSwitch = 0;
  } else {
    t.textColour = uint32_t(text);
    t.edgeColour = uint32_t(edge);
    t.colourSwitch = 1;
  }
  CommandTrace("tips_set_color [%d] [%x][%x]", int(t.colourSwitch), text, edge);
  return 1;
}

// Sets the two flags the opposite way to Reset and leaves the count and the records alone.
int Stop(GameContext* ctx) {
  TipsState& t = ctx->tips;
  t.hasLinkWords = 0;
  t.linksPending = 1;
  CommandTrace("tips_stop %d", t.count);
  return 1;
}

int GetFlag(GameContext* ctx) {
  const int32_t mark = ctx->tips.pageHookMark;
  CommandTrace("[%d]tips_get_flag", mark);
  AdvSetResult(ctx, mark);
  return 1;
}

int Init(GameContext* ctx) {
  std::memset(&ctx->tips, 0, sizeof ctx->tips);
  CommandTrace("tips_init");
  return 1;
}

// Flips the mark between zero and one and reports the value from before: a mark of 0 becomes 1,
// and any non-zero mark becomes 0.
int Pause(GameContext* ctx) {
  TipsState& t = ctx->tips;
  const int32_t before = t.pageHookMark;
  t.pageHookMark = before ? 0 : 1;
  CommandTrace("[%d]tips_pause", before);
  AdvSetResult(ctx, before);
  return 1;
}

}  // namespace

void RegisterTextTipsCommands(CommandTable& table) {
  table.Set(CMD_tips_set_process, SetProcess);
  table.Set(CMD_tips_get_count, GetCount);
  table.Set(CMD_tips_get_str, GetStr);
  table.Set(CMD_tips_get_param, GetParam);
  table.Set(CMD_tips_reset, Reset);
  table.Set(CMD_tips_search, Search);
  table.Set(CMD_tips_set_color, SetColor);
  table.Set(CMD_tips_stop, Stop);
  table.Set(CMD_tips_get_flag, GetFlag);
  table.Set(CMD_tips_init, Init);
  table.Set(CMD_tips_pause, Pause);
}
