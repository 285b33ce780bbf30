/*
 * Turns what the platform button sets report into script jumps. AdvButtonUpdate asks the set of a
 * used, unlocked group for its reaction, Click or Hover maps the sprite it names back to a slot,
 * and Jump pushes a return entry before the script moves. A hover stays in the group as slot and
 * object id until AdvButtonHoverEnd runs the leave label and clears it. Records hold object ids,
 * not pointers, so objects and sprites are looked up afresh at the point of use. The child table
 * at the end is separate: it makes button objects follow a parent.
 */
#include "program/message/button/buttons.h"

#include <cstring>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/object/graphic_object.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/window/text_window_access.h"

namespace {

constexpr int32_t kClickLockMs = 100;
constexpr int32_t kHoverLockMs = 50;
constexpr int kDisabledRow = 3;

// One entry of the child table: the child's pool index + 1 and its
// parent's object id (0 = not set).
struct ChildEntry {
  // The + 1 keeps pool index 0 apart from an empty entry: index 0 is stored as 1 and read back as
  // child - 1.
  int32_t child;
  int32_t parent;
};
ChildEntry g_children[kButtonGroupCount][kButtonSlotCount];

void InputLock(GameContext* ctx, int32_t ms) {
  if (!AdvSkipIs(ctx)) AdvButtonInputLock(ctx, uint32_t(ms));
}

// The return position is the present cursor.pc, so the push has to come before the jump. Clicks
// pass kEntryButton, hover and leave labels kEntryGosub.
void Jump(GameContext* ctx, uint32_t label, uint32_t type) {
  // The jump happens even when no return entry could be had (the push has
  // written its error line).
  AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, type);
  AdvScriptJump(ctx, label);
}

bool Disabled(const ButtonRecord& r) { return (r.flags & kButtonDisabled) != 0; }

// The click walk from the highest index down; false when the reaction was
// dropped (the first button of that sprite has no click label).
bool Click(GameContext* ctx, int g, ButtonGroup& group, KuvHandle reaction) {
  for (int i = kButtonSlotCount - 1; i >= 0; --i) {
    ButtonRecord& r = group.records[i];
    if (!r.object || AdvButtonRecordSprite(&r) != reaction) continue;
    // False keeps the group's hover alive: AdvButtonUpdate ends it only when Click returns true.
    if (r.clickLabel == 0) return false;
    if (Disabled(r)) continue;
    Kuv().KuvDebugPrintf(10, "", "click btn[%d][%d] [%d] ret / %d", g, i, int32_t(r.clickLabel),
                         int32_t(ctx->cursor.pc));
    Jump(ctx, r.clickLabel, kEntryButton);
    group.lastClicked = i;
    InputLock(ctx, kClickLockMs);
    EngineHooks& hooks = AdvEngineHooks();
    hooks.action.activeStop(ctx);
    hooks.action.uninitAll(ctx);
    return true;
  }
  // Reached when the matching button is disabled or no slot holds the sprite. True still ends the
  // hover, though nothing jumped.
  return true;
}

void Hover(GameContext* ctx, int g, ButtonGroup& group, KuvHandle h) {
  for (int i = kButtonSlotCount - 1; i >= 0; --i) {
    ButtonRecord& r = group.records[i];
    if (!r.object || AdvButtonRecordSprite(&r) != h) continue;
    // Nothing is recorded for a button without a hover label, so this lookup runs again next frame
    // while the pointer stays on it.
    if (r.hoverLabel == 0) return;
    if (Disabled(r)) continue;
    Kuv().KuvDebugPrintf(10, "", "on btn[%d][%d] [%d] ret / %d / stack(%d)", g, i, int32_t(r.hoverLabel),
                         int32_t(ctx->cursor.pc), ctx->vars.argIndex);
    Jump(ctx, r.hoverLabel, kEntryGosub);
    group.lastHovered = i;
    group.hovered = i;
    group.hoveredObject = r.object;
    Kuv().KuvSpriteGetInfo(h, &group.hoveredInfo);
    InputLock(ctx, kHoverLockMs);
    return;
  }
}

}  // namespace

// The unsigned compare rejects negatives as well: -1 becomes 4294967295, which is not below 16.
ButtonGroup* AdvButtonGroupAt(GameContext* ctx, int32_t g) {
  return uint32_t(g) < uint32_t(kButtonGroupCount) ? &ctx->buttons.groups[g] : nullptr;
}

