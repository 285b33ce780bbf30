// Group 0x08: button groups and buttons. Two families of errors: the
// commands that write "btn group over error" / "btn count over error"
// return 0 (the VM adds its own trace); the others write their own "over
// ID" (group) or "over NO" (index) line, give -1 where they have a result,
// and go on.
#include <algorithm>
#include <cstring>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/display/display_queue.h"
#include "program/graphics/display/display_request.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"
#include "program/graphics/object/sprite_load.h"
#include "program/message/button/buttons.h"
#include "program/message/sound/sound_loader.h"

namespace {

// A sound operand with this value means the group has no such sound; GroupSound then keeps 0 as
// its name.
constexpr uint32_t kNoSound = 0x0FFFFFFF;
constexpr int32_t kButtonPriority = 4866;
// The slide commands watch this key bit, which also belongs to system button entry 3.
constexpr uint32_t kPrimaryButton = 1u << 23;
constexpr int kSoundTypeSe = 5;
// Player numbers run from 1 to 128, and 0 means the object has no animation.
constexpr int kAnimPlayers = 128;

// The unsigned compare covers both ends at once: -1 turns into a huge number and fails like 16
// does.
bool GroupOk(int32_t g) { return uint32_t(g) < uint32_t(kButtonGroupCount); }
bool IndexOk(int32_t i) { return uint32_t(i) < uint32_t(kButtonSlotCount); }

template <typename... Values>
void Error(const char* format, Values... values) {
  CommandTraceTo(0, format, values...);
}

// The first family's check of g and i: false after the error line.
bool GroupIndexOk(int32_t g, int32_t i) {
  // The group is tested first, so a call with both numbers wrong writes one line, about the group.
  if (!GroupOk(g)) {
    Error("btn group over error : %d", g);
    return false;
  }
  if (!IndexOk(i)) {
    Error("btn count over error : %d", i);
    return false;
  }
  return true;
}

// The second family's check, with the command's own lines.
bool OwnCheck(GameContext* ctx, int32_t g, int32_t i, const char* overId, const char* overNo, bool result) {
  // Both formats must take the two integers g and i. The result flag says whether the command
  // gives the script a value, which then becomes -1.
  if (!GroupOk(g)) {
    Error(overId, g, i);
    if (result) AdvSetResult(ctx, -1);
    return false;
  }
  if (!IndexOk(i)) {
    Error(overNo, g, i);
    if (result) AdvSetResult(ctx, -1);
    return false;
  }
  return true;
}

// This and Record index without a check, so they may be called only after g, and for Record also
// i, has passed its range test.
ButtonGroup& Group(GameContext* ctx, int32_t g) { return ctx->buttons.groups[g]; }
ButtonRecord& Record(GameContext* ctx, int32_t g, int32_t i) { return ctx->buttons.groups[g].records[i]; }
GraphicObject* ObjectOf(GameContext* ctx, int32_t g, int32_t i) { return AdvButtonObject(ctx, g, i); }
KuvHandle SpriteOf(GameContext* ctx, int32_t g, int32_t i) { return AdvButtonRecordSprite(&Record(ctx, g, i)); }

uint32_t LabelOffset(GameContext* ctx, const char* command, int32_t label) {
  uint32_t offset = 0;
  // A label that cannot be resolved becomes 0, which the records read as no label: the button is
  // still made, without that reaction.
  return CommandLabelOffset(ctx, command, label, &offset) ? offset : 0;
}

// The pool object of button (g, i), or null when the pool has none.
GraphicObject* PoolObject(int32_t g, int32_t i) {
  // The id is computed from g and i, not read from the record, so this finds the pool place of an
  // empty slot too. ObjectOf needs a filled record.
  return AdvGraphicGetObject(AdvGraphicIndex(uint32_t(AdvGraphicButtonId(g, i))));
}

// An old button of the slot leaves its set and goes at the next run.
void SlotClear(GameContext* ctx, int32_t g, int32_t i) {
  ButtonRecord& r = Record(ctx, g, i);
  if (!r.object) return;
  // The set needs the sprite, and the sprite is found through the object id in the record, so the
  // record is wiped last.
  Kuv().KuvButtonDelete(Group(ctx, g).buttonSet, AdvButtonRecordSprite(&r));
  AdvGraphicClear(AdvButtonRecordObject(&r));
  r = ButtonRecord{};
}

int32_t ButtonPriority(GameContext* ctx, int32_t i) {
  // A higher index gets a lower priority: with a base of 0, button 0 gets 4866 and button 127 gets
  // 4739. The sum is made in 64 bits, so it cannot overflow on the way.
  return int32_t(int64_t(ctx->state.priorityBase) - i + kButtonPriority);
}

void RecordFill(GameContext* ctx, int32_t g, int32_t i, const char* command, int32_t click, int32_t hover,
                int32_t leave) {
  ButtonRecord& r = Record(ctx, g, i);
  // The wipe also clears link, tips and the disabled bit, so btn_link, btn_set_tips and btn_enable
  // have to follow the command that sets the button.
  r = ButtonRecord{};
  r.object = uint32_t(AdvGraphicButtonId(g, i));
  r.clickLabel = LabelOffset(ctx, command, click);
  r.hoverLabel = LabelOffset(ctx, command, hover);
  r.leaveLabel = LabelOffset(ctx, command, leave);
}

struct SetPlace {
  int32_t x, y, cellWidth, cellHeight;
};

// A button of a resolved image after the checks; null when the sprite could
// not be made (the slot is then empty). queued: shown at the next run.
GraphicObject* ButtonBuild(GameContext* ctx, int32_t g, int32_t i, const GraphImage& image, uint32_t name,
                           int32_t click, int32_t hover, int32_t leave, uint32_t flags, const SetPlace* place,
                           const char* command, bool queued) {
  // The old button goes first because the new one takes the same pool place. From here on a
  // failure leaves the slot empty and does not bring the old button back.
  SlotClear(ctx, g, i);
  // The place in the section is the group times 128 plus the index: group 2, button 5 is place
  // 261.
  GraphicObject* o = AdvGraphicAlloc(kSectionGrouped, g * kButtonSlotCount + i);
  if (!o) return nullptr;
  const KuvHandle sprite = AdvSpriteLoadLocked(image.name, GraphScreenWidth(), GraphScreenHeight(), image.priority);
  if (!sprite) {
    // The object was taken before the load was tried, so it has to be given back when there is no
    // sprite to own.
    AdvGraphicRelease(o);
    return nullptr;
  }
  KuvApi& kuv = Kuv();
  o->hSprite = sprite;
  SpriteInfo info{};
  // Position and cell size from btn_set_ex go into the sprite before it enters the button set. The
  // settings are read first so that the other fields stay as loaded.
  if (place) {
    kuv.KuvSpriteGetInfo(sprite, &info);
    info.x = float(place->x);
    info.y = float(place->y);
    info.cellWidth = place->cellWidth;
    info.cellHeight = place->cellHeight;
    kuv.KuvSpriteSetInfo(sprite, &info);
  }
  kuv.KuvButtonEntryEx(Group(ctx, g).buttonSet, sprite, flags);
  // Read again for both paths, since without a place nothing has been read so far. The base
  // position below comes from these values.
  kuv.KuvSpriteGetInfo(sprite, &info);
  GraphFileNoSet(o, name, image.key);
  // The name the image was loaded by, kept for every operand: File.dat
  // record 0 has the operand word 0 as a copied layer has, and the save
  // tells them apart by it.
  std::memcpy(o->szFileName, image.key, strnlen(image.key, sizeof o->szFileName - 1));
  const GraphicInfo& rec = image.record;
  AdvGraphicBasePos(o, int32_t(info.x), int32_t(info.y), int32_t(info.z), info.x, info.y, info.z);
  // The image record's x and y are kept as an offset beside the base position, in an integer and a
  // floating copy that must agree.
  o->s.keptPos[0] = rec.x;
  o->s.keptPos[1] = rec.y;
  o->s.keptFpos[0] = float(rec.x);
  o->s.keptFpos[1] = float(rec.y);
  AdvGraphicTakeSprite(o, &rec);
  AdvGraphicSetInfo(o, &rec, kInfoAll);
  // The record must be filled before AdvButtonSetState further down, which finds the sprite
  // through it.
  RecordFill(ctx, g, i, command, click, hover, leave);
  AdvGraphicApply(o);
  // The sprite is not shown directly: the display run handles this request. AdvButtonSetNamed
  // passes queued as false, so its caller has to show the button.
  if (queued) AdvDisplayRequestPush(ctx, kDisplayButtonSet, uint32_t(g), uint32_t(i), 0);
  if (place) AdvButtonSetState(ctx, g, i, 1, 0);
  return o;
}

// btn_set and btn_set_ex after their checks; false when the sprite could not
// be made (the slot is then empty).
bool ButtonSet(GameContext* ctx, int32_t g, int32_t i, uint32_t name, int32_t click, int32_t hover, int32_t leave,
               uint32_t flags, const SetPlace* place, const char* command) {
  GraphImage image;
  // The priority is passed in here because the sprite is loaded with the one held in the image.
  GraphImageResolve(ctx, name, ButtonPriority(ctx, i), &image);
  return ButtonBuild(ctx, g, i, image, name, click, hover, leave, flags, place, command, true) != nullptr;
}

// The sound of a group: the operand kept (0 for none) and, for a name, the
// sound loaded as a sound effect.
SoundHandle GroupSound(GameContext* ctx, uint32_t operand, uint32_t* kept) {
  *kept = 0;
  // In the other cases the operand is kept even when the name turns out empty or the load gives
  // nothing, so the group still knows which sound it was given.
  if (operand == kNoSound) return 0;
  *kept = operand;
  char name[32] = {};
  AdvGetFileName(ctx, name, operand, 1);
  return name[0] ? AdvSoundLoad(ctx, name, kSoundTypeSe, 1.0f, nullptr) : 0;
}

int BtnInit(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx);
  const uint32_t hover = uint32_t(AdvArgPop(ctx));
  const uint32_t click = uint32_t(AdvArgPop(ctx));
  if (!GroupOk(g)) {
    Error("btn_init  %d over ID", g);
    return 1;
  }
  ButtonGroup& group = Group(ctx, g);
  // Checked before a sound is loaded or a set is made: a second init would overwrite the handle of
  // the open set. The group has to be closed with btn_uninit first.
  if (group.used) {
    Error(SJ("btn_init[%d] : 既に初期化されています。").c_str(), g);
    return 1;
  }
  // The sounds are loaded first because the button set takes both handles when it is created. A
  // handle of 0 stands for no sound.
  const SoundHandle hoverSound = GroupSound(ctx, hover, &group.hoverSoundName);
  const SoundHandle clickSound = GroupSound(ctx, click, &group.clickSoundName);
  AdvButtonGroupOpen(&group, Kuv().KuvButtonCreateEx(hoverSound, clickSound));
  CommandTrace("btn_init %d, %d, %d", g, int32_t(hover), int32_t(click));
  return 1;
}

