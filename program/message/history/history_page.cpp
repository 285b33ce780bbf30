/*
 * Draws stored backlog entries as lines of sprites and buttons, stacked upwards from the bottom of
 * the page rectangle. AdvHistoryPageBegin creates the highlight, measures the entries and calls
 * AdvHistoryPageDraw, which runs LineDraw for one entry after another until one no longer fits.
 * AdvHistoryVoiceUpdate then matches the sprite under the mouse with the drawn lines, and
 * AdvHistoryPageEnd releases them. They all share the HistoryPage in the context, whose handles
 * must be released before their slots are zeroed or redrawn.
 */
#include "program/message/history/history_page.h"

#include <cstring>

#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/return_list.h"
#include "program/engine/vm/vm.h"
#include "program/graphics/display/display_queue.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"
#include "program/graphics/object/sprite_load.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/button/buttons.h"
#include "program/message/history/history_store.h"
#include "program/message/text/text_layout.h"
#include "program/message/voice/bgv.h"
#include "program/message/voice/voice_slots.h"
#include "program/message/window/text_window_life.h"

namespace {

constexpr int32_t kLinePriority = 4867;  // line sprites and the highlight
constexpr int32_t kImagePriority = 4871;  // voice icons and separators
constexpr uint32_t kHighlightColour = 0xFF4E4E4E;
constexpr int kHighlightRenderMode = 2;
constexpr uint32_t kPrimaryButton = 1u << 23;
constexpr uint32_t kReplayFlags = 0x080;  // no auto-pan
constexpr uint32_t kLineButtonFlags = 1;

HistoryPage& Page(GameContext* ctx) { return ctx->history.page; }

// Added in 64 bits, so a large base cannot overflow a signed 32-bit sum.
int32_t Priority(GameContext* ctx, int32_t offset) { return int32_t(int64_t(ctx->state.priorityBase) + offset); }

// The first byte ends the string, so such a name draws as empty text; the second tells it from a
// plain empty name, which leaves 0 there in a freshly pushed entry. The cast matters where char is
// signed, as 0x81 would read as -127.
bool Nameless(const HistoryEntry& e) { return e.name[0] == '\0' && uint8_t(e.name[1]) == 0x81; }

// The horizontal shift of every sprite, which the program's "-RUBY" word
// turns off.
int32_t Shift(GameContext* ctx) {
  // Settings that have not started count as shifted; only started settings with rubyEnabled at 0
  // give 0.
  const StartupSettings& startup = AdvStartupSettings();
  const bool shifted = !startup.started || startup.rubyEnabled != 0;
  return shifted ? Page(ctx).pageRect.left : 0;
}

// The image loads leave the render lock on the work thread.
KuvHandle ImageLoad(GameContext* ctx, const char* name) {
  // A name may fill all 32 bytes of its field without a terminator; the zeroed 33-byte copy
  // supplies one.
  char key[kHistoryImageSize + 1] = {};
  std::memcpy(key, name, strnlen(name, kHistoryImageSize));
  return AdvSpriteLoadLocked(key, 0, 0, Priority(ctx, kImagePriority));
}

// Draws text into the sprite from its corner in the current colours; the
// height drawn is the bottom of the rectangle the draw leaves.
int32_t DrawHeight(GameContext* ctx, KuvHandle sprite, const char* text, size_t size, int32_t width,
                   int32_t height) {
  KuvApi& kuv = Kuv();
  const TextWindow& w = ctx->textWindow;
  // Entry fields are bounded by size and copied, so a full field still ends. The drawing position
  // is local, so each call starts at the corner and the bottom edge can serve as the height.
  char copy[kHistoryTextSize + 1] = {};
  std::memcpy(copy, text, strnlen(text, size < sizeof copy ? size : sizeof copy - 1));
  int32_t x = 0, y = 0;
  AdvTextDraw(ctx, sprite, copy, &x, &y, width, height, w.fontSize, w.rubySize,
              TextColourPair{w.textColour, w.edgeColour}, nullptr);
  KuvRect r{};
  kuv.KuvSpriteGetRect(sprite, &r);
  return r.bottom;
}

void Place(KuvHandle sprite, int32_t x, int32_t y) {
  // A zero handle is skipped, so a line without a voice icon can pass its empty slot.
  if (sprite) Kuv().KuvSpriteSetPos(sprite, float(x), float(y), 0.0f);
}

// The group whose slot i holds the sprite: the given group first, then the
// others (the group setting may have changed since the draw); -1 none.
int32_t ButtonGroupOf(GameContext* ctx, int32_t g, int32_t i, KuvHandle sprite) {
  // A line has the same slot number in whichever group holds its button, so only the group has to
  // be searched. The sprite handle, not the slot alone, proves that the button belongs to the
  // line.
  if (AdvButtonRecordSprite(AdvButtonRecordAt(ctx, g, i)) == sprite) return g;
  for (int32_t n = 0; n < kButtonGroupCount; ++n)
    if (AdvButtonRecordSprite(AdvButtonRecordAt(ctx, n, i)) == sprite) return n;
  return -1;
}

// A line's face or jump button goes whenever its mark is set, whatever the
// group number, so that no clickable button outlives the page.
void LineButtonRelease(GameContext* ctx, uint32_t* mark, int32_t g, int32_t i) {
  if (*mark) {
    // If no group holds the sprite in this slot any more, whatever button is there now is left
    // alone and only the mark is dropped.
    const int32_t owner = ButtonGroupOf(ctx, g, i, *mark);
    if (owner >= 0) AdvHistoryButtonRelease(ctx, owner, i);
  }
  *mark = 0;
}

void LineButtonsRelease(GameContext* ctx, int32_t i) {
  HistoryPage& p = Page(ctx);
  LineButtonRelease(ctx, &p.faceButtons[i], p.faceGroup, i);
  LineButtonRelease(ctx, &p.jumpButtons[i], p.jumpGroup, i);
}

void LineSpriteRelease(uint32_t* sprite) {
  if (*sprite) {
    KuvApi& kuv = Kuv();
    kuv.KuvSpriteRelease(kuv.KuvRenderGetActive(), *sprite);
  }
  *sprite = 0;
}

// Every sprite and button of the shown lines; the buttons from the last
// line to the first.
void ShownRelease(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  HistoryPage& p = Page(ctx);
  // The count is clamped because it sets how many handles are read from arrays of 128. Buttons are
  // walked over all 128 slots instead, as their marks show which exist. The sprite slots are not
  // zeroed here: callers run LinesClear next, or the handles could be released twice.
  const int n = p.lineCount < 0 ? 0 : (p.lineCount > kHistoryLineCount ? kHistoryLineCount : p.lineCount);
  const KuvHandle list = kuv.KuvRenderGetActive();
  kuv.KuvSpriteReleaseArray(list, p.nameSprites, n);
  kuv.KuvSpriteReleaseArray(list, p.textSprites, n);
  kuv.KuvSpriteReleaseArray(list, p.voiceIconSprites, n);
  kuv.KuvSpriteReleaseArray(list, p.separatorSprites, n);
  for (int i = kHistoryLineCount - 1; i >= 0; --i) LineButtonsRelease(ctx, i);
}

void LinesClear(HistoryPage& p) {
  // This only forgets the handles, so it must follow ShownRelease; the highlight is not touched.
  std::memset(p.lineVoice, 0, sizeof p.lineVoice);
  std::memset(p.nameSprites, 0, sizeof p.nameSprites);
  std::memset(p.textSprites, 0, sizeof p.textSprites);
  std::memset(p.voiceIconSprites, 0, sizeof p.voiceIconSprites);
  std::memset(p.separatorSprites, 0, sizeof p.separatorSprites);
  std::memset(p.faceButtons, 0, sizeof p.faceButtons);
  std::memset(p.jumpButtons, 0, sizeof p.jumpButtons);
}

void SoundRelease(uint32_t* sound) {
  if (*sound) {
    KuvApi& kuv = Kuv();
    kuv.KuvSoundStop(*sound);
    kuv.KuvSoundRelease(*sound);
  }
  *sound = 0;
}

// One entry as line i at the page's running y; false when it does not fit
// (its sprites and buttons are gone again).
bool LineDraw(GameContext* ctx, int32_t entry, int32_t i, int32_t* y) {
  KuvApi& kuv = Kuv();
  HistoryPage& p = Page(ctx);
  TextWindow& w = ctx->textWindow;
  // y enters as the line's bottom and leaves as the next line's bottom. With y 500, a text 40
  // high, a name 30 high and spacing 10, the text takes y to 460, the name to 430, and the next
  // line starts from 420. A nameless line skips the name's step and leaves 450.
  const HistoryEntry& e = ctx->history.entries[entry];
  const KuvHandle list = kuv.KuvRenderGetActive();
  const int32_t shift = Shift(ctx);

  int textColour = 0, edgeColour = 0;
  kuv.KuvFontGetColor(&textColour, &edgeColour);
  // The font's colours are kept as the base and put back after the drawing, so a colour change
  // made for this line does not carry over to the next one.
  w.baseTextColour = w.textColour = uint32_t(textColour);
  w.baseEdgeColour = w.edgeColour = uint32_t(edgeColour);
  char name[kHistoryNameSize] = {};
  std::memcpy(name, e.name, strnlen(e.name, sizeof name - 1));
  AdvTextNameColour(ctx, name);
  p.lineVoice[i] = entry + 1;

  const KuvHandle text =
      kuv.KuvSpriteCreate(list, AdvTextPowerOfTwo(int64_t(w.width) + w.fontSize + 8),
                          AdvTextPowerOfTwo(int64_t(w.height) + 4), Priority(ctx, kLinePriority));
  p.textSprites[i] = text;
  *y -= DrawHeight(ctx, text, e.text, sizeof e.text, w.width, w.height);
  // A nameless line gets this sprite too, but hidden; it stays in its slot so that the usual
  // release finds it.
  const KuvHandle nameSprite =
      kuv.KuvSpriteCreate(list, kTextNameSpriteWidth, kTextNameSpriteHeight, Priority(ctx, kLinePriority));
  p.nameSprites[i] = nameSprite;
  const int32_t nameHeight = DrawHeight(ctx, nameSprite, e.name, sizeof e.name, kTextNameSpriteWidth,
                                        kTextNameSpriteHeight);
  const bool nameless = Nameless(e);
  if (nameless) {
    kuv.KuvSpriteViewCtrl(nameSprite, 0);
    Place(text, p.textPos.x + shift, *y);
  } else {
    // Only named lines come here, so a nameless line shows neither voice icon nor face button even
    // if it has a voice. The face button also needs voiceIconOn, and its y is taken before the
    // name's height comes off.
    if (e.voice[0] && p.voiceIconOn) {
      p.voiceIconSprites[i] = ImageLoad(ctx, p.voiceIconImage);
      char face[8];
      if (ctx->state.faceSwitch && e.faceButton && AdvHistoryFaceImage(e.voice, face))
        AdvHistoryButtonSet(ctx, p.faceGroup, i, face, p.facePos.x + shift, p.facePos.y + *y, p.faceLabel, 0,
                            kHistoryFaceButton);
    }
    *y -= nameHeight;
    Place(nameSprite, p.namePos.x + shift, p.namePos.y + *y);
    Place(text, p.textPos.x + shift, p.textPos.y + *y);
    Place(p.voiceIconSprites[i], p.voiceIconPos.x + shift, p.voiceIconPos.y + *y);
  }
  w.textColour = w.baseTextColour;
  w.edgeColour = w.baseEdgeColour;
  kuv.KuvFontSetColor(int(w.baseTextColour), int(w.baseEdgeColour));

  if (ctx->state.historyJumpSwitch && p.jumpImage[0] && e.historyId != -1)
    AdvHistoryButtonSet(ctx, p.jumpGroup, i, p.jumpImage, p.jumpPos.x + shift, p.jumpPos.y + *y, p.jumpLabel,
                        p.jumpHoverLabel, kHistoryJumpButton);
  if (ctx->state.separatorSwitch) {
    p.separatorSprites[i] = ImageLoad(ctx, p.separatorImage);
    if (const KuvHandle s = p.separatorSprites[i]) {
      const int32_t m = int32_t(int64_t(*y) - (int64_t(p.lineSpacing) - kuv.KuvSpriteGetHeight(s)) / 2);
      // A separator that would begin above the page is dropped while its line may stay; the test
      // leaves out separatorPos.y.
      if (m < p.pageRect.top)
        LineSpriteRelease(&p.separatorSprites[i]);
      else
        Place(s, p.separatorPos.x + shift, p.separatorPos.y + m);
    }
  }

  // The height is known only after drawing, so a line that crosses the top is undone here. A line
  // that ends exactly at the top still fits. Returning false stops the draw loop, so older entries
  // are not tried.
  if (*y < p.pageRect.top) {
    LineSpriteRelease(&p.separatorSprites[i]);
    LineSpriteRelease(&p.nameSprites[i]);
    LineSpriteRelease(&p.textSprites[i]);
    LineSpriteRelease(&p.voiceIconSprites[i]);
    LineButtonsRelease(ctx, i);
    p.lineVoice[i] = 0;
    return false;
  }
  for (KuvHandle s : {p.separatorSprites[i], text, p.voiceIconSprites[i], p.faceButtons[i], p.jumpButtons[i]})
    if (s) kuv.KuvSpriteViewCtrl(s, 1);
  if (!nameless) kuv.KuvSpriteViewCtrl(nameSprite, 1);
  *y = int32_t(int64_t(*y) - p.lineSpacing);
  return true;
}

}  // namespace

