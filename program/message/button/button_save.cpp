/*
 * Stores the button groups in a snapshot and builds them again from it. Saving writes a used word
 * per group, then for a used group its sounds and styles and one entry per slot: a lone zero word
 * for an empty slot, or an operand followed by record, sprite settings, transform and sometimes a
 * name. Loading reads the same sequence, reopens the groups and recreates the sprites, while the
 * check walks it without building anything. The three walks must agree on sizes and order, so a
 * change to the layout has to be made in all of them.
 */
#include "program/message/button/button_save.h"

#include <cstring>

#include "program/engine/state/script_vars.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/sprite_load.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/button/buttons.h"
#include "program/message/sound/sound_loader.h"

namespace {

constexpr int kSoundTypeSe = 5;
constexpr uint32_t kLoadInfoParts = 0x6000;  // render mode and animation

void TraceOver() { Kuv().KuvDebugPrintf(0, "", "save buffer over"); }

// One piece, written whole or left out with the trace.
template <typename Write>
void Piece(host::ByteCursor& c, size_t size, Write write) {
  // size must equal what write puts out, since the room is tested once, before the first byte.
  if (c.remaining() < size) {
    TraceOver();
    return;
  }
  write();
}

void Word(host::ByteCursor& c, uint32_t value) {
  Piece(c, 4, [&] { host::Field(c, value); });
}

// The record as it is stored: the object word is 0 in the file.
void RecordFields(host::ByteCursor& c, ButtonRecord& r) {
  // Works in both directions. On reading, the stored word lands in this local and is dropped, so
  // r.object stays as it was until Rebuild sets it.
  uint32_t object = 0;
  host::Field(c, object);
  host::Field(c, r.clickLabel);
  host::Field(c, r.hoverLabel);
  host::Field(c, r.leaveLabel);
  host::Field(c, r.spare);
  host::Field(c, r.link);
  host::Field(c, r.tips);
  host::Field(c, r.flags);
}

// A saved button: a button without an image name (a copy of a layer)
// cannot be rebuilt and is stored as an empty slot.
const GraphicObject* Saved(const ButtonRecord& r) {
  const GraphicObject* o = AdvButtonRecordObject(&r);
  return o && (o->lFileNo != 0 || o->szFileName[0]) ? o : nullptr;
}

// The operand as stored. The word 0 is the empty slot, so an image of
// File.dat record 0 is stored by its name, which the load finds again.
uint32_t StoredOperand(const GraphicObject& o) { return o.lFileNo ? o.lFileNo : kFileNameHeld; }

// A sound of the group read back; false when it could not be had.
bool SoundRestore(GameContext* ctx, uint32_t operand, SoundHandle* out) {
  *out = 0;
  // Operand 0 means the group has no such sound, which counts as success with handle 0.
  if (!operand) return true;
  char name[32] = {};
  AdvGetFileName(ctx, name, operand, 1);
  if (name[0]) *out = AdvSoundLoad(ctx, name, kSoundTypeSe, 1.0f, nullptr);
  if (*out) return true;
  Kuv().KuvDebugPrintf(0, "", "load error : %s", name);
  return false;
}

// One button as read back, before any platform object exists for it. The name has one byte more
// than is stored, so it stays terminated even when the stored bytes are full.
struct StoredButton {
  uint32_t operand;
  ButtonRecord record;
  SpriteInfo info;
  GraphicSaved transform;
  char name[kButtonNameBytes + 1];
};

// Reads one button piece after its operand; false when the bytes end first.
bool ReadButton(host::ByteCursor& c, StoredButton* b) {
  RecordFields(c, b->record);
  c.Bytes(&b->info, sizeof b->info);
  c.Bytes(&b->transform, sizeof b->transform);
  std::memset(b->name, 0, sizeof b->name);
  // The name follows just for operands that IsStringVarOperand accepts, the same test the save
  // uses to write it.
  if (IsStringVarOperand(b->operand)) c.Bytes(b->name, kButtonNameBytes);
  // These bytes come from a file, so the end of the string is forced rather than relied on.
  b->info.name[sizeof b->info.name - 1] = '\0';
  return c.ok();
}

// Turns a read piece into a live button. If no object can be had the slot is left out, but its
// bytes are already consumed, so the next slot still reads from the right place.
void Rebuild(GameContext* ctx, int g, int i, StoredButton& b) {
  ButtonGroup& group = ctx->buttons.groups[g];
  // Groups share one section, with slots laid end to end: slot 2 of group 1 is object
  // kButtonSlotCount + 2.
  GraphicObject* o = AdvGraphicAlloc(kSectionGrouped, g * kButtonSlotCount + i);
  if (!o) return;
  o->s = b.transform;
  char key[33] = {};
  if (IsStringVarOperand(b.operand)) {
    std::memcpy(o->szFileName, b.name, sizeof o->szFileName - 1);
    std::memcpy(key, o->szFileName, sizeof o->szFileName);
  } else {
    AdvGetFileName(ctx, key, b.operand, 1);
  }
  GraphicInfo rec{};
  const char* file = key;
  // Without an image record the key itself serves as the file name.
  if (AdvGraphicFindInfo(key, &rec)) file = rec.file;
  char name[33] = {};
  std::memcpy(name, file, 32);
  KuvApi& kuv = Kuv();
  const KuvHandle sprite = AdvSpriteLoadLocked(name, GraphScreenWidth(), GraphScreenHeight(), b.info.priority);
  o->hSprite = sprite;
  kuv.KuvButtonEntry(group.buttonSet, sprite);
  // Applied after the load and the entry into the set, so the saved settings replace those the new
  // sprite came with.
  kuv.KuvSpriteSetInfo(sprite, &b.info);
  AdvGraphicSetInfo(o, &rec, kLoadInfoParts);
  // A button held by name keeps its non-zero operand here, so the next save stores it by name
  // again.
  o->lFileNo = b.operand;
  group.records[i] = b.record;
  // The id is made anew from group and slot because the file holds 0 in its place.
  group.records[i].object = uint32_t(AdvGraphicButtonId(g, i));
}

}  // namespace