int BtnUninit(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("btn_uninit  %d over ID", g);
    return 1;
  }
  ButtonGroup& group = Group(ctx, g);
  // A group that is not in use is no error; just the trace is written. Styles, toggle, lock and
  // the last clicked, hovered and left slots keep their values here.
  if (group.used) {
    for (ButtonRecord& r : group.records) {
      // Objects are found through the records, so each record is wiped after its object is
      // cleared. AdvButtonReleaseAll uses AdvGraphicRelease at this point instead.
      AdvGraphicClear(AdvButtonRecordObject(&r));
      r = ButtonRecord{};
    }
    Kuv().KuvButtonRelease(group.buttonSet);
    group.hovered = -1;
    group.hoveredObject = 0;
    group.buttonSet = 0;
    group.used = 0;
  }
  CommandTrace("btn_uninit  %d", g);
  return 1;
}

int BtnSet(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  const uint32_t name = uint32_t(AdvArgPop(ctx));
  const int32_t click = AdvArgPop(ctx), hover = AdvArgPop(ctx), leave = AdvArgPop(ctx);
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  if (!GroupIndexOk(g, i) || !PoolObject(g, i)) {
    // GroupIndexOk has already written its line for a bad number. This one covers numbers in range
    // for which the pool has no place, so one refusal gives one line.
    if (GroupOk(g) && IndexOk(i)) Error("btn count over error : %d", i);
    AdvSetResult(ctx, 0);
    return 0;
  }
  const bool made = ButtonSet(ctx, g, i, name, click, hover, leave, flags, nullptr, "btn_set");
  CommandTrace("btn_set  %d, %d, %s, %d, %d, %d, %d", g, i, CommandFileName(ctx, name).c_str(), click, hover, leave,
               int32_t(flags));
  return made ? 1 : 0;
}

