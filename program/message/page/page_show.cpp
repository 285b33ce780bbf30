/*
 * Turns a page command of the script into a shown page: the operands are popped, a save point is
 * taken, the name and text are drawn into the window's sprites, the voice is linked and the script
 * is stopped. The text window in the context carries the operands, colours, pen and mode word from
 * step to step, so operands go in before drawing, and the duration is set after it because it can
 * depend on the drawn width. Appending, redrawing and the deferred page reuse the same drawing
 * helpers. A deferred page keeps its arguments in one static slot until the frame hook finds its
 * voice load done.
 */
#include "program/message/page/page_show.h"

#include <cstring>
#include <string>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/run/worker.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/state/util.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/script_thread.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/button/buttons.h"
#include "program/message/history/history_store.h"
#include "program/message/page/page_wait.h"
#include "program/message/reveal/reveal_mask.h"
#include "program/message/reveal/text_reveal.h"
#include "program/message/text/text_expand.h"
#include "program/message/text/text_layout.h"
#include "program/message/voice/voice_link.h"
#include "program/message/voice/voice_slots.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"

namespace {

// The operand value for no text or no voice. AdvTextClear writes it into the window, and
// AdvTextRedraw then draws no page.
constexpr uint32_t kNone = 0x0FFFFFFF;
constexpr uint32_t kCallBytes = 12;
constexpr uint32_t kPageNamed = 0x1, kPageVoiced = 0x2;
constexpr int32_t kFullShownTail = 64;

uint32_t Now() { return Kuv().KuvtimeGetTime(); }
int32_t SysWord(GameContext* ctx, int word) { return AdvGameStateOf(ctx)->system.words[word]; }

// The arguments of the deferred page, kept while its voice loads.
struct AsyncPage {
  uint32_t voice, name, text;
  int32_t duration;
  uint32_t mode;
};
// There is one slot, so one deferred page at a time: a second AdvTextPageAsync overwrites it. The
// frame hook receives only the context, so the values must stay here until AsyncFinish has run.
AsyncPage g_async{};

void TraceScriptPoint(GameContext* ctx) {
  Kuv().KuvDebugPrintf(10, "", "script_point %08x(%08x)", ctx->cursor.pc, ctx->save.scriptPoint);
  AdvDumpRetStack(ctx);
}

// A save point at the page command's own call, unless saves are locked.
void SavePointHere(GameContext* ctx) {
  SaveState& s = ctx->save;
  if (s.savePointLock) return;
  // The cursor has already passed the 12 bytes of the call, so a pc of 112 gives the script point
  // 100. Both fields are set before the capture so that the snapshot contains them.
  s.scriptPoint = ctx->cursor.pc - kCallBytes;
  s.position = 0;
  AdvEngineHooks().snapshot.capture(ctx);
}

// Outside the main phase the latch is left as it is. Turning it on keeps the bits already
// gathered; turning it off drops them too.
void LatchFor(bool on) {
  if (AdvSchedulerPhase() != kPhaseMain) return;
  if (on) {
    AdvClickLatch().on = 1;
  } else {
    AdvClickLatch().on = 0;
    AdvClickLatch().bits = 0;
  }
}

// Takes the font's colours as both the current and the base pair. ColoursRestore brings the base
// pair back to the window and the font after drawing, so a colour change during the drawing ends
// with it.
void FontColoursTake(TextWindow& w) {
  int colour = 0, edge = 0;
  Kuv().KuvFontGetColor(&colour, &edge);
  w.textColour = w.baseTextColour = uint32_t(colour);
  w.edgeColour = w.baseEdgeColour = uint32_t(edge);
}

void ColoursRestore(TextWindow& w) {
  w.textColour = w.baseTextColour;
  w.edgeColour = w.baseEdgeColour;
  Kuv().KuvFontSetColor(int(w.textColour), int(w.edgeColour));
}

void Paint(GameContext* ctx, uint32_t object) {
  if (AdvFastForwardIs(ctx)) return;
  if (KuvHandle s = AdvTextSpriteOf(object)) Kuv().KuvSpritePaint(s, nullptr, AdvTextSettings().paintColour);
}

// A read page is drawn in the read colours while their switch is on.
bool ReadColoursFor(bool read) { return AdvTextSettings().readColourSwitch && read; }

// Fetches the operand's text (its unit word first) into raw.
void FetchText(GameContext* ctx, uint32_t operand, char raw[kTextPageSize]) {
  // The array size in the parameter isn't checked by the compiler, so callers must pass a full
  // page buffer. The forced zero ends a text that fills it completely.
  AdvGetText(raw, ctx, operand, kTextPageSize);
  raw[kTextPageSize - 1] = 0;
}

// The read check of a page's text: read pages set the page-read flag; an
// unread one is marked read, and skipping that may not pass unread text
// tells the script (message 1).
void ReadCheck(GameContext* ctx, uint32_t unit) {
  TextWindow& w = ctx->textWindow;
  GameState* gs = AdvGameStateOf(ctx);
  // The unit is marked as soon as the page is drawn, not when it is finished. The former state
  // survives in pageRead, which DrawText and the skip test of the wait code use.
  if (AdvTextReadIs(gs, unit)) {
    w.pageRead = 1;
    return;
  }
  AdvTextReadSet(gs, unit);
  w.pageRead = 0;
  if (!SysWord(ctx, kSysSkipUnread) && ctx->state.skipOn) {
    // A pending request to advance is dropped, so it can't carry the reader past the unread page.
    w.advanceRequest = 0;
    AdvMessagePost(ctx, 1, 0);
  }
}

void DrawName(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  Paint(ctx, w.nameObject);
  AdvTextNameSet(ctx, "");
  char name[kTextNameSize];
  // By now the sprite is painted and the name text is empty, so a page without a speaker doesn't
  // keep the last one's name. The backlog still gets a name entry, with null for the text.
  if (!AdvTextFetchName(ctx, w.nameOperand, name)) {
    AdvHistoryAppend(ctx, nullptr, kHistoryName);
    return;
  }
  AdvTextNameSet(ctx, name);
  TextColourPair colours{w.textColour, w.edgeColour};
  int32_t x = 0, y = 2;
  if (w.novelMode == 1) {
    y = 0;
    const TextSettings& s = AdvTextSettings();
    // DrawPage makes the read check only after the name is drawn, and pageRead still belongs to
    // the page before. The bit is therefore looked up from the text operand, which must already be
    // in the window.
    if (ReadColoursFor(AdvTextReadIs(AdvGameStateOf(ctx), AdvTextUnitOf(ctx, w.textOperand)) != 0))
      colours = {s.readTextColour, s.readEdgeColour};
  }
  AdvTextDraw(ctx, AdvTextSpriteOf(w.nameObject), w.nameText, &x, &y, kTextNameSpriteWidth, kTextNameSpriteHeight,
              w.fontSize, 0, colours, nullptr);
  w.pageFlags |= kPageNamed;
  AdvHistoryAppend(ctx, w.nameText, kHistoryName);
}

// Draws an expanded text from the pen end with the window's mask; the
// reveal length, with the read colours for a read page.
int32_t DrawText(GameContext* ctx, const char* text) {
  TextWindow& w = ctx->textWindow;
  const TextSettings& s = AdvTextSettings();
  const bool read = ReadColoursFor(w.pageRead != 0);
  const TextColourPair colours =
      read ? TextColourPair{s.readTextColour, s.readEdgeColour} : TextColourPair{w.textColour, w.edgeColour};
  Kuv().KuvFontSetColor(int(colours.text), int(colours.edge));
  // The pen is passed by address and keeps the position where drawing ended. DrawPage sets it to
  // zero first; text_cat doesn't, so its piece continues behind the text already there.
  int32_t length = AdvTextDraw(ctx, AdvTextSpriteOf(w.textObject), text, &w.penEndX, &w.penEndY, w.width, w.height,
                               w.fontSize, w.rubySize, colours, &w.revealMask);
  if (read) Kuv().KuvFontSetColor(int(w.textColour), int(w.edgeColour));
  // With this setting a drawn length of 300 counts as 364, which also lengthens a reveal time
  // computed from the width.
  if (s.revealSpaceSkip) length += kFullShownTail;
  return length;
}

void MaskBuild(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  // With no duration argument and a text speed of 0, AdvTextSetDuration arrives at a duration of
  // 0, so there is no gradual reveal to build a mask for.
  if (w.durationArgument != 0 || SysWord(ctx, kSysTextSpeed) != 0)
    AdvRevealMaskBuild(ctx, AdvTextSpriteOf(w.textObject), &w.revealMask);
}

void DrawPage(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  Paint(ctx, w.textObject);
  // The mask still describes the previous text, so it is invalid until MaskBuild has run for the
  // new one.
  w.revealMask.ready = 0;
  w.revealMask.currentLineHeight = w.revealMask.baseLineHeight;
  char raw[kTextPageSize];
  FetchText(ctx, w.textOperand, raw);
  uint32_t unit = 0;
  std::memcpy(&unit, raw, sizeof unit);
  // This has to come before DrawText, which picks the read or normal colours by pageRead. The unit
  // is the first four bytes of raw, hence the text starting at raw + 4.
  ReadCheck(ctx, unit);
  AdvTextExpand(ctx, w.pageText, kTextPageSize, raw + 4);
  w.penEndX = w.penEndY = 0;
  w.elapsedOffset = 0;
  w.textWidth = DrawText(ctx, w.pageText);
  MaskBuild(ctx);
  AdvHistoryAppend(ctx, w.pageText, kHistoryText);
}

void SaveTextStore(GameContext* ctx, const char* text) {
  const size_t n = ::strnlen(text, kTextPageSize);
  // A text too long for the save text isn't cut; the one stored before stays in place.
  if (n > sizeof ctx->save.saveText - 1) return;
  std::memcpy(ctx->save.saveText, text, n);
  ctx->save.saveText[n] = 0;
}

// Scene skip over unread text stops here: the arguments go back, a save
// point is taken at the command and the game resumes from it, showing the
// page normally. True when it did.
bool SceneSkipStop(GameContext* ctx, uint32_t textOperand, const int32_t* args, int count) {
  ScriptState& st = ctx->state;
  if (!st.sceneSkip || st.sceneSkipCount != 0) return false;
  // The read bit is only asked for here, not set, so the page still counts as unread when the
  // command runs again.
  if (AdvTextReadIs(AdvGameStateOf(ctx), AdvTextUnitOf(ctx, textOperand))) return false;
  // The array is in pop order: voice, name, text and, if present, the duration. Pushing from its
  // end puts the voice on top again. This must precede the save point, so that the resumed command
  // finds its arguments.
  for (int i = count - 1; i >= 0; --i) AdvArgPush(ctx, args[i]);
  Kuv().KuvDebugPrintf(10, "", "cancel scene skip text\n");
  st.sceneSkip = 0;
  SavePointHere(ctx);
  AdvLoadResume(ctx);
  return true;
}

// The end of every shown page: duration, show, script point, icons, stop.
void PageStart(GameContext* ctx, const char* trace, bool pushPoint, bool novelAppend) {
  // The trace is a format string with one %s for the page text. A script point pushed here is
  // popped by the wait code when the page finishes, so pages that don't wait must not push one.
  TextWindow& w = ctx->textWindow;
  AdvTextWindowShow(ctx, true);
  Kuv().KuvDebugPrintf(10, "", trace, w.pageText);
  if (AdvFastForwardIs(ctx)) AdvEngineHooks().action.uninitAll(ctx);
  if (pushPoint) AdvScriptPointPush(ctx);
  if (novelAppend && w.novelMode == 1) AdvTextNovelAppend(ctx);
  AdvTextPlaceIcons(ctx);
  ctx->cursor.stop = 1;
}

void PageInputsReset(bool latchOn) {
  LatchFor(latchOn);
  AdvTextUnclickedMarksSet(false);
}

void AsyncFinish(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  const uint32_t mode = g_async.mode;
  // Until this line the mode word is 0 and AdvTextWaitUpdate passes over the page while its voice
  // loads. It must be set before AdvTextSetDuration, which may add the at-once flag to it.
  w.modeWord = mode;
  if (!(mode & kPageNoClick)) {
    AdvHistoryAppend(ctx, nullptr, kHistoryCommit);
    SaveTextStore(ctx, w.pageText);
  }
  ColoursRestore(w);
  AdvTextSetDuration(ctx, g_async.duration);
  w.advanceRequest = 0;
  if (mode & kPageNoClick) ctx->history.disabled = 0;
  PageStart(ctx, "text*  %s", !(mode & kPageNoWait), !(mode & kPageNoClick));
}

// The deferred page's drawing, both when the voice needs no job and when
// the job is done.
void AsyncDraw(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  AdvTextPageSet(ctx, "");
  FontColoursTake(w);
  // A no-click page has the history turned off from here until AsyncFinish turns it on again.
  // Other pages open a backlog line here that AsyncFinish commits.
  if (g_async.mode & kPageNoClick)
    ctx->history.disabled = 1;
  else
    AdvHistoryAppend(ctx, nullptr, kHistoryPush);
  DrawName(ctx);
  DrawPage(ctx);
}

void AsyncVoiced(GameContext* ctx, const char* name, const char* trace) {
  AdvTextVoiceSet(ctx, name);
  AdvVoiceCallStart(ctx);
  // An empty name has already cleared the window's voice; it gets no backlog entry and no voiced
  // flag.
  if (!name[0]) return;
  AdvHistoryAppend(ctx, name, kHistoryVoice);
  Kuv().KuvDebugPrintf(10, "", trace, name);
  ctx->textWindow.pageFlags |= kPageVoiced;
}

}  // namespace

