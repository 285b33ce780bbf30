/*
 * Builds, shows, fills and tears down the message window held in ctx->textWindow. AdvTextInit sets
 * the layout and creates the reveal mask and the text and name sprites; AdvTextSetMode adds a
 * screen-sized sprite for mode 1. AdvTextNovelAppend then grows that page block by block, redraws
 * the earlier blocks and moves the text and name sprites below them. AdvTextPlaceIcons works from
 * the pen end and anchors these steps leave, so it has to follow them. Objects are kept as ids and
 * looked up at use, and a step whose object is gone is skipped.
 */
#include "program/message/window/text_window_life.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/state/util.h"
#include "program/engine/system/startup_settings.h"
#include "program/graphics/layer/layer.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/button/buttons.h"
#include "program/message/reveal/reveal_mask.h"
#include "program/message/reveal/text_reveal.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_objects.h"

namespace {

constexpr uint32_t kNoOperand = 0x0FFFFFFF;
constexpr int kTextObject = 4, kNameObject = 5, kNovelObject = 6;

void ScreenSize(int* w, int* h) {
  const StartupSettings& s = AdvStartupSettings();
  *w = s.screenWidth > 0 ? s.screenWidth : 1280;
  *h = s.screenHeight > 0 ? s.screenHeight : 720;
}

// The integer position, the float position and the sprite itself are written together so they
// can't disagree.
void PlaceObject(GraphicObject* o, int32_t x, int32_t y) {
  o->s.pos[0] = x;
  o->s.pos[1] = y;
  o->s.fpos[0] = float(x);
  o->s.fpos[1] = float(y);
  Kuv().KuvSpriteSetPos(o->hSprite, float(x), float(y), 0.0f);
}

// A system object with a new sprite of the given size, placed at (x, y).
uint32_t SpriteObject(int n, int32_t width, int32_t height, int32_t priority, int32_t x, int32_t y) {
  KuvApi& kuv = Kuv();
  GraphicObject* o = AdvGraphicAlloc(kSectionSystem, n);
  if (!o) return 0;
  o->hSprite = kuv.KuvSpriteCreate(kuv.KuvRenderGetActive(), width, height, priority);
  // Without a sprite the object just allocated is given back, and the caller stores id 0.
  if (!o->hSprite) {
    AdvGraphicRelease(o);
    return 0;
  }
  PlaceObject(o, x, y);
  return AdvTextObjectId(o);
}

void Show(uint32_t id, bool visible) {
  if (KuvHandle s = AdvTextSpriteOf(id)) Kuv().KuvSpriteViewCtrl(s, visible ? 1 : 0);
}

// Releases an object at once (with its frame animation) or deferred.
void Drop(uint32_t* id, bool now) {
  if (GraphicObject* o = AdvTextObjectOf(*id)) {
    if (now) {
      AdvGraphicRelease(o);
    } else {
      AdvAnimUnload(o);
      AdvGraphicClear(o);
    }
  }
  *id = 0;
}

void DropIcon(TextWaitIcon* icon, bool now) {
  if (icon->animation) Kuv().KuvAnimationRelease(icon->animation);
  icon->animation = 0;
  Drop(&icon->object, now);
}

size_t FieldLength(const char* s, size_t capacity) { return ::strnlen(s, capacity); }

// Copies text into a field of capacity bytes, cut on a character boundary.
void PutCut(char* field, size_t capacity, std::string_view text) {
  // One byte is reserved for the terminator. Unlike a full field set, the bytes after it are left
  // as they were.
  const int keep = UtilCharacterCut(text.data(), int(text.size()), int(capacity) - 1);
  std::memcpy(field, text.data(), size_t(keep));
  field[keep] = 0;
}

}  // namespace

// Smallest power of two not below v, capped at 2^30: 624 gives 1024, 1024 stays 1024, and zero or
// a negative value gives 1.
int32_t AdvTextPowerOfTwo(int64_t v) {
  int64_t p = 1;
  while (p < v && p < (int64_t(1) << 30)) p <<= 1;
  return int32_t(p);
}

bool AdvTextReadyOrTrace(GameContext* ctx, const char* command) {
  if (ctx->textWindow.initialised) return true;
  Kuv().KuvDebugPrintf(0, "", "text initialize error : %s", command);
  return false;
}