int BtnSetEx(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  const uint32_t name = uint32_t(AdvArgPop(ctx));
  const int32_t click = AdvArgPop(ctx), hover = AdvArgPop(ctx), leave = AdvArgPop(ctx);
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  // These two operands are popped to reach the cell size behind them and appear only in the trace;
  // they do not affect the button.
  const int32_t traced1 = AdvArgPop(ctx), traced2 = AdvArgPop(ctx);
  const int32_t cellWidth = AdvArgPop(ctx), cellHeight = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i) || !PoolObject(g, i)) {
    if (GroupOk(g) && IndexOk(i)) Error("btn count over error : %d", i);
    AdvSetResult(ctx, 0);
    return 0;
  }
  // Handing over a place is what sets btn_set_ex apart: ButtonBuild then positions the sprite,
  // sets its cell size and puts the button in state 1, row 0.
  const SetPlace place{x, y, cellWidth, cellHeight};
  const bool made = ButtonSet(ctx, g, i, name, click, hover, leave, flags, &place, "btn_set_ex");
  CommandTrace("btn_set_ex  %d, %d, %s, %d, %d, %d, %d, %d, %d, %d, %d", g, i, CommandFileName(ctx, name).c_str(),
               click, hover, leave, int32_t(flags), x, y, traced1, traced2);
  return made ? 1 : 0;
}

int BtnHideShow(GameContext* ctx, bool show) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error(show ? "btn_show  %d, %d over ID" : "btn_hide  %d, %d over ID", g, i);
    return 1;
  }
  if (!IndexOk(i)) {
    Error(show ? "btn_show  %d, %d over NO" : "btn_hide  %d, %d over NO", g, i);
    return 1;
  }
  // Hiding is queued only for a slot with an object, showing also for an empty one. Either way the
  // sprite changes when the request is handled, not here.
  if (show || ObjectOf(ctx, g, i))
    AdvDisplayRequestPush(ctx, show ? kDisplayButtonShow : kDisplayButtonHide, uint32_t(g), uint32_t(i), show ? 1 : 0);
  CommandTrace(show ? "btn_show  %d, %d" : "btn_hide  %d, %d", g, i);
  return 1;
}
int BtnHide(GameContext* ctx) { return BtnHideShow(ctx, false); }
int BtnShow(GameContext* ctx) { return BtnHideShow(ctx, true); }

int BtnSetPos(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  if (!OwnCheck(ctx, g, i, "btn_set_pos  %d, %d over ID", "btn_set_pos  %d, %d over NO", false)) return 1;
  // Only x and y are given, so both copies of z are passed back unchanged.
  if (GraphicObject* o = ObjectOf(ctx, g, i)) AdvGraphicBasePos(o, x, y, o->s.pos[2], float(x), float(y), o->s.fpos[2]);
  CommandTrace("btn_set_pos  %d, %d, %d, %d", g, i, x, y);
  return 1;
}

int BtnSetRect(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), right = AdvArgPop(ctx), bottom = AdvArgPop(ctx);
  const int32_t cellWidth = AdvArgPop(ctx), cellHeight = AdvArgPop(ctx);
  if (!OwnCheck(ctx, g, i, "btn_set_rect  %d, %d over ID", "btn_set_rect  %d, %d over NO", false)) return 1;
  const KuvHandle sprite = SpriteOf(ctx, g, i);
  if (!sprite) {
    Error("NG btn_set_rect %d, %d, %d, %d, %d, %d", g, i, right, bottom, cellWidth, cellHeight);
    return 1;
  }
  // The rectangle starts at the image's origin, so the operands are its right and bottom edges.
  // The cell size is set separately and need not match it.
  const KuvRect rect{0, 0, right, bottom};
  Kuv().KuvSpriteSetRect(sprite, &rect);
  Kuv().KuvSpriteSetOffsetRect(sprite, cellWidth, cellHeight);
  CommandTrace("btn_set_rect %d, %d, %d, %d, %d, %d", g, i, right, bottom, cellWidth, cellHeight);
  return 1;
}

int BtnRelease(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("btn group over error : %d", g);
    return 0;
  }
  // Here -1 stands for the whole group, so it is let through, while -2 is refused. The loop below
  // then covers 0 to 127, or just i.
  if (i < -1 || i >= kButtonSlotCount) {
    Error("btn count over error : %d", i);
    return 0;
  }
  ButtonGroup& group = Group(ctx, g);
  for (int n = (i < 0 ? 0 : i); n <= (i < 0 ? kButtonSlotCount - 1 : i); ++n) {
    ButtonRecord& r = group.records[n];
    if (!r.object) continue;
    Kuv().KuvButtonDelete(group.buttonSet, AdvButtonRecordSprite(&r));
    AdvGraphicClear(AdvButtonRecordObject(&r));
    r.link = 0;
    // The hover ends before the record is wiped because AdvButtonHoverEnd reads the leave label
    // from it. Releasing a hovered button therefore still jumps to that label.
    if (AdvButtonHoveredIs(group) && group.hovered == n) AdvButtonHoverEnd(ctx, &group);
    r = ButtonRecord{};
  }
  CommandTrace("btn_release  %d, %d", g, i);
  return 1;
}

// The knob's offset on the axis, integer and floating copies.
void KnobSet(GraphicObject* o, int axis, int32_t offset, float foffset) {
  // Both copies are written together so that the integer and the floating position of the knob
  // stay in step.
  o->s.keptPos[axis] = offset;
  o->s.keptFpos[axis] = foffset;
}

