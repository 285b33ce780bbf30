/*
 * Builds a choice menu from a script block and runs it frame by frame. AdvSelectBegin sets a save
 * point and passes on to AdvSelectBlockRead, which executes the block's ordinary instructions and
 * makes a background and a caption sprite for every shown item. At end_select the script steps
 * back onto that call unless it is fast-forwarding, and AdvSelectWait then handles keys, hover and
 * decision. A decision jumps to the item's label and removes the sprites. The functions share
 * ctx->select, where count stays the limit for every loop over finished items.
 */
#include "program/message/select/select.h"

#include <algorithm>
#include <cstring>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/save/snapshot_code.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_list.h"
#include "program/engine/vm/operand.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/script_thread.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/object/sprite_load.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/settings/settings_commands.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_life.h"

namespace {

constexpr uint32_t kOpcodeCall = 0x17, kOpcodeEnd = 0x15, kOpcodeRet = 0x18, kOpcodeReset = 0x19;
constexpr uint32_t kKeyUp = 1u << 7, kKeyDown = 1u << 8;
// System buttons that the choice's own keys would fire: the primary click,
// Up and Down.
constexpr int kChoiceSystemButtons[] = {3, 17, 18};
constexpr uint32_t kDimmedCaption = 0x7FFFFFFFu;

// Replaces the alpha with 0x7F and keeps the colour: 0xFFFF8040 becomes 0x7FFF8040.
uint32_t Dimmed(uint32_t colour) { return (colour & 0x00FFFFFFu) | 0x7F000000u; }
// Count is used to index fixed arrays, so a value out of range is clamped before use.
int32_t Count(const SelectState& s) { return std::clamp(s.count, 0, kChoiceItemCount); }

void SystemButtonsEnable(GameContext* ctx, int32_t on) {
  for (int e : kChoiceSystemButtons) ctx->systemButtons.entries[e].enabled = on;
}

int Malformed(GameContext* ctx) {
  // With a count of 0 the wait finds no items. Sprites already made stay in their slots until
  // ItemRead refills them or AdvSelectRelease clears the state.
  ctx->select.count = 0;
  Kuv().KuvDebugPrintf(0, "", SJ("[%d]select命令の形式に誤りがあります。").c_str(), int32_t(ctx->cursor.pc));
  return 0;
}

// A save point at the running select_begin, unless the save point is locked.
void SavePointHere(GameContext* ctx) {
  SaveState& save = ctx->save;
  if (save.savePointLock) return;
  // The program counter is already past the call, so its length is taken off to make a load run
  // select_begin again.
  save.scriptPoint = ctx->cursor.pc - kCallNativeLength;
  save.position = 0;
  AdvEngineHooks().snapshot.capture(ctx);
}

// The resting look of item i.
void RestingColours(const SelectState& s, int i) {
  KuvApi& kuv = Kuv();
  const bool enabled = (s.flags[i] & kChoiceEnabled) != 0;
  kuv.KuvSpriteSetColor(s.backgrounds[i], enabled ? s.normalColor : Dimmed(s.normalColor));
  kuv.KuvSpriteSetColor(s.captions[i], enabled ? 0xFFFFFFFFu : kDimmedCaption);
}

// One select call of a block into slot (the caller keeps slot < 16); false
// when its caption cannot be made.
bool ItemRead(GameContext* ctx, int* slot) {
  KuvApi& kuv = Kuv();
  SelectState& s = ctx->select;
  char name[32] = {};
  // All arguments are popped before the first early return, so a skipped item leaves nothing
  // behind for the next call. The order of the pops is the order the script's arguments are read
  // in.
  AdvGetFileName(ctx, name, s.imageName, 1);
  const uint32_t caption = uint32_t(AdvArgPop(ctx));
  const int32_t labelNumber = AdvArgPop(ctx);
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  const int32_t row = AdvArgPop(ctx);
  const int i = *slot;
  uint32_t label = 0;
  // An item whose label is not in the script cannot be followed: not made.
  if (!CommandLabelOffset(ctx, "select", labelNumber, &label)) return true;
  s.labels[i] = label;
  if (!(flags & kChoiceShown)) return true;

  // What a block before left in the slot (one that ended malformed) goes.
  const KuvHandle list = kuv.KuvRenderGetActive();
  if (s.backgrounds[i]) kuv.KuvSpriteRelease(list, s.backgrounds[i]);
  if (s.captions[i]) kuv.KuvSpriteRelease(list, s.captions[i]);
  // Cleared because creating the new caption can fail, and the released handle must not be
  // released again.
  s.captions[i] = 0;
  const int32_t priority = ctx->state.priorityBase + kChoiceSpritePriority;
  s.backgrounds[i] = AdvSpriteLoadLocked(name, GraphScreenWidth(), GraphScreenHeight(), priority);
  s.rows[i] = row;
  s.flags[i] = flags;
  char buffer[4 + kChoiceTextBytes] = {};
  AdvGetText(buffer, ctx, caption, kChoiceTextBytes);
  const char* text = buffer + 4;
  s.captions[i] = kuv.KuvSpriteCreateText(list, text, priority, 0xFFFFFFFFu);
  if (!s.captions[i]) {
    kuv.KuvDebugPrintf(0, "", SJ("select CreateText 失敗[%s]").c_str(), text);
    return false;
  }
  const KuvHandle bg = s.backgrounds[i], cap = s.captions[i];
  // Comes after both sprites exist, because RestingColours sets the colour of the background and
  // the caption.
  if (!(flags & kChoiceEnabled))
    RestingColours(s, i);
  else
    kuv.KuvSpriteSetColor(bg, s.normalColor);
  kuv.KuvSpriteRectSetPos(bg, 0, row);
  kuv.KuvSpriteSetPos(bg, float(x), float(y), 0.0f);
  SpriteInfo bi{}, ci{};
  kuv.KuvSpriteGetInfo(bg, &bi);
  kuv.KuvSpriteGetInfo(cap, &ci);
  // Centres the caption on the background: x = 100, a cell 300 wide and a caption 120 wide give
  // 100 + 150 - 60 = 190.
  const int32_t cx = x + (bi.cellWidth >> 1) - (ci.cellWidth >> 1);
  const int32_t cy = y + (bi.cellHeight >> 1) - (ci.cellHeight >> 1);
  kuv.KuvSpriteSetPos(cap, float(cx), float(cy), 0.0f);
  kuv.KuvSpriteViewCtrl(bg, 1);
  kuv.KuvSpriteViewCtrl(cap, 1);
  std::memset(s.texts[i], 0, kChoiceTextBytes);
  // Copies at most kChoiceTextBytes - 1 bytes into the zeroed field, so the text stays terminated.
  std::memcpy(s.texts[i], text, strnlen(text, kChoiceTextBytes - 1));
  CommandTrace("select[%d] %s, %d, %d", i, text, x, y);
  // Advances just for a finished item, so hidden ones leave no gap and slots 0 to slot - 1 are all
  // usable.
  ++*slot;
  return true;
}

// A hook label: the program counter goes on the return list (a lost entry
// is logged and the jump still happens), then the jump.
void HookCall(GameContext* ctx, uint32_t label) {
  // The push has to come first, as the jump replaces the program counter to return to.
  AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryGosub);
  AdvScriptJump(ctx, label);
}

