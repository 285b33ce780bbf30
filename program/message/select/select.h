// Choices: a block of items on the screen, each a background image with its
// caption centred on it, read at once from the script by select_begin and
// waited on frame by frame by end_select until the player decides one with
// the mouse or the keys; then the script goes on at the item's label.
#pragma once
#include <cstdint>

#include "host/bytes.h"
#include "program/engine/state/game_state.h"

// Instructions that one block may run between its calls, so that a script
// that jumps back inside a block cannot hold the game thread.
constexpr int kChoiceReadBudget = 4096;
constexpr int32_t kChoiceSpritePriority = 4871;  // above the layer priority base
constexpr uint32_t kChoiceInputLockMs = 100;
constexpr int32_t kChoiceMessageSlot = 2;

// select_begin: ends a fast-forward at the block (resuming from a save point
// taken there), else takes the save point, shows or hides the message
// window and reads the block. 0 for a malformed block.
int AdvSelectBegin(GameContext* ctx);
// The reading of a block from the program counter: runs the script's own
// instructions up to each call, creates the items of the select calls and
// stops on end_select, which it leaves the program counter on. A call of
// anything else, end, reset or ret, a program counter outside the image, a
// 17th select or more than kChoiceReadBudget instructions end it with a
// trace, count 0 and result 0.
int AdvSelectBlockRead(GameContext* ctx);
// end_select: one frame of the wait, the decision and the hooks.
int AdvSelectWait(GameContext* ctx);

// on != 0: the block reacts again and every created item gets its resting
// colours; 0: it stops reacting and every item gets colour 0.
void AdvSelectSetVisible(SelectState& s, int32_t on);
// Releases every background and caption handle and zeroes the record.
void AdvSelectRelease(GameContext* ctx);
// The sprites of the created items (the handles become 0).
void AdvSelectSpritesClear(SelectState& s);
// When the first item shows a sprite: the sprites of the created items
// released, 1; else 0.
int AdvSelectSpritesRelease(GameContext* ctx);

// The snapshot block: seven words (image name, the three colours, the hover,
// leave and decide labels); each is left out when it does not fit.
void AdvSelectSave(GameContext* ctx, host::ByteCursor& c);
void AdvSelectLoad(GameContext* ctx, host::ByteCursor& c);
bool AdvSelectCheck(const GameContext* ctx, host::ByteCursor& c);