int BtnSlideGet(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), limit = AdvArgPop(ctx), axis = AdvArgPop(ctx);
  const int32_t step = AdvArgPop(ctx);
  if (!OwnCheck(ctx, g, i, "btn_slide_get  %d, %d over ID", "btn_slide_get  %d, %d over NO", true)) return 1;
  GraphicObject* o = ObjectOf(ctx, g, i);
  // For an empty slot the script's result is left as it was.
  if (!o) return 1;
  // Axis 1 is vertical; other values count as horizontal.
  const int k = axis == 1 ? 1 : 0;
  KuvApi& kuv = Kuv();
  const int32_t mouse = k ? kuv.KuvInputGetMouseY() : kuv.KuvInputGetMouseX();
  // Without a mouse position the knob stays put and its last stored offset is reported.
  if (mouse == -1) {
    AdvSetResult(ctx, o->s.keptPos[k]);
    return 1;
  }
  // std::clamp needs its lower bound not to exceed the upper one, so a negative limit becomes 0.
  const int32_t max = std::max(limit, 0);
  SpriteInfo info{};
  kuv.KuvSpriteGetInfo(o->hSprite, &info);
  const int64_t half = (k ? info.cellHeight : info.cellWidth) / 2;
  // Subtracting half a cell centres the knob on the pointer. With the mouse at 250, a cell of 40,
  // a base of 100 and a limit of 200 the offset is 250 - 20 - 100 = 130. Positions outside the
  // slider stop at its ends.
  const int32_t offset = int32_t(std::clamp<int64_t>(int64_t(mouse) - half - o->s.pos[k], 0, max));
  // The script gets the plain offset; the stepping below changes only where the knob is drawn.
  AdvSetResult(ctx, offset);
  int32_t stored = offset;
  if (k == 1 && step) {
    // The stepped knob: offset + (offset mod s), s a hundredth of the larger
    // of the limit and 100, held inside the slider.
    const int32_t m = std::max(max, 100), s = m / 100;
    // With a limit of 300 the step s is 3, so an offset of 100 leaves 1 and is stored as 101.
    // Limits below 200 give a step of 1, where the remainder is 0 and nothing changes.
    if (offset != m && offset % s != 0) stored = std::min(offset + offset % s, max);
  }
  KnobSet(o, k, stored, float(stored));
  return 1;
}

int BtnSlideSet(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), limit = AdvArgPop(ctx), axis = AdvArgPop(ctx);
  const int32_t percent = AdvArgPop(ctx);
  if (!OwnCheck(ctx, g, i, "btn_slide_set  %d, %d over ID", "btn_slide_set  %d, %d over NO", false)) return 1;
  GraphicObject* o = ObjectOf(ctx, g, i);
  if (!o) return 1;
  const int32_t max = std::max(limit, 0);
  // A limit of 200 at 25 percent gives 50. The integer copy drops the fraction and the floating
  // one keeps it: 33 percent of 50 is 16 and 16.5. The percentage is not held to 0 to 100.
  KnobSet(o, axis == 1 ? 1 : 0, int32_t(int64_t(max) * percent / 100), float(percent) * float(max) / 100.0f);
  return 1;
}

int BtnSlideBegin(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!OwnCheck(ctx, g, i, "btn_slide_begin  %d, %d over ID", "btn_slide_begin  %d, %d over NO", false)) return 1;
  KuvApi& kuv = Kuv();
  // A button released in this very frame does not count as held, so such a slide is marked as
  // ended before it starts.
  const bool held = (kuv.KuvInputGetKeyOn() & kPrimaryButton) && !(kuv.KuvInputGetKeyPull() & kPrimaryButton);
  Group(ctx, g).slideEnded = held ? 0 : 1;
  return 1;
}

int BtnSlideEnd(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!OwnCheck(ctx, g, i, "btn_slide_end  %d, %d over ID", "btn_slide_end  %d, %d over NO", true)) return 1;
  ButtonGroup& group = Group(ctx, g);
  if (!(Kuv().KuvInputGetKeyPull() & kPrimaryButton) && group.slideEnded == 0) {
    AdvSetResult(ctx, 0);
    // While the drag goes on the script gets 0 and its cursor is stopped. A release, or a slide
    // that btn_slide_begin found already over, gives -1 and lets it run on.
    ctx->cursor.stop = 1;
  } else {
    group.slideEnded = 1;
    AdvSetResult(ctx, -1);
  }
  return 1;
}

int BtnSetToggle(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), value = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("btn_set_toggle  %d, %d, %d over ID", g, i, value);
    return 1;
  }
  if (!IndexOk(i)) {
    Error("btn_set_toggle  %d, %d, %d over NO", g, i, value);
    return 1;
  }
  if (ObjectOf(ctx, g, i)) {
    // The group has one toggle word for its 128 buttons, so the latest call replaces the value set
    // through another button.
    Group(ctx, g).toggle = value;
    AdvDisplayRequestPush(ctx, kDisplayButtonToggle, uint32_t(g), uint32_t(i), uint32_t(value));
  }
  CommandTrace("btn_set_toggle  %d, %d, %d", g, i, value);
  return 1;
}

int BtnGetPos(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), xSlot = AdvArgPop(ctx), ySlot = AdvArgPop(ctx);
  // With no result to give, a bad number writes its line and leaves both target slots untouched.
  if (!OwnCheck(ctx, g, i, "btn_get_pos  %d, %d over ID", "btn_get_pos  %d, %d, over ID", false)) return 1;
  const GraphicObject* o = ObjectOf(ctx, g, i);
  if (!o) return 1;
  // A slot outside TempMemory is not written, as -1 is not.
  if (int32_t* x = GraphTempMemory(ctx, xSlot, 1)) *x = AdvGraphicPosX(o);
  if (int32_t* y = GraphTempMemory(ctx, ySlot, 1)) *y = AdvGraphicPosY(o);
  return 1;
}

int BtnEnable(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), flag = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("btn_enable  %d, %d, %d over ID", g, i, flag);
    return 1;
  }
  if (i < -1 || i >= kButtonSlotCount) {
    Error("btn_enable  %d, %d, %d over NO", g, i, flag);
    return 1;
  }
  ButtonGroup& group = Group(ctx, g);
  for (int n = (i < 0 ? 0 : i); n <= (i < 0 ? kButtonSlotCount - 1 : i); ++n) {
    ButtonRecord& r = group.records[n];
    // An empty slot keeps no disabled state, so a button set there later starts enabled in its
    // record.
    if (!r.object) continue;
    Kuv().KuvButtonCtrl(group.buttonSet, AdvButtonRecordSprite(&r), flag);
    // The state is kept twice: the platform's set has its own control value, and the record's bit
    // is what Click, Hover and btn_get_status read. Both must change together.
    r.flags = flag == 0 ? (r.flags | kButtonDisabled) : (r.flags & ~kButtonDisabled);
  }
  CommandTrace("btn_enable  %d, %d, %d", g, i, flag);
  return 1;
}