bool AdvHistoryFaceImage(const char* voice, char out[8]) {
  // "VO12_003" gives "IC12" and "vo_a" gives "IC99". Only the first character after the prefix is
  // tested, the next is copied as it is. The tests run left to right, so a voice shorter than the
  // prefix is refused before anything past its terminator is read.
  if ((voice[0] != 'V' && voice[0] != 'v') || (voice[1] != 'O' && voice[1] != 'o')) return false;
  out[0] = 'I';
  out[1] = 'C';
  if (voice[2] >= '0' && voice[2] <= '9') {
    out[2] = voice[2];
    out[3] = voice[3];
  } else {
    out[2] = out[3] = '9';
  }
  out[4] = '\0';
  return true;
}

void AdvHistoryPageBegin(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  HistoryBlock& h = ctx->history;
  HistoryPage& p = h.page;
  TextWindow& w = ctx->textWindow;
  // Lines drawn before (a page opened twice) go first, so that none is lost.
  ShownRelease(ctx);
  h.open = 1;
  LinesClear(p);
  LineSpriteRelease(&p.highlight);
  // Made before the measure, which uses it as a scratch surface for text.
  p.highlight = kuv.KuvSpriteCreate(kuv.KuvRenderGetActive(), AdvTextPowerOfTwo(int64_t(w.width) + w.fontSize),
                                    AdvTextPowerOfTwo(w.height), Priority(ctx, kLinePriority));

  // The measure runs from the oldest line towards the newest.
  const int32_t count = h.count < 0 ? 0 : (h.count > kHistoryEntryCount ? kHistoryEntryCount : h.count);
  // With top 0, bottom 100, five entries 30 high and spacing 10, entry 4 ends at 30, entry 3 at 70
  // and entry 2 at 110, which no longer fits. scrollRange becomes 3: from that position the page
  // still reaches the oldest line. Reaching the bottom exactly counts as not fitting.
  int64_t y = p.pageRect.top;
  p.scrollRange = 0;
  for (int32_t e = count - 1; e >= 0; --e) {
    const HistoryEntry& entry = h.entries[e];
    y += DrawHeight(ctx, p.highlight, entry.text, sizeof entry.text, w.width, w.height);
    if (!Nameless(entry))
      y += DrawHeight(ctx, p.highlight, entry.name, sizeof entry.name, w.width, w.height);
    if (y >= p.pageRect.bottom) {
      p.scrollRange = e + 1;
      break;
    }
    y += p.lineSpacing;
  }
  // When everything fits, the spacing added after the newest line is taken off again: two entries
  // of that example measure 70.
  const int64_t end = p.scrollRange != 0 ? p.pageRect.bottom : y - p.lineSpacing;
  p.contentHeight = int32_t(end - p.pageRect.top);

  AdvHistoryPageDraw(ctx, 0);
  // Painting covers the text left by the measure, and the empty rectangle keeps the highlight
  // without area until a voiced line is hovered.
  const KuvRect empty{0, 0, 0, 0};
  kuv.KuvSpriteSetRect(p.highlight, &empty);
  kuv.KuvSpritePaint(p.highlight, nullptr, kHighlightColour);
  kuv.KuvSpriteSetRenderMode(p.highlight, kHighlightRenderMode);
}