// The decision of item i; the frame's result.
uint32_t Decide(GameContext* ctx, int i) {
  KuvApi& kuv = Kuv();
  SelectState& s = ctx->select;
  // Jumps before any hook runs, so a hook called later in the frame returns to the item's label.
  AdvScriptJump(ctx, s.labels[i]);
  AdvSelectSpritesClear(s);
  AdvTextAdvanceRequestSet(ctx, false);
  if (AdvSkipIs(ctx) == 0) AdvButtonInputLock(ctx, kChoiceInputLockMs);
  SystemButtonsEnable(ctx, 1);
  kuv.KuvInputClear();
  AdvSnapshotCompress(&ctx->save);
  AdvMessagePost(ctx, kChoiceMessageSlot, 1);
  CommandTraceTo(16, "SELECT[%s]", s.texts[i]);
  AdvEngineHooks().snapshot.historyWrite(ctx);
  return uint32_t(i + 1) | kChoiceDecided;
}

}  // namespace

int AdvSelectBegin(GameContext* ctx) {
  ScriptState& st = ctx->state;
  if (st.historySkip || st.sceneSkip) {
    // History skip is looked at first; if both skips are set, this run ends that one and leaves
    // the scene skip standing.
    if (st.historySkip) {
      Kuv().KuvDebugPrintf(0, "", "cancel history skip select\n pont=%x save=%x", st.historySkipTarget,
                           ctx->save.scriptPoint);
      st.historySkip = 0;
    } else {
      AdvEngineHooks().platform.endUpdate();
      CommandTrace("cancel scene skip select\n");
      Kuv().KuvDebugPrintf(0, "", "  scene skip time = %d ms", AdvSceneSkipElapsedMs());
      st.sceneSkip = 0;
    }
    // The block is built when the step reaches select_begin again.
    SavePointHere(ctx);
    AdvLoadResume(ctx);
    return 1;
  }
  // Before the flag is popped: a run after a load pops it again.
  SavePointHere(ctx);
  const int32_t window = AdvArgPop(ctx);
  AdvTextWindowShow(ctx, window != 0);
  return AdvSelectBlockRead(ctx);
}