int BtnSetAlpha(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), alpha = AdvArgPop(ctx);
  if (!GroupOk(g) || !IndexOk(i)) {
    Error("btn_set_alpha  %d, %d, %d over ID", g, i, alpha);
    return 1;
  }
  if (GraphicObject* o = ObjectOf(ctx, g, i)) {
    // The low eight bits are kept: 255 stays 255, 256 becomes 0. The colour offset is cleared with
    // it, so an earlier one does not shift the new value.
    o->s.colour[3] = uint8_t(alpha);
    o->s.keptColour = ColourOffset{0, 0, 0, 0};
  }
  return 1;
}

// A getter of one word of group g: -1 with the error line for a bad group.
int GroupWord(GameContext* ctx, const char* trace, const char* error, int32_t ButtonGroup::*word) {
  const int32_t g = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error(error, g);
    AdvSetResult(ctx, -1);
    return 1;
  }
  // Reading does not clear the word, so a script gets the same slot again until another button is
  // clicked, hovered or left.
  const int32_t value = Group(ctx, g).*word;
  AdvSetResult(ctx, value);
  CommandTrace(trace, value, g);
  return 1;
}
int BtnGetPush(GameContext* ctx) {
  return GroupWord(ctx, "[%d] btn_get_push %d", "btn_get_push %d", &ButtonGroup::lastClicked);
}
int BtnGetOnmouse(GameContext* ctx) {
  return GroupWord(ctx, "[%d] btn_get_onmouse %d", "***btn_get_onmouse %d over ID", &ButtonGroup::lastHovered);
}
int BtnGetOffmouse(GameContext* ctx) {
  return GroupWord(ctx, "[%d] btn_get_offmouse %d", "***btn_get_offmouse %d", &ButtonGroup::lastLeft);
}

int BtnExpansion(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), kind = AdvArgPop(ctx);
  // A negative index passes: it is stored as the role's value and takes the role away, as no slot
  // has that number.
  if (!GroupOk(g) || i >= kButtonSlotCount) {
    Error("error : btn_expansion %d %d over ID", g, i);
    return 1;
  }
  ButtonGroup& group = Group(ctx, g);
  // Both lookups index the records, so a negative i must not reach them.
  const KuvHandle sprite = i >= 0 ? SpriteOf(ctx, g, i) : 0;
  const bool object = i >= 0 && Record(ctx, g, i).object != 0;
  KuvApi& kuv = Kuv();
  // Kinds do not match style numbers: 1, 2 and 3 go to styles 0, 2 and 1, kind 4 to 3, kinds 8 and
  // 9 to 4, kind 10 to 5. Kinds 4, 8 and 9 insist on a filled slot unless the role is being
  // removed.
  switch (kind) {
    case 1:
      group.styles[0] = i;
      break;
    case 2:
      group.styles[2] = i;
      break;
    case 3:
      group.styles[1] = i;
      break;
    case 4:
      if (i >= 0 && !object) {
        Error("error : btn_expansion BTN_STYLE_NAME");
        // This leaves the switch, not the command: the role stays as it was, and the trace and the
        // return of 1 still follow.
        break;
      }
      group.styles[3] = i;
      if (sprite) kuv.KuvSpriteChangePriority(sprite, 4870);
      break;
    case 8:
    case 9:
      if (i >= 0 && !object) {
        Error("error : btn_expansion BTN_STYLE_REC/REC2");
        break;
      }
      group.styles[4] = i;
      // Kinds 8 and 9 share one style and differ in this: kind 9 leaves the sprite's priority
      // alone.
      if (kind == 8 && sprite) kuv.KuvSpriteChangePriority(sprite, 4870);
      break;
    case 10:
      group.styles[5] = i;
      if (sprite) kuv.KuvSpriteChangePriority(sprite, 4869);
      break;
    default:
      Error("error : btn_expansion");
      return 0;
  }
  CommandTrace("btn_expansion %d, %d, %d", g, i, kind);
  return 1;
}

int BtnLock(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), time = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("***btn_lock %d, %d over ID", g, time);
    return 1;
  }
  ButtonGroup& group = Group(ctx, g);
  group.locked = 1;
  // A time of 0 locks until btn_unlock. Otherwise AdvButtonUpdate lifts the lock once that many
  // milliseconds have passed since lockSince.
  group.lockTime = time ? uint32_t(time) : 0xFFFFFFFFu;
  group.lockSince = time ? CommandNow() : 0;
  CommandTrace("btn_lock %d, %d", g, time);
  return 1;
}

int BtnUnlock(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("***btn_unlock %d over ID", g);
    return 1;
  }
  ButtonGroup& group = Group(ctx, g);
  group.locked = 0;
  group.lockTime = 0;
  group.lockSince = 0;
  CommandTrace("btn_unlock %d", g);
  return 1;
}

int BtnSetAnim(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  const uint32_t name = uint32_t(AdvArgPop(ctx));
  const int32_t start = AdvArgPop(ctx);
  if (!GroupOk(g) || !IndexOk(i)) {
    Error("***btn_set_anim %d, %d, %d, %d over ID", g, i, int32_t(name), start);
    return 1;
  }
  GraphicObject* o = ObjectOf(ctx, g, i);
  const std::string file = CommandFileName(ctx, name);
  if (o) {
    // The old animation goes before the new one is loaded for the same object. Its number,
    // dwAnimeNo, is therefore read only after the load.
    AdvAnimUnload(o);
    char key[32] = {};
    AdvGetFileName(ctx, key, name, 1);
    AdvGraphicLater().animLoad(key, o);
    // A nonzero start leaves the beginning to the display queue, so it falls in with other queued
    // changes; 0 starts the animation at once.
    if (start)
      AdvDisplayRequestPush(ctx, kDisplayAnimStart, uint32_t(o->dwAnimeNo), 0, 0);
    else
      AdvAnimStart(o->dwAnimeNo);
  }
  CommandTrace("btn_set_anim %d, %d, %s, %d", g, i, file.c_str(), start);
  return 1;
}

int BtnSetHit(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupOk(g) || !IndexOk(i)) {
    Error("***btn_set_hit %d, %d over ID", g, i);
    return 1;
  }
  // No jump happens here. The reaction is placed in the platform's set, the same one
  // AdvButtonUpdate asks for reactions, and an empty slot is passed over.
  if (const KuvHandle sprite = SpriteOf(ctx, g, i)) Kuv().KuvButtonSetReaction(Group(ctx, g).buttonSet, sprite);
  CommandTrace("btn_set_hit %d, %d", g, i);
  return 1;
}

