/*
 * Saves the message window to a byte block and rebuilds it from one. AdvTextSave and ReadBlock
 * walk the same pieces in the same order, so a change to one must be made in the other.
 * AdvTextCheck and AdvTextLoad both read the block into a temporary Stored record; the check stops
 * there, while the load tests the sizes, copies the window record, creates the graphic objects
 * anew and draws the saved name and page text again. Sprite pixels are not stored, only operands,
 * settings and text.
 */
#include "program/message/window/text_save.h"

#include <cstring>
#include <memory>

#include "program/engine/state/script_vars.h"
#include "program/engine/system/system_files.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/data/graphic_data.h"
#include "program/graphics/object/sprite_load.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/button/buttons.h"
#include "program/message/reveal/reveal_mask.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"

namespace {

constexpr uint32_t kLoadInfoParts = 0x6000;  // render mode and animation
// The record is saved as 8 bytes from offset 4, 36 from offset 12 and 4132 from offset 48, which
// ends at 4180; the flag in bytes 0-3 is stored on its own.
constexpr size_t kHeadBytes = 36, kNovelBytes = 4180 - 48;
constexpr int32_t kGeometryMax = 8192, kFontMax = 1024;

void TraceOver() { Kuv().KuvDebugPrintf(0, "", "save buffer over"); }

// Writes a piece whole or not at all: the room is tested first and a shortage is traced.
template <typename Write>
void Piece(host::ByteCursor& c, size_t size, Write write) {
  if (c.remaining() < size) {
    TraceOver();
    return;
  }
  write();
}

// One object image as stored: operand, sprite settings, transform, and for
// icons the frame interval.
struct StoredImage {
  // Zero stands for no object, and then nothing else of the image is stored.
  uint32_t operand = 0;
  SpriteInfo info{};
  GraphicSaved transform{};
  int32_t interval = 0;
};

// Everything the block holds, read before anything is rebuilt.
struct Stored {
  uint32_t initialised = 0;
  TextWindow head{};  // bytes 4-4179
  GraphicSaved text{}, name{}, novel{};
  StoredImage base, icons[3];
  char nameText[kTextNameSize] = {};
  char pageText[kTextPageSize] = {};
  char voiceName[kTextVoiceSize] = {};
  int32_t readSwitch = 0;
  uint32_t readColours[2] = {0, 0};
};

bool ReadImage(host::ByteCursor& c, StoredImage* image, bool icon) {
  if (!host::Field(c, image->operand) || !image->operand) return c.ok();
  c.Bytes(&image->info, sizeof image->info);
  c.Bytes(&image->transform, sizeof image->transform);
  if (icon) host::Field(c, image->interval);
  image->info.name[sizeof image->info.name - 1] = 0;
  return c.ok();
}

// Reads the block; false when the bytes end first.
bool ReadBlock(host::ByteCursor& c, Stored* s) {
  if (!host::Field(c, s->initialised)) return false;
  // An uninitialised window takes 4 bytes in all and is a valid block.
  if (!s->initialised) return true;
  uint8_t* head = reinterpret_cast<uint8_t*>(&s->head);
  c.Bytes(head + 4, 8);
  c.Bytes(head + 12, kHeadBytes);
  c.Bytes(head + 48, kNovelBytes);
  c.Bytes(&s->text, sizeof s->text);
  c.Bytes(&s->name, sizeof s->name);
  // novelMode decides whether another transform follows, so the head must have been read whole
  // before it is used.
  if (!c.ok()) return false;
  if (s->head.novelMode == 1) c.Bytes(&s->novel, sizeof s->novel);
  ReadImage(c, &s->base, false);
  for (StoredImage& icon : s->icons) ReadImage(c, &icon, true);
  c.Bytes(s->nameText, sizeof s->nameText);
  c.Bytes(s->pageText, sizeof s->pageText);
  c.Bytes(s->voiceName, sizeof s->voiceName);
  host::Field(c, s->readSwitch);
  host::Field(c, s->readColours);
  // Text from the block may lack a terminator; the last byte is forced to zero before it is used
  // as a string.
  s->head.novelText[sizeof s->head.novelText - 1] = 0;
  s->nameText[sizeof s->nameText - 1] = 0;
  s->pageText[sizeof s->pageText - 1] = 0;
  s->voiceName[sizeof s->voiceName - 1] = 0;
  return c.ok();
}

bool Within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

void WriteImage(host::ByteCursor& c, const GraphicObject* o, const TextWaitIcon* icon) {
  const uint32_t operand = o ? o->lFileNo : 0;
  if (!operand) {
    Piece(c, 4, [&] { host::Field(c, const_cast<uint32_t&>(operand)); });
    return;
  }
  // The size counts the operand, settings and transform, plus 4 bytes for an icon's interval; it
  // must match what the lambda writes.
  Piece(c, 4 + sizeof(SpriteInfo) + sizeof(GraphicSaved) + (icon ? 4 : 0), [&] {
    uint32_t op = operand;
    host::Field(c, op);
    SpriteInfo info{};
    Kuv().KuvSpriteGetInfo(o->hSprite, &info);
    c.Bytes(&info, sizeof info);
    GraphicSaved transform = o->s;
    c.Bytes(&transform, sizeof transform);
    if (icon) {
      int32_t interval = icon->animation ? Kuv().KuvAnimationGetTime(icon->animation) : 0;
      host::Field(c, interval);
    }
  });
}

void WriteTransform(host::ByteCursor& c, uint32_t id) {
  Piece(c, sizeof(GraphicSaved), [&] {
    // A missing object is stored as zeros, so the pieces after it keep their places.
    GraphicSaved s{};
    if (const GraphicObject* o = AdvTextObjectOf(id)) s = o->s;
    c.Bytes(&s, sizeof s);
  });
}

// A system object with a sprite of the given size at the text priority.
GraphicObject* SpriteObject(int n, int32_t w, int32_t h, const GraphicSaved& s) {
  KuvApi& kuv = Kuv();
  GraphicObject* o = AdvGraphicAlloc(kSectionSystem, n);
  if (!o) return nullptr;
  o->hSprite = kuv.KuvSpriteCreate(kuv.KuvRenderGetActive(), w, h, AdvTextSettings().spritePriority);
  o->s = s;
  kuv.KuvSpriteSetPos(o->hSprite, float(s.pos[0]), float(s.pos[1]), 0.0f);
  return o;
}

// Loads an image object back with its saved settings; hidden.
GraphicObject* ImageObject(GameContext* ctx, int n, uint32_t operand, StoredImage& image, int32_t alpha) {
  GraphicObject* o = AdvGraphicAlloc(kSectionSystem, n);
  if (!o) return nullptr;
  o->s = image.transform;
  char key[33] = {};
  AdvGetFileName(ctx, key, operand, 1);
  GraphicInfo rec{};
  const char* file = key;
  // A name with a graphic record loads the file named there; otherwise the name itself is the
  // file.
  if (AdvGraphicFindInfo(key, &rec)) file = rec.file;
  // The zeroed 33rd byte ends a name that fills all 32.
  char name[33] = {};
  std::memcpy(name, file, 32);
  KuvApi& kuv = Kuv();
  o->hSprite = AdvSpriteLoadLocked(name, GraphScreenWidth(), GraphScreenHeight(), image.info.priority);
  if (!o->hSprite) {
    AdvGraphicRelease(o);
    return nullptr;
  }
  // Replaces only the top byte: alpha 128 turns 0xFF112233 into 0x80112233, and -1 keeps the saved
  // value.
  if (alpha != -1) image.info.colour = (image.info.colour & 0x00FFFFFFu) | uint32_t(uint8_t(alpha)) << 24;
  kuv.KuvSpriteSetInfo(o->hSprite, &image.info);
  AdvGraphicSetInfo(o, &rec, kLoadInfoParts);
  kuv.KuvSpriteViewCtrl(o->hSprite, 0);
  // WriteImage saves this operand next time, so a replaced base image is stored under its new
  // number.
  o->lFileNo = operand;
  return o;
}

}  // namespace