void AdvButtonSave(GameContext* ctx, host::ByteCursor& c) {
  KuvApi& kuv = Kuv();
  for (int g = 0; g < kSavedButtonGroups; ++g) {
    ButtonGroup& group = ctx->buttons.groups[g];
    Word(c, uint32_t(group.used));
    if (!group.used) continue;
    // The head size includes the used word, which is already written, hence the 4 bytes less.
    Piece(c, kButtonGroupHeadBytes - 4, [&] {
      host::Field(c, group.hoverSoundName);
      host::Field(c, group.clickSoundName);
      host::Field(c, group.styles);
    });
    for (int i = 0; i < kButtonSlotCount; ++i) {
      ButtonRecord& r = group.records[i];
      const GraphicObject* o = Saved(r);
      if (!o) {
        Word(c, 0);
        continue;
      }
      uint32_t operand = StoredOperand(*o);
      const bool named = IsStringVarOperand(operand);
      // kButtonPieceBytes counts the operand too; a named button adds kButtonNameBytes. Checking
      // the sum up front keeps an operand from being stored without its data.
      Piece(c, kButtonPieceBytes + (named ? kButtonNameBytes : 0), [&] {
        host::Field(c, operand);
        RecordFields(c, r);
        // The hovered button keeps the settings it had before its hover look.
        SpriteInfo info{};
        if (AdvButtonHoveredIs(group) && group.hovered == i)
          info = group.hoveredInfo;
        else
          kuv.KuvSpriteGetInfo(o->hSprite, &info);
        c.Bytes(&info, sizeof info);
        GraphicSaved transform = o->s;
        c.Bytes(&transform, sizeof transform);
        if (named) {
          char name[kButtonNameBytes] = {};
          // The length is bounded by the field, and the zeroed buffer pads a shorter name to the
          // fixed size.
          std::memcpy(name, o->szFileName, strnlen(o->szFileName, sizeof o->szFileName));
          c.Bytes(name, sizeof name);
        }
      });
    }
  }
}

// Returns 0 when a sound could not be restored, though the group is still opened with handle 0 for
// it. Bytes that end early stop the loops without changing the result; AdvButtonCheck is what
// reports them.
int AdvButtonLoad(GameContext* ctx, host::ByteCursor& c) {
  int result = 1;
  ButtonSystem& b = ctx->buttons;
  for (int g = 0; g < kSavedButtonGroups && c.ok(); ++g) {
    uint32_t used = 0;
    if (!host::Field(c, used) || !used) continue;
    uint32_t sounds[2] = {0, 0};
    int32_t styles[kButtonStyleCount];
    host::Field(c, sounds);
    host::Field(c, styles);
    if (!c.ok()) break;
    ButtonGroup& group = b.groups[g];
    SoundHandle hover = 0, click = 0;
    if (!SoundRestore(ctx, sounds[0], &hover)) result = 0;
    if (!SoundRestore(ctx, sounds[1], &click)) result = 0;
    AdvButtonGroupOpen(&group, Kuv().KuvButtonCreateEx(hover, click));
    group.hoverSoundName = sounds[0];
    group.clickSoundName = sounds[1];
    // A style is a slot index or -1 for none; a stored value outside -1 to kButtonSlotCount - 1
    // becomes -1, so it cannot index past the slots.
    for (int k = 0; k < kButtonStyleCount; ++k)
      group.styles[k] = styles[k] >= -1 && styles[k] < kButtonSlotCount ? styles[k] : -1;
    for (int i = 0; i < kButtonSlotCount; ++i) {
      StoredButton stored{};
      // This break leaves the slot loop; the c.ok() test in the outer loop then ends the groups.
      if (!host::Field(c, stored.operand)) break;
      if (!stored.operand) continue;
      if (!ReadButton(c, &stored)) break;
      Rebuild(ctx, g, i, stored);
    }
  }
  b.lockStart = 0;
  b.lockLength = 0;
  return result;
}

// Leaves the context alone and proves just that the bytes are long enough for the layout their own
// words announce; images and sounds are not looked up.
bool AdvButtonCheck(const GameContext*, host::ByteCursor& c) {
  for (int g = 0; g < kSavedButtonGroups; ++g) {
    uint32_t used = 0;
    if (!host::Field(c, used)) return false;
    if (!used) continue;
    if (!c.Skip(kButtonGroupHeadBytes - 4)) return false;
    for (int i = 0; i < kButtonSlotCount; ++i) {
      uint32_t operand = 0;
      if (!host::Field(c, operand)) return false;
      // The operand has been read, so 4 bytes come off the piece size; a zero operand has nothing
      // after it to skip.
      if (operand && !c.Skip(kButtonPieceBytes - 4 + (IsStringVarOperand(operand) ? kButtonNameBytes : 0)))
        return false;
    }
  }
  return c.ok();
}
