// Button groups: per frame, each used group's platform button set is asked
// for its reaction, which becomes a jump to the button's click, hover or
// leave label with a return entry; and the operations other parts call.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

struct GraphicObject;

// Group g (0-15), or null.
ButtonGroup* AdvButtonGroupAt(GameContext* ctx, int32_t g);
// The record of slot i (0-127) of group g, or null.
ButtonRecord* AdvButtonRecordAt(GameContext* ctx, int32_t g, int32_t i);
// The object of a record (null for an empty slot) and its sprite (0 none).
GraphicObject* AdvButtonRecordObject(const ButtonRecord* record);
KuvHandle AdvButtonRecordSprite(const ButtonRecord* record);
// The object of slot i of group g, null when empty or out of range.
GraphicObject* AdvButtonObject(GameContext* ctx, int32_t g, int32_t i);
// The group's platform button set, 0 for none.
KuvHandle AdvButtonGroupSet(GameContext* ctx, int32_t g);
// Whether a hover is in progress in the group.
bool AdvButtonHoveredIs(const ButtonGroup& group);

// The per-frame processing; 1 when a click fired or a press is in progress.
int AdvButtonUpdate(GameContext* ctx);
// The leave label of the record, when it has one: a plain return entry and
// the jump.
void AdvButtonLeave(GameContext* ctx, const ButtonRecord* record);
// lastLeft := the hovered slot.
void AdvButtonHoverIndex(ButtonGroup* group);
// Ends the group's hover: lastLeft, the leave label, nothing hovered.
void AdvButtonHoverEnd(GameContext* ctx, ButtonGroup* group);
// Control state and base row of a button with an object; 1.
int AdvButtonSetState(GameContext* ctx, int32_t g, int32_t i, int state, int row);
// The button's reaction cleared, inactive, base row 3; 1.
int AdvButtonDisable(GameContext* ctx, int32_t g, int32_t i);
// Shows or hides button i (-1 every button) of group g; 0 for a bad index.
int AdvButtonShow(GameContext* ctx, int32_t g, int32_t i, int flag);
// Button i of group g made as btn_set makes it, from an image name the
// caller holds, with no leave label and no display request: the sprite stays
// hidden and its animation waiting. Null for a group, index or pool slot out
// of range, or when the sprite could not be made.
GraphicObject* AdvButtonSetNamed(GameContext* ctx, int32_t g, int32_t i, const char* name, int32_t click,
                                 int32_t hover, uint32_t flags, const char* command);
// The reset: runSkip 0, every used group closed at once.
void AdvButtonReleaseAll(GameContext* ctx);
// A group as btn_init and a load leave it before its buttons: used,
// unlocked, no roles, nothing hovered, with its button set.
void AdvButtonGroupOpen(ButtonGroup* group, KuvHandle buttonSet);

// The children of buttons (16 x 128, kept outside the saved state): entry
// (g, c) makes the object of child c follow the parent object id, keeping
// the child's own colour.
void AdvButtonChildSet(int32_t g, int32_t c, int32_t parentId);
void AdvButtonChildClear(int32_t g, int32_t c);
// The parent id of entry (g, c), 0 none.
int32_t AdvButtonChildParent(int32_t g, int32_t c);
void AdvButtonFollowersUpdate(GameContext* ctx);
void AdvButtonFollowersClear(GameContext* ctx);