int BtnAnimClear(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupOk(g) || !IndexOk(i)) {
    Error("***btn_anim_clear %d, %d over ID", g, i);
    return 1;
  }
  AdvAnimUnload(ObjectOf(ctx, g, i));
  CommandTrace("btn_anim_clear %d, %d", g, i);
  return 1;
}

int BtnOnmouseClear(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("*** btn_onmouse_clear %d over ID", g);
    return 1;
  }
  // Besides forgetting the hover this jumps to the button's leave label, with the present script
  // position as the return entry.
  AdvButtonHoverEnd(ctx, &Group(ctx, g));
  CommandTrace("btn_onmouse_clear %d", g);
  return 1;
}

int BtnBlt(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), layer = AdvArgPop(ctx);
  const int32_t click = AdvArgPop(ctx), hover = AdvArgPop(ctx), leave = AdvArgPop(ctx);
  const uint32_t flags = uint32_t(AdvArgPop(ctx));
  // Two operands are dropped so that the next pops reach the cell size.
  AdvArgPop(ctx);
  AdvArgPop(ctx);
  const int32_t cellWidth = AdvArgPop(ctx), cellHeight = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) {
    AdvSetResult(ctx, 0);
    return 0;
  }
  // The layer must hold an image to copy.
  const GraphicObject* source = GraphLayerObject(ctx, layer);
  if (!source || !source->hSprite || !PoolObject(g, i)) {
    // The number in the line tells the cases apart: the layer when it holds no image, the button
    // index when the pool has no place for it.
    Error("btn count over error : %d", source && source->hSprite ? i : layer);
    AdvSetResult(ctx, 0);
    return 0;
  }
  SlotClear(ctx, g, i);
  KuvApi& kuv = Kuv();
  const int32_t width = kuv.KuvSpriteGetWidth(source->hSprite), height = kuv.KuvSpriteGetHeight(source->hSprite);
  GraphicObject* o = AdvGraphicAlloc(kSectionGrouped, g * kButtonSlotCount + i);
  // The new sprite has the layer image's full size so that the whole picture can be copied. The
  // rectangle set afterwards narrows what is shown to one cell.
  const KuvHandle sprite = kuv.KuvSpriteCreate(kuv.KuvRenderGetActive(), width, height, ButtonPriority(ctx, i));
  if (!o || !sprite) {
    AdvGraphicRelease(o);
    AdvSetResult(ctx, 0);
    return 0;
  }
  kuv.KuvCopySpriteToSpriteRGB(sprite, 0, 0, source->hSprite, 0, 0, width, height);
  const KuvRect rect{0, 0, cellWidth, cellHeight};
  kuv.KuvSpriteSetRect(sprite, &rect);
  kuv.KuvSpriteSetOffsetRect(sprite, cellWidth, cellHeight);
  // Hidden while it is set up. It is shown again after AdvGraphicApply has given it the layer's
  // settings with alpha 0, so the copy does not flash up opaque.
  kuv.KuvSpriteViewCtrl(sprite, 0);
  kuv.KuvButtonEntryEx(Group(ctx, g).buttonSet, sprite, flags);
  o->hSprite = sprite;
  // Position, offsets, rotation and scale of the layer; transparent until
  // btn_set_alpha.
  o->s = source->s;
  o->s.colour[3] = 0;
  RecordFill(ctx, g, i, "btn_blt", click, hover, leave);
  AdvGraphicApply(o);
  kuv.KuvSpriteViewCtrl(sprite, 1);
  AdvAnimStart(o->dwAnimeNo);
  CommandTrace("btn_blt  %d, %d, %d, %d, %d, %d, %d", g, i, layer, click, hover, leave, int32_t(flags));
  return 1;
}

int BtnLink(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i1 = AdvArgPop(ctx), i2 = AdvArgPop(ctx);
  // Both indices are checked before a record is written, so an error cannot leave a link in one
  // direction. A former partner of either button keeps its own link.
  if (!GroupIndexOk(g, i1) || !GroupIndexOk(g, i2)) return 0;
  Record(ctx, g, i1).link = i2;
  Record(ctx, g, i2).link = i1;
  CommandTrace("btn_link  %d, %d, %d", g, i1, i2);
  return 1;
}

int BtnSetState(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), state = AdvArgPop(ctx), row = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  AdvButtonSetState(ctx, g, i, state, row);
  CommandTrace("btn_set_state  %d, %d, %d, %d", g, i, state, row);
  return 1;
}

int BtnGetLink(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  // A newly set button and an empty slot both read 0, the value the record is wiped to.
  const int32_t link = Record(ctx, g, i).link;
  AdvSetResult(ctx, link);
  CommandTrace("btn_get_link  %d(%d, %d)", link, g, i);
  return 1;
}

int BtnSetTips(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), tips = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  Record(ctx, g, i).tips = tips;
  CommandTrace("btn_set_tips  %d(%d, %d)", g, i, tips);
  return 1;
}

int BtnGetTips(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  const int32_t tips = Record(ctx, g, i).tips;
  AdvSetResult(ctx, tips);
  CommandTrace("btn_get_tips  %d(%d, %d)", tips, g, i);
  return 1;
}

// The .ani player of button (g, i): 0 none; -1 after the error line for a
// number above 128.
int32_t Player(GameContext* ctx, int32_t g, int32_t i, const char* error) {
  const GraphicObject* o = ObjectOf(ctx, g, i);
  const int32_t player = o ? o->dwAnimeNo : 0;
  // The callers test for a number above 0, so an error and a button without animation end the same
  // way for the script, apart from the error line.
  if (player > kAnimPlayers) {
    Error(error, player);
    return -1;
  }
  return player > 0 ? player : 0;
}

int BtnAnimeIs(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  const int32_t player = Player(ctx, g, i, "*** ERROR IsAnim %d (1-128)");
  const int in = player > 0 && AdvGraphicLater().animInUse(player) ? 1 : 0;
  AdvSetResult(ctx, in);
  CommandTrace(in ? "btn_anime_is  %d, %d TRUE" : "btn_anime_is  %d, %d FALSE", g, i);
  return 1;
}

int BtnAnimeGetStatus(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  const int32_t player = Player(ctx, g, i, "*** ERROR AdvAnimGetStatus %d (1-128)");
  const int32_t status = player > 0 ? AdvGraphicLater().animStatus(player) : 0;
  AdvSetResult(ctx, status);
  CommandTrace("btn_anime_get_status  %d, %d %d", g, i, status);
  return 1;
}