int AdvHistoryPageDraw(GameContext* ctx, int32_t position) {
  HistoryBlock& h = ctx->history;
  HistoryPage& p = h.page;
  ShownRelease(ctx);
  LinesClear(p);
  // A position before the table reads nothing: it counts as beyond the end.
  if (position < 0 || position > h.count) {
    p.lineCount = 0;
    return 0;
  }
  // A refused position leaves the old one stored, though the old lines are already gone. A
  // position equal to the count is accepted and draws no line.
  p.position = position;
  int32_t y = p.pageRect.bottom;
  int32_t i = 0;
  const int32_t count = h.count > kHistoryEntryCount ? kHistoryEntryCount : h.count;
  while (position + i < count && LineDraw(ctx, position + i, i, &y)) ++i;
  p.lineCount = i;
  return 1;
}

void AdvHistoryVoiceUpdate(GameContext* ctx) {
  KuvApi& kuv = Kuv();
  HistoryPage& p = Page(ctx);
  const KuvRect empty{0, 0, 0, 0};
  // Hidden and emptied before the mouse query, so that the highlight of the last frame is not
  // itself the sprite found.
  kuv.KuvSpriteViewCtrl(p.highlight, 0);
  kuv.KuvSpriteSetRect(p.highlight, &empty);
  const KuvHandle under = kuv.KuvSpriteGetForeground(kuv.KuvInputGetMouseX(), kuv.KuvInputGetMouseY(), 0);
  const int n = p.lineCount < 0 ? 0 : (p.lineCount > kHistoryLineCount ? kHistoryLineCount : p.lineCount);
  for (int i = 0; i < n; ++i) {
    kuv.KuvSpriteSetColor(p.nameSprites[i], p.normalColor);
    kuv.KuvSpriteSetColor(p.textSprites[i], p.normalColor);
    const int32_t entry = p.lineVoice[i] - 1;
    if (entry < 0 || entry >= kHistoryEntryCount) continue;
    const HistoryEntry& e = ctx->history.entries[entry];
    // The test for zero keeps an empty text slot from matching when no sprite is under the mouse.
    if (!e.voice[0] || !under || under != p.textSprites[i]) continue;
    kuv.KuvSpriteSetColor(p.nameSprites[i], p.hoverColor);
    kuv.KuvSpriteSetColor(p.textSprites[i], p.hoverColor);
    SpriteInfo info{};
    kuv.KuvSpriteGetInfo(under, &info);
    KuvRect rect{};
    kuv.KuvSpriteGetRect(under, &rect);
    // The highlight takes the text sprite's position and drawn rectangle, so it covers just the
    // text's area.
    kuv.KuvSpriteSetPos(p.highlight, info.x, info.y, info.z);
    kuv.KuvSpriteSetRect(p.highlight, &rect);
    kuv.KuvSpriteViewCtrl(p.highlight, 1);
    const uint32_t keys = ctx->buttons.keyReleaseMode ? kuv.KuvInputGetKeyPull() : kuv.KuvInputGetKeyPush();
    if (!(keys & kPrimaryButton)) continue;
    char voice[kHistoryVoiceSize + 1] = {};
    std::memcpy(voice, e.voice, strnlen(e.voice, kHistoryVoiceSize));
    // The running voice is ended and the slots are released before the replay starts, as the
    // replay uses slot 0 itself.
    AdvVoiceCallEnd(ctx);
    AdvVoiceSlotsRelease(ctx);
    AdvBgvAutoPause(ctx, nullptr);
    AdvVoicePlay(ctx, 0, voice, kReplayFlags, 0, false);
  }
}