uint32_t AdvTextUnitOf(const GameContext* ctx, uint32_t operand) {
  // The number takes four bytes, so a short fetch is enough. As the buffer starts zeroed, a fetch
  // that writes nothing gives unit 0.
  char head[8] = {};
  AdvGetText(head, ctx, operand, sizeof head);
  uint32_t unit = 0;
  std::memcpy(&unit, head, sizeof unit);
  return unit;
}

int AdvTextReadBitValue(const GameState* gs, uint32_t unit) {
  const uint32_t byte = unit >> 3;
  if (!gs->textReadBits || byte >= gs->textReadBytes) return 0;
  // Unit 21 lies in byte 2 under bit 5, so a read unit returns 32 and not 1. Test the result
  // against zero.
  return gs->textReadBits[byte] & (1u << (unit & 7));
}

int AdvTextPageCommand(GameContext* ctx, const PageVariant& v) {
  TextWindow& w = ctx->textWindow;
  TraceScriptPoint(ctx);
  PageInputsReset(v.latchOn);
  AdvShownGlyphList().clear();
  // The save point comes before the first pop, so the snapshot still holds the arguments that the
  // command needs when it is run again from there.
  SavePointHere(ctx);
  const uint32_t voice = uint32_t(AdvArgPop(ctx)), name = uint32_t(AdvArgPop(ctx)), text = uint32_t(AdvArgPop(ctx));
  int32_t h = v.hasDuration ? AdvArgPop(ctx) : 0;
  if (v.mayRunAsync && AdvTextSettings().asyncVoice) return AdvTextPageAsync(ctx, voice, name, text, h, v.mode);
  if (!AdvTextReadyOrTrace(ctx, v.failName)) return 0;
  // A duration of -2 is special only for variants with quickEnd. It is stored as -1, and the mode
  // word then shows the page whole and ends it after the reveal, without a wait for a click.
  const bool quick = v.quickEnd && h == -2;
  w.voiceOperand = voice;
  w.nameOperand = name;
  w.textOperand = text;
  if (v.hasDuration) w.durationArgument = quick ? -1 : h;
  w.modeWord = quick ? (kPageAtOnce | kPageEndRevealed | kPageRevealing) : v.mode;
  w.pageFlags = 0;
  w.externalSwitch = 0;
  const int32_t args[4] = {int32_t(voice), int32_t(name), int32_t(text), h};
  if (SceneSkipStop(ctx, text, args, v.hasDuration ? 4 : 3)) return 1;

  AdvTextPageSet(ctx, "");
  FontColoursTake(w);
  if (v.backlog)
    AdvHistoryAppend(ctx, nullptr, kHistoryPush);
  else
    ctx->history.disabled = 1;
  DrawName(ctx);
  DrawPage(ctx);
  AdvTextVoiceLink(ctx, voice);
  if (v.backlog) {
    // The line is committed only after the name, the text and the voice link, and the save text
    // then matches the expanded page.
    AdvHistoryAppend(ctx, nullptr, kHistoryCommit);
    SaveTextStore(ctx, w.pageText);
  }
  ColoursRestore(w);
  if (quick) {
    w.revealDuration = -1;
    w.revealStart = Now();
    w.waitLimit = 0;
  } else if (v.hasDuration) {
    AdvTextSetDuration(ctx, h);
  }
  w.advanceRequest = 0;
  if (!v.backlog) ctx->history.disabled = 0;
  std::string trace = std::string(v.name) + "  %s";
  PageStart(ctx, trace.c_str(), v.pushesPoint, v.novelAppend && !quick);
  return 1;
}