int AdvSelectBlockRead(GameContext* ctx) {
  SelectState& s = ctx->select;
  ScriptCursor& c = ctx->cursor;
  const OpcodeHandler* ops = AdvOpcodeTable();
  // One allowance for the whole block, not for each item, so a loop inside the block cannot hold
  // the frame for ever.
  int budget = kChoiceReadBudget;
  int selects = 0, slot = 0;
  for (;;) {
    // The script's own instructions up to the next call.
    uint32_t word = 0;
    for (;;) {
      // Testing pc > size first keeps size - pc meaningful; four bytes must remain for the next
      // word.
      if (!c.image || c.pc > c.size || c.size - c.pc < 4) return Malformed(ctx);
      word = host::LoadLe32(c.image + c.pc);
      const uint32_t index = CommandIndexOf(word);
      if (CommandGroupOf(word) != kOpcodeGroup || index == 0 || index >= kOpcodeSlots) return Malformed(ctx);
      if (index == kOpcodeCall) break;
      // These would end or reset the script under the block.
      if (index == kOpcodeEnd || index == kOpcodeRet || index == kOpcodeReset) return Malformed(ctx);
      if (budget-- == 0) return Malformed(ctx);
      // The operands must lie inside the image before the handler runs and reads them.
      if ((c.size - c.pc - 4) / 4 < AdvOpcodeOperandWords(index)) return Malformed(ctx);
      c.pc += 4;
      c.command = word;
      // A failing handler is logged and the block is read on; just the structural errors above end
      // it.
      if (!ops[index](ctx))
        Kuv().KuvDebugPrintf(0, "", SJ("[%d]内部エラー code = [0x%08X]").c_str(), int32_t(c.pc), word);
    }
    if (c.size - c.pc < kCallNativeLength) return Malformed(ctx);
    const uint32_t code = host::LoadLe32(c.image + c.pc + 4);
    c.pc += kCallNativeLength;
    c.command = code;
    if (code == CMD_end_select) {
      // Stepping back makes the script meet end_select again and wait there; while fast-forwarding
      // it goes on past the call.
      if (!AdvFastForwardIs(ctx)) c.pc -= kCallNativeLength;
      // The count is published here, once every item is complete.
      s.count = slot;
      // -1 means no focus yet: the first Up or Down both lead to item 0.
      s.focus = -1;
      s.visible = 1;
      s.state = 0;
      AdvMessagePost(ctx, kChoiceMessageSlot, 0);
      return 1;
    }
    if (code != CMD_select) return Malformed(ctx);
    // Counts select calls, hidden items included. Slot never exceeds this count, so the limit also
    // keeps ItemRead inside its arrays.
    if (selects == kChoiceItemCount) {
      s.count = 0;
      Kuv().KuvDebugPrintf(0, "", SJ("[%d]select命令が多すぎます。").c_str(), int32_t(c.pc));
      return 0;
    }
    ++selects;
    if (!ItemRead(ctx, &slot)) return 0;
  }
}