void AdvHistoryPageEnd(GameContext* ctx) {
  HistoryPage& p = Page(ctx);
  // Settings and sounds stay for the next opening; AdvHistoryReset is what drops them.
  ctx->history.open = 0;
  const int32_t lines = p.lineCount;
  ShownRelease(ctx);
  LinesClear(p);
  LineSpriteRelease(&p.highlight);
  p.lineCount = lines;
}

void AdvHistoryButtonSet(GameContext* ctx, int32_t g, int32_t i, const char* image, int32_t x, int32_t y,
                         int32_t click, int32_t hover, HistoryButtonKind kind) {
  // The unsigned compare also rejects negative numbers, which would index before the line arrays.
  if (uint32_t(i) >= uint32_t(kHistoryLineCount)) return;
  HistoryPage& p = Page(ctx);
  uint32_t& mark = kind == kHistoryFaceButton ? p.faceButtons[i] : p.jumpButtons[i];
  if (AdvButtonRecordAt(ctx, g, i)) AdvHistoryButtonRelease(ctx, g, i);
  char name[kHistoryImageSize + 1] = {};
  std::memcpy(name, image, strnlen(image, kHistoryImageSize));
  GraphicObject* o = AdvButtonSetNamed(ctx, g, i, name, click, hover, kLineButtonFlags, "history");
  if (!o) return;
  // LineButtonRelease later finds the button's group by this handle, so it is stored only once the
  // object exists.
  mark = o->hSprite;
  Kuv().KuvSpriteViewCtrl(o->hSprite, 1);
  AdvAnimStart(o->dwAnimeNo);
  AdvGraphicBasePos(o, x, y, o->s.pos[2], float(x), float(y), o->s.fpos[2]);
  AdvGraphicApply(o);
}