int AdvTextCatCommand(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  TraceScriptPoint(ctx);
  PageInputsReset(false);
  std::vector<GlyphRect>& shown = AdvShownGlyphList();
  const std::vector<GlyphRect>& fresh = AdvNewGlyphList();
  // The glyphs of the page so far join the shown list before the new piece is drawn. An ordinary
  // page command empties that list instead.
  shown.insert(shown.end(), fresh.begin(), fresh.end());
  const uint32_t voice = uint32_t(AdvArgPop(ctx)), name = uint32_t(AdvArgPop(ctx)), text = uint32_t(AdvArgPop(ctx));
  const int32_t h = AdvArgPop(ctx);
  if (!AdvTextReadyOrTrace(ctx, "text_cat")) return 0;
  w.voiceOperand = voice;
  w.nameOperand = name;
  // The window keeps the operand that set_history stored, not that of this piece, so a redraw
  // shows that text and not just the last addition. A set_history must therefore have run before.
  w.textOperand = w.historyText;
  w.durationArgument = h;
  w.modeWord = kPageOrdinary | kPageRevealing;
  w.pageFlags = 0;
  w.externalSwitch = 0;

  FontColoursTake(w);
  // The backlog line was already written by set_history; without this the name would be entered a
  // second time.
  ctx->history.disabled = 1;
  DrawName(ctx);
  char raw[kTextPageSize];
  FetchText(ctx, text, raw);
  uint32_t unit = 0;
  std::memcpy(&unit, raw, sizeof unit);
  ReadCheck(ctx, unit);
  char piece[kTextPageSize];
  AdvTextExpand(ctx, piece, sizeof piece, raw + 4);
  w.revealMask.ready = 0;
  const int32_t oldWidth = w.textWidth;
  const int32_t newWidth = oldWidth + DrawText(ctx, piece);
  w.textWidth = newWidth;
  const int32_t speed = SysWord(ctx, kSysTextSpeed);
  // The reveal starts as if the old text's time had passed. An old width of 250 at font size 24
  // and speed 30 gives 10 * 30 = 300, as the division drops the remainder.
  w.elapsedOffset = w.fontSize > 0 ? oldWidth / w.fontSize * speed : 0;
  MaskBuild(ctx);
  // The page text keeps what fits of the piece, cut between characters.
  const size_t have = ::strnlen(w.pageText, kTextPageSize - 1), add = ::strnlen(piece, kTextPageSize - 1);
  // Both lengths stop at one below the page size, so the room left is never negative and a byte
  // remains for the closing zero. A full page gives a room of 0.
  const int keep = UtilCharacterCut(piece, int(add), int(kTextPageSize - 1 - have));
  std::memcpy(w.pageText + have, piece, size_t(keep));
  w.pageText[have + size_t(keep)] = 0;
  AdvTextVoiceLink(ctx, voice);
  ColoursRestore(w);
  ctx->history.disabled = 0;

  AdvTextSetDuration(ctx, h);
  // Line scanning with a given duration replaces the offset above by the old text's share of it:
  // widths 100 and 400 with a duration of 2000 give 500.
  if (AdvRevealStyle() == RevealStyle::kLineScan && h != 0 && oldWidth != 0 && newWidth != 0)
    w.elapsedOffset = int32_t(float(oldWidth) / float(newWidth) * float(h));
  w.advanceRequest = 0;
  // One step before the window is shown applies the offset at once. It relies on the start time
  // that AdvTextSetDuration has just set.
  AdvTextRevealStep(ctx, false);
  PageStart(ctx, "text_cat  %s", true, false);
  return 1;
}