int AdvTextInit(GameContext* ctx, const TextInitArgs& a) {
  KuvApi& kuv = Kuv();
  TextWindow& w = ctx->textWindow;
  const TextSettings& s = AdvTextSettings();
  w.fontSize = a.fontSize;
  w.x = a.x;
  w.y = a.y;
  // Rounds up to a multiple of 4, so 637 becomes 640. The 64-bit sum keeps the + 3 from
  // overflowing.
  w.width = int32_t((int64_t(a.width) + 3) & ~int64_t(3));
  w.height = a.height;
  w.nameX = a.nameX;
  w.nameY = a.nameY;
  w.rubySize = a.rubySize;
  w.buttonGroup = kTextNoButtonGroup;
  w.penEndX = a.x;
  w.penEndY = a.y;
  w.visible = 0;
  w.initialised = 1;
  kuv.KuvFontSetFontSize(a.fontSize);
  // The sprite is one glyph and one letter gap wider than the layout: width 600, font size 24 and
  // spacing 0 give 624, hence a 1024-pixel sprite. The mask gets the unrounded 624.
  const int64_t spriteWidth = int64_t(w.width) + a.fontSize + s.letterSpacing;
  AdvRevealMaskAlloc(int32_t(std::clamp<int64_t>(spriteWidth, 0, INT32_MAX)), w.height, w.fontSize, w.rubySize,
                     &w.revealMask);
  // The old object is dropped before its id is overwritten, so a repeated init does not lose track
  // of it.
  Drop(&w.textObject, false);
  w.textObject = SpriteObject(kTextObject, AdvTextPowerOfTwo(spriteWidth), AdvTextPowerOfTwo(w.height),
                              s.spritePriority, w.x, w.y);
  Drop(&w.nameObject, false);
  w.nameObject =
      SpriteObject(kNameObject, kTextNameSpriteWidth, kTextNameSpriteHeight, s.spritePriority, w.nameX, w.nameY);
  kuv.KuvDebugPrintf(10, "", "text_init %d, %d, %d, %d, %d, %d, %d, %d", a.fontSize, a.x, a.y, a.width, a.height,
                     a.nameX, a.nameY, a.rubySize);
  return 1;
}

// Changes only the layout numbers and the font size. The sprites and the reveal mask keep the
// sizes AdvTextInit gave them.
void AdvTextInitEx(GameContext* ctx, int32_t fontSize, int32_t width, int32_t height, int32_t rubySize) {
  TextWindow& w = ctx->textWindow;
  w.fontSize = fontSize;
  w.width = int32_t((int64_t(width) + 3) & ~int64_t(3));
  w.height = height;
  w.rubySize = rubySize;
  Kuv().KuvFontSetFontSize(fontSize);
  Kuv().KuvDebugPrintf(10, "", "text_init_ex %d, %d, %d, %d", fontSize, width, height, rubySize);
}

void AdvTextNovelClear(TextWindow& w) {
  w.nameLineFlag = 0;
  w.nextBlockX = w.nextBlockY = 0;
  w.iconAnchorX = w.iconAnchorY = 0;
  std::memset(w.novelText, 0, sizeof w.novelText);
}

// Appends all of text or nothing. The page holds 4095 bytes plus the terminator, which is copied
// along by add + 1.
bool AdvTextNovelPut(TextWindow& w, const char* text) {
  const size_t have = FieldLength(w.novelText, sizeof w.novelText);
  const size_t add = std::strlen(text);
  if (have + add > sizeof w.novelText - 1) return false;
  std::memcpy(w.novelText + have, text, add + 1);
  return true;
}

void AdvTextNovelInit(GameContext* ctx, int32_t x, int32_t y, int32_t width, int32_t bottom) {
  TextWindow& w = ctx->textWindow;
  w.novelX = x;
  w.novelY = y;
  w.novelWidth = width;
  w.novelBottom = bottom;
  AdvTextNovelClear(w);
  Kuv().KuvDebugPrintf(10, "", "text_init_visualnovelmode %d, %d, %d, %d", x, y, width, bottom);
}