void AdvTextSave(GameContext* ctx, host::ByteCursor& c) {
  TextWindow& w = ctx->textWindow;
  uint8_t* record = reinterpret_cast<uint8_t*>(&w);
  Piece(c, 4, [&] { host::Field(c, w.initialised); });
  if (!w.initialised) return;
  Piece(c, 8, [&] { c.Bytes(record + 4, 8); });
  Piece(c, kHeadBytes, [&] {
    // Cleared so that the padding does not put stray bytes into the block.
    w.buttonGroupPad = 0;
    c.Bytes(record + 12, kHeadBytes);
  });
  Piece(c, kNovelBytes, [&] { c.Bytes(record + 48, kNovelBytes); });
  WriteTransform(c, w.textObject);
  WriteTransform(c, w.nameObject);
  if (w.novelMode == 1) WriteTransform(c, w.novelObject);
  WriteImage(c, AdvTextObjectOf(w.baseObject), nullptr);
  for (const TextWaitIcon& icon : w.waitIcons) WriteImage(c, AdvTextObjectOf(icon.object), &icon);
  Piece(c, sizeof w.nameText, [&] { c.Bytes(w.nameText, sizeof w.nameText); });
  Piece(c, sizeof w.pageText, [&] { c.Bytes(w.pageText, sizeof w.pageText); });
  Piece(c, sizeof w.voiceName, [&] { c.Bytes(w.voiceName, sizeof w.voiceName); });
  TextSettings& s = AdvTextSettings();
  Piece(c, 4, [&] { host::Field(c, s.readColourSwitch); });
  Piece(c, 8, [&] {
    host::Field(c, s.readTextColour);
    host::Field(c, s.readEdgeColour);
  });
}

