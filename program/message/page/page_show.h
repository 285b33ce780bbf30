// The page commands' shared sequence: save point, backlog line, name and
// page drawing with the read check, voice, show and the script point; the
// appended page, the backlog-only lines, redraw and clear; and the
// asynchronous page that loads its voice on the work thread first.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// What one page command does beyond the shared sequence.
struct PageVariant {
  const char* name;      // the command, traced as "<name>  %s"
  const char* failName;  // in the window check's trace
  bool hasDuration;      // pops the duration argument
  uint32_t mode;         // the mode word it writes
  bool latchOn;          // the click latch: on (no-wait pages) or cleared
  bool pushesPoint;      // waits: the script stops on its pushed point
  bool backlog;          // writes a backlog line and the save text
  bool novelAppend;      // adds the page to the novel page in novel mode 1
  bool mayRunAsync;      // text, text_n, text_w with the asynchronous voice
  bool quickEnd;         // text_h: duration -2 shows the page whole and ends it
};

// Runs a page command: pops its arguments and shows the page. 0 without a
// window.
int AdvTextPageCommand(GameContext* ctx, const PageVariant& v);
// text_cat: appends a text to the shown page.
int AdvTextCatCommand(GameContext* ctx);
// set_history / set_history_ex: a backlog line without a page.
int AdvSetHistoryCommand(GameContext* ctx, bool jumpTarget);
// Draws the current page again, fully shown.
void AdvTextRedraw(GameContext* ctx);
// Paints the sprites and clears the page's texts, operands and mode.
void AdvTextClear(GameContext* ctx);

// The asynchronous page (text*): returns 1 (the page is finished in this
// call, or by the frame hook once the voice is loaded) or 0 without a window.
int AdvTextPageAsync(GameContext* ctx, uint32_t voice, uint32_t name, uint32_t text, int32_t h, uint32_t mode);
// The frame hook that holds the script while the voice loads.
void AdvVoiceLoadWait(GameContext* ctx);

// The text's number in the read bits (the first word of the operand's text)
// and whether it was read.
uint32_t AdvTextUnitOf(const GameContext* ctx, uint32_t operand);
// The bit of the unit within its byte (1, 2, 4 ... 128), 0 beyond the map.
int AdvTextReadBitValue(const GameState* gs, uint32_t unit);