ButtonRecord* AdvButtonRecordAt(GameContext* ctx, int32_t g, int32_t i) {
  ButtonGroup* group = AdvButtonGroupAt(ctx, g);
  return group && uint32_t(i) < uint32_t(kButtonSlotCount) ? &group->records[i] : nullptr;
}

GraphicObject* AdvButtonRecordObject(const ButtonRecord* r) {
  if (!r || !r->object) return nullptr;
  return AdvGraphicGetObject(AdvGraphicIndex(r->object));
}

KuvHandle AdvButtonRecordSprite(const ButtonRecord* r) {
  const GraphicObject* o = AdvButtonRecordObject(r);
  return o ? o->hSprite : 0;
}

GraphicObject* AdvButtonObject(GameContext* ctx, int32_t g, int32_t i) {
  return AdvButtonRecordObject(AdvButtonRecordAt(ctx, g, i));
}

KuvHandle AdvButtonGroupSet(GameContext* ctx, int32_t g) {
  ButtonGroup* group = AdvButtonGroupAt(ctx, g);
  return group ? group->buttonSet : 0;
}

// The slot number alone is not enough: a zero-filled group has hovered 0, a valid slot, so the
// object id must be set too.
bool AdvButtonHoveredIs(const ButtonGroup& group) {
  return uint32_t(group.hovered) < uint32_t(kButtonSlotCount) && group.hoveredObject != 0;
}

int AdvButtonUpdate(GameContext* ctx) {
  ButtonSystem& b = ctx->buttons;
  if (b.lockLength != 0) return 0;
  KuvApi& kuv = Kuv();
  int result = 0;
  for (int g = 0; g < kButtonGroupCount; ++g) {
    ButtonGroup& group = b.groups[g];
    if (!group.used) continue;
    if (group.locked) {
      // With lockTime 500 and lockSince 1000 the lock ends once the clock reads 1500. The group is
      // still passed over in that frame and reacts from the next one.
      if (group.lockTime != 0 && kuv.KuvtimeGetTime() - group.lockSince >= group.lockTime) group.locked = 0;
      continue;
    }
    KuvHandle out[3] = {0, 0, 0};
    const KuvHandle reaction = kuv.KuvButtonGetReaction(group.buttonSet, out);
    if (out[2]) {
      // The click sound still plays: nothing else may take the input.
      result = 1;
      kuv.KuvInputClear();
      continue;
    }
    if (reaction) {
      // The leave jump follows the click jump, so its return entry lies on top of the click's.
      if (Click(ctx, g, group, reaction) && AdvButtonHoveredIs(group)) AdvButtonHoverEnd(ctx, &group);
      result = 1;
      continue;
    }
    const KuvHandle h = out[1];
    if (h && AdvButtonHoveredIs(group)) {
      // Moving straight from one button to another only ends the old hover here. No input lock is
      // set, so Hover can take the new button next frame.
      if (h != AdvButtonRecordSprite(&group.records[group.hovered])) AdvButtonHoverEnd(ctx, &group);
    } else if (h) {
      Hover(ctx, g, group, h);
    } else if (AdvButtonHoveredIs(group) && AdvButtonRecordSprite(&group.records[group.hovered])) {
      AdvButtonHoverEnd(ctx, &group);
      InputLock(ctx, kHoverLockMs);
    }
  }
  // A click or a press must not also count as a request to advance the text.
  if (result) AdvTextAdvanceRequestSet(ctx, false);
  return result;
}

void AdvButtonLeave(GameContext* ctx, const ButtonRecord* r) {
  if (!r || r->leaveLabel == 0) return;
  Kuv().KuvDebugPrintf(10, "", "off btn[%d] ret / %d / stack(%d)", int32_t(r->leaveLabel), int32_t(ctx->cursor.pc),
                       ctx->vars.argIndex);
  Jump(ctx, r->leaveLabel, kEntryGosub);
}

void AdvButtonHoverIndex(ButtonGroup* group) {
  if (AdvButtonHoveredIs(*group)) group->lastLeft = group->hovered;
}

// The leave label and lastLeft are read through group->hovered, so they come before the reset.
// With nothing hovered just the reset happens.
void AdvButtonHoverEnd(GameContext* ctx, ButtonGroup* group) {
  if (AdvButtonHoveredIs(*group)) {
    AdvButtonHoverIndex(group);
    AdvButtonLeave(ctx, &group->records[group->hovered]);
  }
  group->hovered = -1;
  group->hoveredObject = 0;
}