void AdvHistoryButtonRelease(GameContext* ctx, int32_t g, int32_t i) {
  ButtonGroup* group = AdvButtonGroupAt(ctx, g);
  if (!group || i < -1 || i >= kButtonSlotCount) return;
  KuvApi& kuv = Kuv();
  for (int n = (i < 0 ? 0 : i); n <= (i < 0 ? kButtonSlotCount - 1 : i); ++n) {
    ButtonRecord& r = group->records[n];
    if (!r.object) continue;
    // The button and its object go first, since both calls still read the record that is wiped at
    // the end of the step.
    kuv.KuvButtonDelete(group->buttonSet, AdvButtonRecordSprite(&r));
    AdvGraphicClear(AdvButtonRecordObject(&r));
    r.link = 0;
    // The leave label runs as a subroutine: the current pc is pushed as the return point before
    // the jump. Releasing a hovered line button, even by a redraw, can therefore move the script.
    // The label must be read before the record is wiped.
    if (AdvButtonHoveredIs(*group) && group->hovered == n) {
      AdvButtonHoverIndex(group);
      if (r.leaveLabel) {
        kuv.KuvDebugPrintf(10, "", "off btn[%d] ret / %d", int32_t(r.leaveLabel), int32_t(ctx->cursor.pc));
        AdvDataEntryPush(ctx, kListReturn, ctx->cursor.pc, kEntryGosub);
        AdvScriptJump(ctx, r.leaveLabel);
      }
      group->hovered = -1;
      group->hoveredObject = 0;
    }
    r = ButtonRecord{};
  }
}

uint32_t AdvHistoryJumpLabel(GameContext* ctx) { return ctx->history.page.jumpArrivalLabel; }

void AdvHistoryReset(GameContext* ctx) {
  HistoryBlock& h = ctx->history;
  // Closing and the sound releases come before the zeroing, which would otherwise lose the
  // handles. The memset spans the whole room of the union, not just the page structure.
  if (h.open) AdvHistoryPageEnd(ctx);
  for (uint32_t& s : h.page.sounds) SoundRelease(&s);
  SoundRelease(&h.page.faceSound);
  std::memset(&h.page, 0, sizeof h.pageRoom);
  h.open = 0;
  AdvHistoryClear(ctx);
}

void AdvHistorySoundsRelease(GameContext* ctx) {
  for (uint32_t& s : Page(ctx).sounds) SoundRelease(&s);
}

void AdvHistoryFaceSoundRelease(GameContext* ctx) { SoundRelease(&Page(ctx).faceSound); }