int AdvTextSetMode(GameContext* ctx, int32_t mode) {
  KuvApi& kuv = Kuv();
  TextWindow& w = ctx->textWindow;
  w.novelMode = mode;
  // Whichever mode is chosen, the old page sprite goes first; mode 1 builds a new one at the
  // current novelX and novelY, so AdvTextNovelInit has to set those beforehand.
  Drop(&w.novelObject, true);
  kuv.KuvDebugPrintf(10, "", "set_text_mode %d", mode);
  if (mode == 1) {
    int size[2] = {0, 0};
    ScreenSize(&size[0], &size[1]);
    w.novelObject = SpriteObject(kNovelObject, size[0], size[1], AdvTextSettings().spritePriority, w.novelX,
                                 w.novelY);
    return w.novelObject ? 1 : 0;
  }
  AdvTextNovelClear(w);
  // AdvTextNovelAppend moves both sprites down the page, so leaving that mode puts them back at
  // the window's own positions.
  if (GraphicObject* o = AdvTextObjectOf(w.textObject)) PlaceObject(o, w.x, w.y);
  if (GraphicObject* o = AdvTextObjectOf(w.nameObject)) PlaceObject(o, w.nameX, w.nameY);
  return 1;
}

void AdvTextWindowShow(GameContext* ctx, bool visible) {
  TextWindow& w = ctx->textWindow;
  w.visible = visible ? 1 : 0;
  const int32_t group = AdvTextButtonGroup(ctx);
  if (group >= 0) AdvButtonShow(ctx, group, -1, visible ? 1 : 0);
  Show(w.textObject, visible);
  if (w.novelMode != 2) Show(w.nameObject, visible);
  Show(w.novelObject, visible);
  Show(w.baseObject, visible);
  AdvFaceViewCtrl(ctx, visible ? 1 : 0);
  // iconIndex picks one of three icons, and the clamp keeps an odd value inside the array. That
  // icon shows only while the window is visible and kTextModeWaiting is set.
  const int icon = std::clamp(w.iconIndex, 0, 2);
  Show(w.waitIcons[icon].object, visible && (w.modeWord & kTextModeWaiting) != 0);
  // Comes after the group-wide AdvButtonShow so that the per-button choices have the last word.
  if (visible) AdvTextWindowButtons(ctx);
}

// Sets the name and voice buttons from the current page. A negative style entry means the group
// has no such button. With a zero style word the voice buttons appear only beside a shown name;
// with a nonzero one they are set regardless of the name, and bit 1 brings in a third.
void AdvTextWindowButtons(GameContext* ctx) {
  const int32_t g = AdvTextButtonGroup(ctx);
  ButtonGroup* group = g >= 0 ? AdvButtonGroupAt(ctx, g) : nullptr;
  if (!group) return;
  const TextWindow& w = ctx->textWindow;
  const int32_t nameButton = group->styles[3], voice1 = group->styles[2], voice2 = group->styles[4],
                voice3 = group->styles[5];
  const bool voiced = w.voiceName[0] != 0;
  const int voiceBit = (w.pageFlags & 0x2) ? 1 : 0;
  // A name counts as shown only if it is not empty, was drawn on this page (bit 0) and novelMode
  // is 0.
  const bool nameShown = w.nameText[0] != 0 && (w.pageFlags & 0x1) && w.novelMode == 0;
  if (nameButton >= 0) AdvButtonShow(ctx, g, nameButton, nameShown ? 1 : 0);
  const auto voiceButton = [&](int32_t i) {
    if (i < 0) return;
    if (voiced)
      AdvButtonSetState(ctx, g, i, voiceBit, voiceBit ? 0 : 3);
    else
      AdvButtonDisable(ctx, g, i);
  };
  const int32_t style = ctx->vars.systemMemory[kWindowButtonStyleWord];
  if (style != 0) {
    if (nameShown && nameButton >= 0) AdvButtonSetState(ctx, g, nameButton, voiced ? 1 : 0, 0);
    if (style & 0x2) voiceButton(voice3);
    voiceButton(voice1);
    voiceButton(voice2);
  } else if (nameShown) {
    voiceButton(voice1);
    voiceButton(voice2);
  } else {
    for (int32_t i : {voice1, voice2})
      if (i >= 0) AdvButtonShow(ctx, g, i, 0);
  }
}