bool AdvTextCheck(const GameContext*, host::ByteCursor& c) {
  auto s = std::make_unique<Stored>();
  return ReadBlock(c, s.get());
}

void AdvTextLoad(GameContext* ctx, host::ByteCursor& c) {
  auto stored = std::make_unique<Stored>();
  Stored& s = *stored;
  if (!ReadBlock(c, &s) && !s.initialised) return;
  if (!s.initialised) return;
  const TextWindow& h = s.head;
  // Tested before the window is touched, so a refused block leaves it as it was; a width of 0 or
  // 8193 is refused, a font size of 0 is not.
  if (!Within(h.width, 1, kGeometryMax) || !Within(h.height, 1, kGeometryMax) || !Within(h.fontSize, 0, kFontMax) ||
      !Within(h.rubySize, 0, kFontMax)) {
    Kuv().KuvDebugPrintf(0, "", "text load error : %d x %d, font %d, ruby %d", h.width, h.height, h.fontSize,
                         h.rubySize);
    return;
  }
  KuvApi& kuv = Kuv();
  TextWindow& w = ctx->textWindow;
  // Bytes 0-3 are left out because ReadBlock keeps the flag outside the head; the next line sets
  // it.
  std::memcpy(reinterpret_cast<uint8_t*>(&w) + 4, reinterpret_cast<const uint8_t*>(&h) + 4, 4180 - 4);
  w.initialised = 1;
  // Values outside the accepted range fall back rather than refuse the load: such a mode becomes
  // 0, and a group above 15 becomes no group.
  if (w.novelMode < 0 || w.novelMode > 2) w.novelMode = 0;
  if (w.buttonGroup > 15) w.buttonGroup = kTextNoButtonGroup;
  w.buttonGroupPad = 0;
  const int32_t group = AdvTextButtonGroup(ctx);
  if (group >= 0) AdvButtonShow(ctx, group, -1, 0);
  // The sprite is one font size wider than the text area: width 600 with font size 24 gives 624.
  const int64_t spriteWidth = int64_t(w.width) + w.fontSize;
  AdvRevealMaskAlloc(int32_t(spriteWidth), w.height, w.fontSize, w.rubySize, &w.revealMask);
  // System object numbers are fixed: 0 is the base image, 1-3 the icons, 4 the text, 5 the name
  // and 6 the novel sprite.
  GraphicObject* text = SpriteObject(4, AdvTextPowerOfTwo(spriteWidth), AdvTextPowerOfTwo(w.height), s.text);
  w.textObject = AdvTextObjectId(text);
  GraphicObject* name = SpriteObject(5, kTextNameSpriteWidth, kTextNameSpriteHeight, s.name);
  w.nameObject = AdvTextObjectId(name);
  if (w.novelMode == 1)
    w.novelObject = AdvTextObjectId(SpriteObject(6, GraphScreenWidth(), GraphScreenHeight(), s.novel));
  const int32_t* words = AdvGameStateOf(ctx)->system.words;
  if (s.base.operand) {
    // A setting other than -1 replaces the saved base image, but only when the saved window had
    // one. Setting 11 does the same for its alpha.
    const int32_t kept = words[kSysSetting10];
    const uint32_t operand = kept == -1 ? s.base.operand : uint32_t(kept);
    w.baseObject = AdvTextObjectId(ImageObject(ctx, 0, operand, s.base, words[kSysSetting11]));
  }
  for (int i = 0; i < 3; ++i) {
    StoredImage& icon = s.icons[i];
    if (!icon.operand) continue;
    GraphicObject* o = ImageObject(ctx, 1 + i, icon.operand, icon, -1);
    if (!o) continue;
    w.waitIcons[i].object = AdvTextObjectId(o);
    w.waitIcons[i].animation = kuv.KuvAnimation(o->hSprite, 1, icon.interval);
  }
  w.iconIndex = 0;
  int colour = 0, edge = 0;
  // Colours come from the font as it is now, not from the block.
  kuv.KuvFontGetColor(&colour, &edge);
  w.baseTextColour = w.textColour = uint32_t(colour);
  w.baseEdgeColour = w.edgeColour = uint32_t(edge);
  std::memcpy(w.nameText, s.nameText, sizeof w.nameText);
  std::memcpy(w.pageText, s.pageText, sizeof w.pageText);
  std::memcpy(w.voiceName, s.voiceName, sizeof w.voiceName);
  TextSettings& settings = AdvTextSettings();
  settings.readColourSwitch = s.readSwitch;
  settings.readTextColour = s.readColours[0];
  settings.readEdgeColour = s.readColours[1];
  const TextColourPair current{w.textColour, w.edgeColour};
  if (w.nameText[0] && name) {
    int32_t x = 0, y = 0;
    AdvTextDraw(ctx, name->hSprite, w.nameText, &x, &y, kTextNameSpriteWidth, kTextNameSpriteHeight, w.fontSize, 0,
                current, nullptr);
    w.pageFlags |= 0x1;
  }
  if (w.pageText[0] && text) {
    // With the switch on, the restored page is drawn in the read colours; the font is put back
    // afterwards.
    const TextColourPair colours =
        settings.readColourSwitch ? TextColourPair{settings.readTextColour, settings.readEdgeColour} : current;
    kuv.KuvFontSetColor(int(colours.text), int(colours.edge));
    int32_t x = 0, y = 0;
    w.textWidth = AdvTextDraw(ctx, text->hSprite, w.pageText, &x, &y, w.width, w.height, w.fontSize, w.rubySize,
                              colours, &w.revealMask);
    w.penEndX = x;
    w.penEndY = y;
    kuv.KuvFontSetColor(int(current.text), int(current.edge));
    AdvTextPlaceIcons(ctx);
  }
  // The same bit that AdvTextVoiceLink sets: a restored page counts as voiced though no voice is
  // started here.
  if (w.voiceName[0]) w.pageFlags |= 0x2;
  kuv.KuvFontSetColor(int(w.baseTextColour), int(w.baseEdgeColour));
}