int BtnAnimeFinish(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  const int32_t player = Player(ctx, g, i, "*** ERROR AdvAnimFinish %d (1-128)");
  GraphicLaterEntries& later = AdvGraphicLater();
  if (player > 0 && later.animInUse(player)) {
    // The keep mark is set first so that the release that follows finds it in place.
    later.animKeepSet(player, 1);
    later.animRelease(player);
  }
  CommandTrace("btn_anime_finish  %d, %d", g, i);
  return 1;
}

int BtnMode(GameContext* ctx) {
  const int32_t flag = AdvArgPop(ctx);
  // Kept in two places: the platform gets the mode for its button sets, and AdvSystemButtonEventIs
  // reads the stored copy for entries 0 and 3.
  ctx->buttons.keyReleaseMode = flag != 0 ? 1 : 0;
  Kuv().KuvButtonMode(ctx->buttons.keyReleaseMode);
  CommandTrace("btn_mode  %d", flag);
  return 1;
}

int BtnGetAlpha(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  const GraphicObject* o = ObjectOf(ctx, g, i);
  // Alpha lies between 0 and 255, so -1 can stand for an empty slot.
  const int32_t alpha = o ? o->s.colour[3] : -1;
  AdvSetResult(ctx, alpha);
  CommandTrace("[%d]btn_get_alpha  %d, %d", alpha, g, i);
  return 1;
}

int BtnOnCheck(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  const int on = ObjectOf(ctx, g, i) && Kuv().KuvButtonGetReaction(Group(ctx, g).buttonSet, nullptr) ? 1 : 0;
  AdvSetResult(ctx, on);
  CommandTrace("[%d]btn_on_check  %d, %d", on, g, i);
  return 1;
}

int BtnGetToggle(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupIndexOk(g, i)) return 0;
  const int32_t toggle = ObjectOf(ctx, g, i) ? Group(ctx, g).toggle : 0;
  AdvSetResult(ctx, toggle);
  CommandTrace("[%d]btn_get_toggle  %d, %d", toggle, g, i);
  return 1;
}

int BtnGetInfo(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx), slot = AdvArgPop(ctx);
  // Set first so that each early return below reports failure; the 1 comes after the values are
  // written.
  AdvSetResult(ctx, 0);
  if (!GroupOk(g)) {
    Error("btn_get_info  %d, %d over ID", g, i);
    return 1;
  }
  if (!IndexOk(i)) {
    Error("btn_get_info  %d, %d, over ID", g, i);
    return 1;
  }
  const GraphicObject* o = ObjectOf(ctx, g, i);
  // Six words are written from the slot on, so the highest slot allowed, 120, reaches word 125.
  if (!o || slot < 0 || slot > 120) return 1;
  SpriteInfo info{};
  Kuv().KuvSpriteGetInfo(o->hSprite, &info);
  int32_t* out = &ctx->vars.tempMemory[slot];
  // The position is the object's base position; the centre and cell size come from the sprite
  // itself.
  out[0] = o->s.pos[0];
  out[1] = o->s.pos[1];
  out[2] = info.centreX;
  out[3] = info.centreY;
  out[4] = info.cellWidth;
  out[5] = info.cellHeight;
  AdvSetResult(ctx, 1);
  return 1;
}

int BtnSetInvalidTime(GameContext* ctx) {
  const int32_t ms = AdvArgPop(ctx);
  ctx->buttons.lockStart = CommandNow();
  // A value other than 0 stops both AdvButtonUpdate and AdvSystemButtonUpdate, and 0 lifts the
  // lock. Unlike the locks after a click or hover, this one is set while skipping too.
  ctx->buttons.lockLength = ms;
  CommandTrace("btn_set_invalid_time  %d", ms);
  return 1;
}

int BtnRunSkip(GameContext* ctx) {
  const int32_t flag = AdvArgPop(ctx);
  ctx->buttons.runSkip = flag;
  CommandTrace("btn_run_skip %d", flag);
  return 1;
}

int BtnIsLock(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("btn_is_lock  %d over ID", g);
    AdvSetResult(ctx, -1);
    return 1;
  }
  const int32_t locked = Group(ctx, g).locked;
  AdvSetResult(ctx, locked);
  CommandTrace("btn_is_lock %d => %d", g, locked);
  return 1;
}

int BtnSetChild(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), p = AdvArgPop(ctx), c = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  // A parent of -1 is let through because it means detach. The pool test on the child is what
  // allows its pointer to be used below without a null check.
  if (!GroupOk(g) || !IndexOk(c) || (!IndexOk(p) && p != -1) || !PoolObject(g, c) || (p != -1 && !PoolObject(g, p))) {
    Error("btn_set_child  ArgumentOutOfRange Error: grp=%d parent=%d child=%d", g, p, c);
    return 1;
  }
  if (p == -1) {
    AdvButtonChildClear(g, c);
    return 1;
  }
  // The pair is linked by number, so neither button has to be set yet. Setting the child later
  // overwrites the offset written below, since ButtonBuild stores the image's own offset in the
  // same fields.
  AdvButtonChildSet(g, c, AdvGraphicButtonId(g, p));
  GraphicObject* child = PoolObject(g, c);
  child->s.keptPos[0] = x;
  child->s.keptPos[1] = y;
  child->s.keptFpos[0] = float(x);
  child->s.keptFpos[1] = float(y);
  return 1;
}

int BtnIsProcessing(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx);
  KuvApi& kuv = Kuv();
  if (g == -1) {
    // For -1 the answer is 1 as soon as one used group is busy, and the remaining groups are not
    // asked.
    int any = 0;
    for (const ButtonGroup& group : ctx->buttons.groups)
      if (group.used && kuv.KuvButtonIsProcessing(group.buttonSet)) {
        any = 1;
        break;
      }
    AdvSetResult(ctx, any);
    return 1;
  }
  if (!GroupOk(g)) {
    Error("***btn_is_processing group %d error", g);
    AdvSetResult(ctx, 0);
    return 0;
  }
  AdvSetResult(ctx, kuv.KuvButtonIsProcessing(Group(ctx, g).buttonSet) ? 1 : 0);
  return 1;
}

