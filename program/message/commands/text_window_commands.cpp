// Group 0x02, the window commands: building and releasing the message
// window, its base picture and wait icons, novel mode, its button group and
// sprite settings, the speaker colours, and the script's reveal task. Every
// command that needs the window traces "text initialize error : <name>" and
// returns 0 without one.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/state/util.h"
#include "program/engine/system/system_files.h"
#include "program/engine/vm/command_table.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/button/buttons.h"
#include "program/message/reveal/text_reveal.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_access.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"

namespace {

// Script commands that pop their operands, test for a window and then pass the work to the text
// window functions or change ctx->textWindow and its sprites directly. The macro returns from the
// command that uses it, so it stands after the pops: the operands are consumed even when there is
// no window. TextInit, SetSpritePriority and SetColor do without the test, the first because it
// builds the window, the other two because they write to settings held outside it. The reveal task
// commands share one task and one glyph list.
#define NEEDS_WINDOW(name) \
  if (!AdvTextReadyOrTrace(ctx, name)) return 0

// The fields are filled by separate statements because the order of the pops is the order of the
// script's operands; swapping two lines would swap their values. The command returns whatever
// AdvTextInit returns.
int TextInit(GameContext* ctx) {
  TextInitArgs a{};
  a.fontSize = AdvArgPop(ctx);
  a.x = AdvArgPop(ctx);
  a.y = AdvArgPop(ctx);
  a.width = AdvArgPop(ctx);
  a.height = AdvArgPop(ctx);
  a.nameX = AdvArgPop(ctx);
  a.nameY = AdvArgPop(ctx);
  a.rubySize = AdvArgPop(ctx);
  return AdvTextInit(ctx, a);
}

int TextInitEx(GameContext* ctx) {
  // Declarators in one declaration are evaluated from left to right, so these pops keep the
  // script's order. Written as call arguments, their order would not be fixed.
  const int32_t size = AdvArgPop(ctx), width = AdvArgPop(ctx), height = AdvArgPop(ctx), ruby = AdvArgPop(ctx);
  NEEDS_WINDOW("text_init_ex");
  AdvTextInitEx(ctx, size, width, height, ruby);
  return 1;
}

int TextUninit(GameContext* ctx) {
  NEEDS_WINDOW("text_uninit");
  AdvTextUninit(ctx);
  return 1;
}

int SetBase(GameContext* ctx) {
  const uint32_t image = uint32_t(AdvArgPop(ctx));
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx), keep = AdvArgPop(ctx);
  NEEDS_WINDOW("text_set_base");
  return AdvTextSetBase(ctx, image, x, y, keep);
}

int SetIcon(GameContext* ctx) {
  const int32_t index = AdvArgPop(ctx);
  const uint32_t image = uint32_t(AdvArgPop(ctx));
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  NEEDS_WINDOW("text_set_icon");
  return AdvTextSetIcon(ctx, index, image, x, y);
}

int SetBtn(GameContext* ctx) {
  const int32_t group = AdvArgPop(ctx);
  NEEDS_WINDOW("text_set_btn");
  AdvTextButtonGroupSet(ctx, group);
  // The group number is handed to the window first, whether or not the group is found; only a
  // group that exists has its lock released.
  if (ButtonGroup* g = AdvButtonGroupAt(ctx, group)) g->locked = 0;
  CommandTrace("text_set_btn %d", group);
  return 1;
}

// 0 selects the base picture and 1 to 3 the wait icons, so which 2 is waitIcons[1]. A chosen
// object without a sprite is no error: the command returns 1 and changes nothing.
int SetRect(GameContext* ctx) {
  const int32_t which = AdvArgPop(ctx), width = AdvArgPop(ctx), height = AdvArgPop(ctx);
  const int32_t cellWidth = AdvArgPop(ctx), cellHeight = AdvArgPop(ctx);
  NEEDS_WINDOW("text_set_rect");
  const TextWindow& w = ctx->textWindow;
  if (which < 0 || which > 3) {
    CommandTraceTo(0, "text_set_rect : invalid param");
    return 0;
  }
  const KuvHandle sprite = AdvTextSpriteOf(which == 0 ? w.baseObject : w.waitIcons[which - 1].object);
  if (!sprite) return 1;
  // The rectangle starts at the sprite's origin; the two cell sizes are given separately as the
  // offset rectangle.
  const KuvRect rect{0, 0, width, height};
  Kuv().KuvSpriteSetRect(sprite, &rect);
  Kuv().KuvSpriteSetOffsetRect(sprite, cellWidth, cellHeight);
  return 1;
}