int AdvSetHistoryCommand(GameContext* ctx, bool jumpTarget) {
  TextWindow& w = ctx->textWindow;
  const uint32_t voice = uint32_t(AdvArgPop(ctx)), name = uint32_t(AdvArgPop(ctx)), text = uint32_t(AdvArgPop(ctx));
  w.voiceOperand = voice;
  w.nameOperand = name;
  w.historyText = text;
  // No page is shown, so nothing may be left for the wait code to act on. The operand stored above
  // is kept for a later text_cat.
  w.modeWord = 0;
  FontColoursTake(w);
  AdvHistoryAppend(ctx, nullptr, kHistoryPush);
  char buffer[kTextNameSize];
  if (AdvTextFetchName(ctx, name, buffer))
    AdvHistoryAppend(ctx, buffer, kHistoryName);
  else
    AdvHistoryAppend(ctx, nullptr, kHistoryName);
  char raw[kTextPageSize];
  FetchText(ctx, text, raw);
  char expanded[kTextPageSize];
  AdvTextExpand(ctx, expanded, sizeof expanded, raw + 4);
  AdvHistoryAppend(ctx, expanded, kHistoryText);
  SaveTextStore(ctx, expanded);
  const bool voiced = voice != kNone;
  if (voiced) {
    char file[32] = {};
    AdvGetFileName(ctx, file, voice, 1);
    AdvHistoryAppend(ctx, file, kHistoryVoice);
    AdvTextVoiceSet(ctx, file);
  }
  const int32_t g = AdvTextButtonGroup(ctx);
  // The two buttons follow whether the line has a voice. A negative group, a negative index or a
  // missing button is passed over.
  if (ButtonGroup* group = g >= 0 ? AdvButtonGroupAt(ctx, g) : nullptr) {
    for (int32_t i : {group->styles[2], group->styles[4]})
      if (i >= 0 && AdvButtonObject(ctx, g, i)) AdvButtonSetState(ctx, g, i, voiced ? 1 : 0, voiced ? 0 : 3);
  }
  AdvHistoryAppend(ctx, nullptr, jumpTarget ? kHistoryCommitSavePoint : kHistoryCommit);
  ColoursRestore(w);
  Kuv().KuvDebugPrintf(10, "", "set_history %s", expanded);
  return 1;
}