int AdvButtonSetState(GameContext* ctx, int32_t g, int32_t i, int state, int row) {
  if (const KuvHandle sprite = AdvButtonRecordSprite(AdvButtonRecordAt(ctx, g, i))) {
    KuvApi& kuv = Kuv();
    // Indexing with g is allowed here because a sprite was found, which proves that g and i are in
    // range.
    const KuvHandle set = ctx->buttons.groups[g].buttonSet;
    kuv.KuvButtonCtrl(set, sprite, state);
    kuv.KuvButtonSetPos(set, sprite, row);
  }
  return 1;
}

// The record's kButtonDisabled bit stays as it was, so Click and Hover do not see this button as
// disabled.
int AdvButtonDisable(GameContext* ctx, int32_t g, int32_t i) {
  if (const KuvHandle sprite = AdvButtonRecordSprite(AdvButtonRecordAt(ctx, g, i))) {
    KuvApi& kuv = Kuv();
    const KuvHandle set = ctx->buttons.groups[g].buttonSet;
    kuv.KuvButtonReset(set, sprite);
    kuv.KuvButtonSetPos(set, sprite, kDisabledRow);
  }
  return 1;
}

int AdvButtonShow(GameContext* ctx, int32_t g, int32_t i, int flag) {
  ButtonGroup* group = AdvButtonGroupAt(ctx, g);
  if (!group || i < -1 || i >= kButtonSlotCount) return 0;
  KuvApi& kuv = Kuv();
  for (int n = (i < 0 ? 0 : i); n <= (i < 0 ? kButtonSlotCount - 1 : i); ++n)
    if (const KuvHandle sprite = AdvButtonRecordSprite(&group->records[n])) kuv.KuvSpriteViewCtrl(sprite, flag);
  return 1;
}

// Records, toggle and sound names are left alone. Styles start at -1 because 0 would name a real
// button.
void AdvButtonGroupOpen(ButtonGroup* group, KuvHandle buttonSet) {
  group->buttonSet = buttonSet;
  group->used = 1;
  group->locked = 0;
  group->hovered = -1;
  group->hoveredObject = 0;
  for (int32_t& s : group->styles) s = -1;
}

void AdvButtonReleaseAll(GameContext* ctx) {
  ButtonSystem& b = ctx->buttons;
  b.runSkip = 0;
  KuvApi& kuv = Kuv();
  for (ButtonGroup& group : b.groups) {
    if (!group.used) continue;
    // Objects and the set are released before the memset, which wipes the ids and the handle
    // needed to reach them. The -1 values must then be put back, since 0 names a slot.
    for (ButtonRecord& r : group.records) AdvGraphicRelease(AdvButtonRecordObject(&r));
    kuv.KuvButtonRelease(group.buttonSet);
    std::memset(&group, 0, sizeof group);
    group.hovered = -1;
    for (int32_t& s : group.styles) s = -1;
  }
}

void AdvButtonChildSet(int32_t g, int32_t c, int32_t parentId) {
  if (uint32_t(g) >= uint32_t(kButtonGroupCount) || uint32_t(c) >= uint32_t(kButtonSlotCount)) return;
  const int index = AdvGraphicIndex(uint32_t(AdvGraphicButtonId(g, c)));
  g_children[g][c] = ChildEntry{index + 1, parentId};
}

void AdvButtonChildClear(int32_t g, int32_t c) {
  if (uint32_t(g) < uint32_t(kButtonGroupCount) && uint32_t(c) < uint32_t(kButtonSlotCount))
    g_children[g][c] = ChildEntry{0, 0};
}

int32_t AdvButtonChildParent(int32_t g, int32_t c) {
  if (uint32_t(g) >= uint32_t(kButtonGroupCount) || uint32_t(c) >= uint32_t(kButtonSlotCount)) return 0;
  return g_children[g][c].parent;
}

// Both ends are looked up at each call, so a pair with a missing object is passed over and resumes
// once both exist.
void AdvButtonFollowersUpdate(GameContext*) {
  for (auto& group : g_children)
    for (const ChildEntry& e : group) {
      if (!e.child || !e.parent) continue;
      GraphicObject* child = AdvGraphicGetObject(e.child - 1);
      GraphicObject* parent = AdvGraphicGetObject(AdvGraphicIndex(uint32_t(e.parent)));
      if (!child || !parent) continue;
      uint8_t colour[4];
      std::memcpy(colour, child->s.colour, sizeof colour);
      AdvGraphicFollowParent(child, parent);
      std::memcpy(child->s.colour, colour, sizeof colour);
    }
}

void AdvButtonFollowersClear(GameContext*) { std::memset(g_children, 0, sizeof g_children); }