int SetAlpha(GameContext* ctx) {
  const int32_t alpha = AdvArgPop(ctx), keep = AdvArgPop(ctx);
  NEEDS_WINDOW("text_window_set_alpha");
  // Stored before the object is looked up, so the setting is kept even when the window has no base
  // picture.
  if (keep) AdvGameStateOf(ctx)->system.words[kSysSetting11] = alpha;
  GraphicObject* o = AdvTextObjectOf(ctx->textWindow.baseObject);
  if (!o) {
    CommandTraceTo(0, "text_window_set_alpha %d, %d", alpha, keep);
    return 1;
  }
  // Only the low eight bits reach the sprite, so 300 becomes 44, while the setting above keeps the
  // full value.
  o->s.colour[3] = uint8_t(alpha);
  // The sprite takes all four channels in one word, so the other three are repeated from the
  // object. Alpha is the top byte and colour[0] the lowest: 0x10, 0x20, 0x30 with alpha 0x80 gives
  // 0x80302010.
  const uint32_t colour = uint32_t(o->s.colour[3]) << 24 | uint32_t(o->s.colour[2]) << 16 |
                          uint32_t(o->s.colour[1]) << 8 | o->s.colour[0];
  Kuv().KuvSpriteSetColor(o->hSprite, colour);
  CommandTrace("text_window_set_alpha %d, %d", alpha, keep);
  return 1;
}

// The index here counts the wait icons from 0, unlike SetRect, where 0 is the base picture. An
// index outside 0 to 2, or an icon without an animation, is ignored and still returns 1.
int SetIconAnimationTime(GameContext* ctx) {
  const int32_t index = AdvArgPop(ctx), ms = AdvArgPop(ctx);
  NEEDS_WINDOW("text_set_icon_animation_time");
  CommandTrace("text_set_icon_animation_time %d, %d", index, ms);
  if (index < 0 || index > 2) return 1;
  if (KuvHandle a = ctx->textWindow.waitIcons[index].animation) Kuv().KuvAnimationSetTime(a, ms);
  return 1;
}

int SetIconMode(GameContext* ctx) {
  const int32_t mode = AdvArgPop(ctx);
  NEEDS_WINDOW("text_set_icon_mode");
  ctx->textWindow.iconPlacement = mode;
  CommandTrace("text_set_icon_mode %d", mode);
  return 1;
}

// Writes to the shared text settings, so it works before text_init as well.
int SetSpritePriority(GameContext* ctx) {
  AdvTextSettings().spritePriority = AdvArgPop(ctx);
  return 1;
}

// The entry is built completely in a local and stored by one call, so a refused number leaves the
// table untouched. The colours go to the system state and outlast the window.
int SetColor(GameContext* ctx) {
  const int32_t entry = AdvArgPop(ctx);
  const uint32_t nameOperand = uint32_t(AdvArgPop(ctx));
  const uint32_t text = uint32_t(AdvArgPop(ctx)), edge = uint32_t(AdvArgPop(ctx));
  if (entry < 0 || entry >= kNameColourCount) {
    CommandTraceTo(0, "over : text_set_color %d", entry);
    return 0;
  }
  const std::string name = CommandText(ctx, nameOperand, 256);
  NameColourEntry e{};
  e.used = 1;
  e.textColour = text;
  e.edgeColour = edge;
  // Names are cut at 31 bytes on a character boundary.
  const int keep = UtilCharacterCut(name.c_str(), int(name.size()), int(sizeof e.name) - 1);
  // At most 31 bytes are copied into the zeroed entry, so a terminator always follows. Sixteen
  // two-byte characters make 32 bytes, of which fifteen characters, 30 bytes, are kept.
  std::memcpy(e.name, name.data(), size_t(keep));
  e.nameLength = keep;
  AdvNameColourSet(&AdvGameStateOf(ctx)->system, entry, e);
  CommandTrace("text_set_color %d, %s, %06X, %06X", entry, e.name, text, edge);
  return 1;
}