void AdvTextRedraw(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  if (!w.initialised) return;
  // The former value is put back at the end, not a plain 0, because a redraw may come while the
  // history is already off.
  const int32_t disabled = ctx->history.disabled;
  ctx->history.disabled = 1;
  AdvShownGlyphList().clear();
  if (w.textOperand != kNone) {
    w.revealDuration = 0;
    if (w.novelMode == 1) {
      w.modeWord = kPageWaiting;
      Paint(ctx, w.nameObject);
      Paint(ctx, w.textObject);
      Paint(ctx, w.novelObject);
      int32_t x = 0, y = 0;
      AdvTextDraw(ctx, AdvTextSpriteOf(w.novelObject), w.novelText, &x, &y, w.width, w.novelBottom, w.fontSize,
                  w.rubySize, TextColourPair{w.textColour, w.edgeColour}, nullptr);
    } else {
      FontColoursTake(w);
      DrawName(ctx);
      DrawPage(ctx);
      ColoursRestore(w);
      // The mask is applied 64 beyond the text's width, at 464 for a width of 400, so the whole
      // page shows without a reveal.
      AdvRevealMaskApply(AdvTextSpriteOf(w.textObject), &w.revealMask, w.textWidth + kFullShownTail);
    }
  }
  AdvTextPlaceIcons(ctx);
  ctx->history.disabled = disabled;
}