int AdvSelectWait(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  SelectState& s = ctx->select;
  const uint32_t pushed = kuv.KuvInputGetKeyPush();
  // Repeated on every waiting frame; Decide turns the buttons on again.
  SystemButtonsEnable(ctx, 0);
  // Requested before anything is tested, so the early returns below all keep the script waiting. A
  // decision or a hook then replaces this with its own jump.
  AdvScriptRetry(ctx);
  ctx->cursor.stop = 1;
  if (!s.visible) return 1;
  const int32_t count = Count(s);
  if (count == 0) {
    kuv.KuvDebugPrintf(0, "", SJ("[%d]意味のないend_select命令が呼び出されました。").c_str(), int32_t(ctx->cursor.pc));
    return 1;
  }
  // Keys move the mouse cursor to the middle of the focused item and do not choose it; the hit
  // test of a following frame sets the hover look. Up wins when both are pushed, and a disabled
  // item can take the focus as well.
  if (pushed & (kKeyUp | kKeyDown)) {
    if (pushed & kKeyUp)
      s.focus = std::max(s.focus - 1, 0);
    else
      s.focus = std::min(s.focus + 1, count - 1);
    // A focus restored from elsewhere is kept inside the items.
    s.focus = std::clamp(s.focus, 0, count - 1);
    SpriteInfo info{};
    kuv.KuvSpriteGetInfo(s.backgrounds[s.focus], &info);
    kuv.KuvCursorSetPos(int32_t(info.x) + info.cellWidth / 2, int32_t(info.y) + info.cellHeight / 2);
    return 1;
  }
  const int x = kuv.KuvInputGetMouseX(), y = kuv.KuvInputGetMouseY();
  uint32_t result = 0;
  for (int i = 0; i < count; ++i) {
    if (!(s.flags[i] & kChoiceEnabled)) continue;
    // Row r holds the resting picture and r + 1 the hovered one; rowLock uses row 0 as the base
    // for every item.
    const int32_t r = s.rowLock ? 0 : s.rows[i];
    const KuvHandle bg = s.backgrounds[i], cap = s.captions[i];
    if (kuv.KuvSpriteHit(bg, x, y, 0)) {
      kuv.KuvSpriteSetColor(bg, s.hoverColor);
      kuv.KuvSpriteSetColor(cap, s.hoverColor);
      kuv.KuvSpriteRectSetPos(bg, 0, r + 1);
      // In release mode the choice is made when the key comes up, otherwise when it goes down.
      const uint32_t keys = ctx->buttons.keyReleaseMode ? kuv.KuvInputGetKeyPull() : pushed;
      if (keys & kAdvanceKeys) {
        result = Decide(ctx, i);
        // Decide has released the sprites, so the loop must not touch the remaining items.
        break;
      }
      // The loop goes on after a hover, so where items overlap the last one hit is reported.
      result = uint32_t(i + 1);
    } else {
      kuv.KuvSpriteSetColor(bg, s.normalColor);
      kuv.KuvSpriteSetColor(cap, s.normalColor);
      kuv.KuvSpriteRectSetPos(bg, 0, r);
    }
  }
  // Each call pushes where the one before left the program counter, so the
  // leave hook runs first, then the decide or hover hook, then the item.
  const uint32_t old = s.state & 0xFFFFu;
  // Hooks run on a change and not on every hovered frame. Moving straight from item 1 to item 2
  // changes the result from 1 to 2 and runs the leave hook, then the hover hook.
  if (result != old) {
    if ((result & kChoiceDecided) && s.decideLabel)
      HookCall(ctx, s.decideLabel);
    else if (result != 0 && s.hoverLabel)
      HookCall(ctx, s.hoverLabel);
    if (old != 0 && s.leaveLabel) HookCall(ctx, s.leaveLabel);
  }
  // The low half holds this frame's result and the high half the one before: leaving item 2 turns
  // 0x00000002 into 0x00020000.
  s.state = s.state << 16 | result;
  return 1;
}