int BtnGetOnmouseBtnNo(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("btn_get_onmouse_btn_no %d", g);
    AdvSetResult(ctx, -1);
    return 1;
  }
  KuvApi& kuv = Kuv();
  const ButtonGroup& group = Group(ctx, g);
  // This asks the platform about the present mouse position and does not use the recorded hover,
  // so it answers even while the group or the input is locked.
  const KuvHandle hit = kuv.KuvButtonGetHitSprite(group.buttonSet, kuv.KuvInputGetMouseX(), kuv.KuvInputGetMouseY());
  int32_t index = -1;
  // The test of hit keeps a miss out of the search: empty slots have sprite 0 and would match it.
  for (int n = 0; hit && n < kButtonSlotCount; ++n)
    if (AdvButtonRecordSprite(&group.records[n]) == hit) {
      index = n;
      break;
    }
  AdvSetResult(ctx, index);
  return 1;
}

int BtnGetStatus(GameContext* ctx) {
  const int32_t g = AdvArgPop(ctx), i = AdvArgPop(ctx);
  if (!GroupOk(g)) {
    Error("btn_get_status  %d, %d, %d over group", g, i, -1);
    AdvSetResult(ctx, -1);
    return 1;
  }
  if (!IndexOk(i)) {
    Error("btn_get_status  %d, %d, %d over NO", g, i, -1);
    AdvSetResult(ctx, -1);
    return 1;
  }
  const ButtonGroup& group = Group(ctx, g);
  const ButtonRecord& r = group.records[i];
  // The bits add up: an unused group with an empty slot and no lock gives 0x02 + 0x10 = 0x12. 0x20
  // and 0x40 need a sprite to ask about, so they are tested only for a filled slot. 0 means
  // nothing stands in the button's way.
  int32_t bits = 0;
  if (ctx->buttons.lockLength != 0) bits |= 0x01;
  if (!group.used) bits |= 0x02;
  if (group.locked) bits |= 0x04;
  if (r.flags & kButtonDisabled) bits |= 0x08;
  if (!r.object) {
    bits |= 0x10;
  } else {
    KuvApi& kuv = Kuv();
    const KuvHandle sprite = AdvButtonRecordSprite(&r);
    SpriteInfo info{};
    kuv.KuvSpriteGetInfo(sprite, &info);
    if (!info.visible) bits |= 0x20;
    if (!kuv.KuvButtonGetCtrl(group.buttonSet, sprite)) bits |= 0x40;
  }
  AdvSetResult(ctx, bits);
  CommandTrace("btn_get_status [%d]  %d, %d", bits, g, i);
  return 1;
}

}  // namespace

void RegisterButtonCommands(CommandTable& table) {
  table.Set(CMD_btn_init, BtnInit);
  table.Set(CMD_btn_uninit, BtnUninit);
  table.Set(CMD_btn_set, BtnSet);
  table.Set(CMD_btn_hide, BtnHide);
  table.Set(CMD_btn_show, BtnShow);
  table.Set(CMD_btn_set_pos, BtnSetPos);
  table.Set(CMD_btn_set_rect, BtnSetRect);
  table.Set(CMD_btn_release, BtnRelease);
  table.Set(CMD_btn_slide_get, BtnSlideGet);
  table.Set(CMD_btn_slide_set, BtnSlideSet);
  table.Set(CMD_btn_slide_begin, BtnSlideBegin);
  table.Set(CMD_btn_slide_end, BtnSlideEnd);
  table.Set(CMD_btn_set_toggle, BtnSetToggle);
  table.Set(CMD_btn_get_pos, BtnGetPos);
  table.Set(CMD_btn_enable, BtnEnable);
  table.Set(CMD_btn_set_alpha, BtnSetAlpha);
  table.Set(CMD_btn_get_push, BtnGetPush);
  table.Set(CMD_btn_expansion, BtnExpansion);
  table.Set(CMD_btn_lock, BtnLock);
  table.Set(CMD_btn_unlock, BtnUnlock);
  table.Set(CMD_btn_set_anim, BtnSetAnim);
  table.Set(CMD_btn_set_hit, BtnSetHit);
  table.Set(CMD_btn_get_onmouse, BtnGetOnmouse);
  table.Set(CMD_btn_anim_clear, BtnAnimClear);
  table.Set(CMD_btn_get_offmouse, BtnGetOffmouse);
  table.Set(CMD_btn_onmouse_clear, BtnOnmouseClear);
  table.Set(CMD_btn_blt, BtnBlt);
  table.Set(CMD_btn_link, BtnLink);
  table.Set(CMD_btn_set_state, BtnSetState);
  table.Set(CMD_btn_get_link, BtnGetLink);
  table.Set(CMD_btn_set_tips, BtnSetTips);
  table.Set(CMD_btn_get_tips, BtnGetTips);
  table.Set(CMD_btn_anime_is, BtnAnimeIs);
  table.Set(CMD_btn_anime_get_status, BtnAnimeGetStatus);
  table.Set(CMD_btn_anime_finish, BtnAnimeFinish);
  table.Set(CMD_btn_mode, BtnMode);
  table.Set(CMD_btn_get_alpha, BtnGetAlpha);
  table.Set(CMD_btn_on_check, BtnOnCheck);
  table.Set(CMD_btn_get_toggle, BtnGetToggle);
  table.Set(CMD_btn_get_info, BtnGetInfo);
  table.Set(CMD_btn_set_ex, BtnSetEx);
  table.Set(CMD_btn_set_invalid_time, BtnSetInvalidTime);
  table.Set(CMD_btn_run_skip, BtnRunSkip);
  table.Set(CMD_btn_is_lock, BtnIsLock);
  table.Set(CMD_btn_set_child, BtnSetChild);
  table.Set(CMD_btn_is_processing, BtnIsProcessing);
  table.Set(CMD_btn_get_onmouse_btn_no, BtnGetOnmouseBtnNo);
  table.Set(CMD_btn_get_status, BtnGetStatus);
}

GraphicObject* AdvButtonSetNamed(GameContext* ctx, int32_t g, int32_t i, const char* name, int32_t click, int32_t hover,
                                 uint32_t flags, const char* command) {
  // Refusals here write no error line; the caller learns of them from the null.
  if (!GroupOk(g) || !IndexOk(i) || !PoolObject(g, i)) return nullptr;
  GraphImage image;
  GraphImageResolveName(name, ButtonPriority(ctx, i), &image);
  // The operand 0 stands in because the image came by name; the name itself is kept in the object.
  // The other 0 is the leave label.
  return ButtonBuild(ctx, g, i, image, 0, click, hover, 0, flags, nullptr, command, false);
}