void AdvTextClear(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  Paint(ctx, w.textObject);
  Paint(ctx, w.nameObject);
  AdvTextNameSet(ctx, "");
  AdvTextPageSet(ctx, "");
  AdvTextVoiceSet(ctx, "");
  w.nameOperand = kNone;
  w.textOperand = kNone;
  w.pageFlags = 0;
  w.textWidth = 0;
  // A mode word of 0 makes AdvTextWaitUpdate return at once, so a cleared page waits for nothing.
  w.modeWord = 0;
  if (w.novelMode == 1) {
    Paint(ctx, w.novelObject);
    AdvTextNovelClear(w);
  }
}

int AdvTextPageAsync(GameContext* ctx, uint32_t voice, uint32_t name, uint32_t text, int32_t h, uint32_t mode) {
  TextWindow& w = ctx->textWindow;
  g_async = AsyncPage{voice, name, text, h, mode};
  AdvFrameHookSet(nullptr);
  if (!AdvTextReadyOrTrace(ctx, "text*")) return 0;
  w.voiceOperand = voice;
  w.nameOperand = name;
  w.textOperand = text;
  w.durationArgument = h;
  w.modeWord = 0;
  w.pageFlags = 0;
  w.externalSwitch = 0;
  const int32_t args[4] = {int32_t(voice), int32_t(name), int32_t(text), h};
  if (SceneSkipStop(ctx, text, args, 4)) return 1;
  AdvVoiceLoadPendingSet(true);
  // A result of 0 leaves the page to the frame hook, which waits for the worker. Otherwise the
  // page is drawn and finished within this call.
  if (AdvVoicePreload(ctx, voice) == 0) {
    AdvFrameHookSet(AdvVoiceLoadWait);
    return 1;
  }
  AdvVoiceLoadPendingSet(false);
  AsyncDraw(ctx);
  char last[32];
  // This copies 32 bytes whatever the name's length, so AdvVoiceLastName must point to at least
  // that many. The last byte is then forced to zero.
  std::memcpy(last, AdvVoiceLastName(), sizeof last);
  last[sizeof last - 1] = 0;
  AsyncVoiced(ctx, last, "text* : voice %s");
  AsyncFinish(ctx);
  return 1;
}

void AdvVoiceLoadWait(GameContext* ctx) {
  VoiceLoadWorker& worker = AdvVoiceLoadWorker();
  if (!worker.GetDone()) return;
  // The hook is removed before anything is drawn, so the page is completed once. Until the worker
  // is done, each call returns without touching the page.
  AdvFrameHookSet(nullptr);
  AsyncDraw(ctx);
  char name[32] = {};
  if (g_async.voice != kNone) AdvGetFileName(ctx, name, g_async.voice, 1);
  AdvVoiceLoadPendingSet(false);
  // With any other result the page is still shown and finished, only without a voice.
  if (worker.GetResult() == 2) {
    const VoiceLoadContext& job = AdvVoiceLoadContext();
    AdvVoicePlayLoaded(ctx, job.flags, job.fade);
    AsyncVoiced(ctx, name, "text : voice %s");
  }
  AsyncFinish(ctx);
}