void AdvSelectSetVisible(SelectState& s, int32_t on) {
  KuvApi& kuv = Kuv();
  s.visible = on;
  const int32_t count = Count(s);
  for (int i = 0; i < count; ++i) {
    if (on) {
      RestingColours(s, i);
    } else {
      // Hiding sets the colours to 0 and keeps the sprites, so showing the menu again needs no
      // reload.
      kuv.KuvSpriteSetColor(s.backgrounds[i], 0);
      kuv.KuvSpriteSetColor(s.captions[i], 0);
    }
  }
}

void AdvSelectSpritesClear(SelectState& s) {
  KuvApi& kuv = Kuv();
  const KuvHandle list = kuv.KuvRenderGetActive();
  kuv.KuvSpriteReleaseArray(list, s.backgrounds, Count(s));
  kuv.KuvSpriteReleaseArray(list, s.captions, Count(s));
}

void AdvSelectRelease(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  SelectState& s = ctx->select;
  const KuvHandle list = kuv.KuvRenderGetActive();
  // A zero handle would do nothing on the platform: no call for it.
  for (int i = 0; i < kChoiceItemCount; ++i) {
    if (s.backgrounds[i]) kuv.KuvSpriteRelease(list, s.backgrounds[i]);
    if (s.captions[i]) kuv.KuvSpriteRelease(list, s.captions[i]);
  }
  std::memset(&s, 0, sizeof s);
}

int AdvSelectSpritesRelease(GameContext* ctx) {
  SelectState& s = ctx->select;
  // Slots are filled from 0 upwards, so an empty first slot means there is nothing to clear.
  if (!s.backgrounds[0] && !s.captions[0]) return 0;
  AdvSelectSpritesClear(s);
  return 1;
}

namespace {

// The saved words in their order.
uint32_t* SavedWords(SelectState& s, int n) {
  // The order here is the layout of the saved data, shared by save and load; reordering would make
  // existing saves load into the wrong fields.
  uint32_t* const words[] = {&s.imageName,  &s.normalColor, &s.hoverColor, &s.spareColor,
                             &s.hoverLabel, &s.leaveLabel,  &s.decideLabel};
  return words[n];
}
// Has to match the length of the table above, which is indexed without a check.
constexpr int kSavedWords = 7;

}  // namespace

void AdvSelectSave(GameContext* ctx, host::ByteCursor& c) {
  for (int n = 0; n < kSavedWords; ++n) {
    // Tested for every word, so a full buffer gets the words that fit and a trace for each one
    // that does not.
    if (c.remaining() >= 4)
      host::Field(c, *SavedWords(ctx->select, n));
    else
      Kuv().KuvDebugPrintf(0, "", "save buffer over");
  }
}

void AdvSelectLoad(GameContext* ctx, host::ByteCursor& c) {
  for (int n = 0; n < kSavedWords; ++n) host::Field(c, *SavedWords(ctx->select, n));
}

// Steps over the 7 * 4 = 28 bytes that a load reads, without changing the state.
bool AdvSelectCheck(const GameContext*, host::ByteCursor& c) { return c.Skip(4 * kSavedWords); }