int SetTextMode(GameContext* ctx) {
  const int32_t mode = AdvArgPop(ctx);
  NEEDS_WINDOW("set_text_mode");
  return AdvTextSetMode(ctx, mode);
}

// The fourth operand is passed on as the bottom, not as a height.
int InitNovel(GameContext* ctx) {
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx), width = AdvArgPop(ctx), bottom = AdvArgPop(ctx);
  NEEDS_WINDOW("text_init_visualnovelmode");
  AdvTextNovelInit(ctx, x, y, width, bottom);
  return 1;
}

// The break is put in as tag text, through AdvTextNovelPut.
int NovelBreak(GameContext* ctx) {
  NEEDS_WINDOW("text_vn_br");
  AdvTextNovelPut(ctx->textWindow, "<br>");
  CommandTrace("text_vn_br");
  return 1;
}

int StartRevealTask(GameContext* ctx) {
  // The task keeps up to 4097 bytes of it.
  const std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 4098 + 5);
  const int32_t x = AdvArgPop(ctx), y = AdvArgPop(ctx), width = AdvArgPop(ctx), height = AdvArgPop(ctx);
  NEEDS_WINDOW("text_start_reveal_task");
  // One task at a time: there is one task glyph list.
  AdvTextRevealTaskStop(ctx);
  // Emptied after the old task has stopped and before the new one exists, so glyphs of the old
  // text do not mix with the new ones.
  AdvShownGlyphList().clear();
  // The string is a local that ends with this command, so the task can rely only on the bytes it
  // keeps itself.
  ctx->textWindow.revealTask = AdvTextRevealTaskCreate(ctx, text.c_str(), x, y, width, height);
  return 1;
}

int StopRevealTask(GameContext* ctx) {
  NEEDS_WINDOW("text_stop_reveal_task");
  AdvTextRevealTaskStop(ctx);
  return 1;
}

int ResetRevealTask(GameContext* ctx) {
  NEEDS_WINDOW("text_reset_reveal_task");
  AdvTextRevealTaskReset(ctx);
  return 1;
}

#undef NEEDS_WINDOW

}  // namespace

// The handlers are local to this file, so a command can be reached by the script only once it is
// bound here.
void RegisterTextWindowCommands(CommandTable& table) {
  table.Set(CMD_text_init, TextInit);
  table.Set(CMD_text_init_ex, TextInitEx);
  table.Set(CMD_text_uninit, TextUninit);
  table.Set(CMD_text_set_base, SetBase);
  table.Set(CMD_text_set_icon, SetIcon);
  table.Set(CMD_text_set_btn, SetBtn);
  table.Set(CMD_text_set_rect, SetRect);
  table.Set(CMD_text_window_set_alpha, SetAlpha);
  table.Set(CMD_text_set_icon_animation_time, SetIconAnimationTime);
  table.Set(CMD_text_set_icon_mode, SetIconMode);
  table.Set(CMD_text_set_sprite_priority, SetSpritePriority);
  table.Set(CMD_text_set_color, SetColor);
  table.Set(CMD_set_text_mode, SetTextMode);
  table.Set(CMD_text_init_visualnovelmode, InitNovel);
  table.Set(CMD_text_vn_br, NovelBreak);
  table.Set(CMD_text_start_reveal_task, StartRevealTask);
  table.Set(CMD_text_stop_reveal_task, StopRevealTask);
  table.Set(CMD_text_reset_reveal_task, ResetRevealTask);
}