void AdvTextPlaceIcons(GameContext* ctx) {
  if (AdvFastForwardIs(ctx)) return;
  const TextWindow& w = ctx->textWindow;
  const TextSettings& s = AdvTextSettings();
  const int32_t gap = s.rubyGap ? 4 : 0;
  for (const TextWaitIcon& icon : w.waitIcons) {
    GraphicObject* o = AdvTextObjectOf(icon.object);
    // The first icon without an object ends the loop, so later icons keep their old positions.
    if (!o) break;
    int32_t x = 0, y = 0;
    if (w.iconPlacement == 1) {
      if (w.novelMode == 1) {
        x = w.iconAnchorX + s.widthOffset;
        y = w.iconAnchorY + w.rubySize + gap;
      } else {
        x = w.x + w.penEndX + s.widthOffset;
        y = w.y + w.penEndY + w.rubySize + gap;
        // When the text ends past the right edge and the height test passes, the icon goes to the
        // start of the next line. With font size 24, ruby 10 and gap 4 that is 38 pixels further
        // down.
        if (w.penEndX > w.width && w.height >= w.fontSize + w.rubySize + w.penEndY) {
          x = w.x;
          y += w.fontSize + w.rubySize + gap;
        }
      }
    }
    o->s.keptPos[0] = x;
    o->s.keptPos[1] = y;
    o->s.keptFpos[0] = float(x);
    o->s.keptFpos[1] = float(y);
  }
}

// Finds the first used entry with exactly this name, stores its colours in the window and sets
// them on the font at once. If none matches, both are left untouched. AdvNameColourGet ends names
// at 31 bytes, so a 32-byte name can't match.
bool AdvTextNameColour(GameContext* ctx, const char* name) {
  const size_t length = std::strlen(name);
  const SystemRecord& system = AdvGameStateOf(ctx)->system;
  for (int i = 0; i < kNameColourCount; ++i) {
    const NameColourEntry e = AdvNameColourGet(system, i);
    if (!e.used || e.nameLength < 0 || size_t(e.nameLength) != length) continue;
    if (length > sizeof e.name || std::memcmp(e.name, name, length) != 0) continue;
    TextWindow& w = ctx->textWindow;
    w.textColour = e.textColour;
    w.edgeColour = e.edgeColour;
    Kuv().KuvFontSetColor(int(e.textColour), int(e.edgeColour));
    return true;
  }
  return false;
}

// The buffer must hold kTextNameSize bytes; it is emptied first, so a return of 0 leaves an empty
// string. A match in the colour table also changes the window's colours.
int AdvTextFetchName(GameContext* ctx, uint32_t operand, char* buffer) {
  buffer[0] = 0;
  if (operand == kNoOperand) return 0;
  char fetched[256] = {};
  AdvGetText(fetched, ctx, operand, sizeof fetched);
  fetched[sizeof fetched - 1] = 0;
  // The text follows its unit word.
  const char* text = fetched + 4;
  if (!text[0]) return 0;
  // The lookup uses the text as fetched, so a name starting with "/n" is matched by that marker
  // and not by the player's name.
  AdvTextNameColour(ctx, text);
  if (text[0] == '/' && text[1] == 'n') {
    const PlayerNameState& p = ctx->playerName;
    const int n = std::clamp(p.length, 0, int(sizeof p.name));
    // The stored length is clamped to the array and the copy stops at an earlier terminator. What
    // follows "/n" is kept: "/n!" gives the player's name and then "!".
    std::string out(p.name, ::strnlen(p.name, size_t(n)));
    out += text + 2;
    PutCut(buffer, kTextNameSize, out);
  } else {
    PutCut(buffer, kTextNameSize, text);
  }
  return 1;
}

// Adds the current page to the novel page. Earlier blocks are drawn first, because where they end
// decides where the name and text sprites go; only then is the new block added to novelText, ready
// for the next call's redraw.
void AdvTextNovelAppend(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  TextWindow& w = ctx->textWindow;
  const TextSettings& s = AdvTextSettings();
  const int effect = kuv.KuvFontGetEffect();
  const int32_t extra = effect == 3 ? 2 : 0;
  GraphicObject* text = AdvTextObjectOf(w.textObject);
  const int32_t pageHeight = text ? text->s.rect.bottom - text->s.rect.top : 0;
  const int32_t page = FieldLength(w.pageText, sizeof w.pageText);
  // Whole blocks only: one that would not fit starts the page over.
  const size_t needed = size_t(page) + FieldLength(w.nameText, sizeof w.nameText) + 4 * 5;
  if (int64_t(w.nextBlockY) + pageHeight + w.fontSize + w.novelY + s.lineInterval > w.novelBottom ||
      FieldLength(w.novelText, sizeof w.novelText) + needed > sizeof w.novelText - 1)
    AdvTextNovelClear(w);
  int32_t y = w.novelY;
  if (GraphicObject* novel = AdvTextObjectOf(w.novelObject)) {
    if (!AdvFastForwardIs(ctx)) kuv.KuvSpritePaint(novel->hSprite, nullptr, s.paintColour);
    int size[2] = {0, 0};
    ScreenSize(&size[0], &size[1]);
    const TextColourPair colours = s.readColourSwitch ? TextColourPair{s.readTextColour, s.readEdgeColour}
                                                      : TextColourPair{w.textColour, w.edgeColour};
    kuv.KuvFontSetColor(int(colours.text), int(colours.edge));
    int32_t penX = 0, penY = 0;
    AdvTextDraw(ctx, novel->hSprite, w.novelText, &penX, &penY, w.width, size[1], w.fontSize, w.rubySize, colours,
                nullptr);
    // The pen's end after the earlier blocks gives the new block's top; after a clear, novelText
    // is empty.
    y = w.novelY + penY;
    // The redraw may have used the read colours, so the font goes back to the window's own.
    kuv.KuvFontSetColor(int(w.textColour), int(w.edgeColour));
  }
  // Ruby size 10 counts as 11 with the gap and 8 without. Font size 24, that 11 and a line
  // interval of 4 make a 39-pixel line, or 41 with font effect 3.
  const int32_t ruby = w.rubySize ? w.rubySize + AdvRubyGapAdjust(s) : 0;
  const int32_t line = w.fontSize + ruby + s.lineInterval + extra;
  if (w.nameOperand != kNoOperand && w.nameText[0]) {
    w.nameLineFlag = 1;
    // The blank line only separates blocks, so the first one on a page goes without it.
    if (w.novelText[0]) {
      AdvTextNovelPut(w, "<br>");
      y += line;
    }
    y += ruby;
    if (GraphicObject* o = AdvTextObjectOf(w.nameObject)) PlaceObject(o, w.novelX, y);
    AdvTextNovelPut(w, w.nameText);
    AdvTextNovelPut(w, "<br>");
    y += w.fontSize + s.lineInterval + extra;
  } else if (w.nameLineFlag) {
    w.nameLineFlag = 0;
    AdvTextNovelPut(w, "<br>");
    y += line;
  }
  if (text) PlaceObject(text, w.novelX, y);
  AdvTextNovelPut(w, w.pageText);
  AdvTextNovelPut(w, "<br>");
  AdvTextNovelPut(w, "<reset>");
  // The pen end is relative to the text sprite, so the block's position is added.
  // AdvTextPlaceIcons uses this anchor in mode 1.
  w.iconAnchorX = w.penEndX + w.novelX;
  w.iconAnchorY = w.penEndY + y;
  w.nextBlockX = w.novelX;
  // The next call tests this bottom edge against novelBottom to decide whether the page starts
  // over.
  w.nextBlockY = y + pageHeight;
}

void AdvTextRelease(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  // The reveal task is stopped before the objects and the mask are released.
  AdvTextRevealTaskStop(ctx);
  Drop(&w.novelObject, true);
  for (TextWaitIcon& icon : w.waitIcons) DropIcon(&icon, true);
  Drop(&w.nameObject, true);
  Drop(&w.textObject, true);
  Drop(&w.baseObject, true);
  AdvRevealMaskFree(&w.revealMask);
  std::memset(&w, 0, sizeof w);
  // Zero would name button group 0, so "none" is written back after the wipe.
  w.buttonGroup = kTextNoButtonGroup;
}

// Drops these objects in the deferred way, where AdvTextRelease does it at once. The ids and the
// mask live in the record, so they have to be given up before the memset wipes it.
void AdvTextUninit(GameContext* ctx) {
  TextWindow& w = ctx->textWindow;
  for (TextWaitIcon& icon : w.waitIcons) DropIcon(&icon, false);
  Drop(&w.nameObject, false);
  Drop(&w.textObject, false);
  Drop(&w.baseObject, false);
  AdvRevealMaskFree(&w.revealMask);
  std::memset(&w, 0, sizeof w);
}
