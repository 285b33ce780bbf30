// Group 0x02, the layout and reveal-style settings: line interval and the two
// offsets, letter spacing, the fit-wrap switch and the reveal style. Each
// setter of one value gives back the previous one.
#include <algorithm>
#include <cstdint>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/message/text/text_layout.h"
#include "program/message/window/text_settings.h"

namespace {

int AnimationSetMode(GameContext* ctx) {
  TextSettings& s = AdvTextSettings();
  s.revealType = AdvArgPop(ctx);
  s.revealFade = AdvArgPop(ctx);
  s.revealSpaceSkip = AdvArgPop(ctx);
  CommandTrace("text_animation_set_mode [type=%d,fade=%d,spaceskip=%d]", s.revealType, s.revealFade,
               s.revealSpaceSkip);
  return 1;
}

int SetLineInterval(GameContext* ctx) {
  TextSettings& s = AdvTextSettings();
  const int32_t previous = s.lineInterval;
  s.lineInterval = AdvArgPop(ctx);
  s.widthOffset = AdvArgPop(ctx);
  s.heightOffset = AdvArgPop(ctx);
  // The window's mask takes the new line height at once (without the effect's
  // two pixels, which only a new page adds).
  TextWindow& w = ctx->textWindow;
  const int64_t line = int64_t(s.lineInterval) + w.fontSize + AdvTextRubyLineHeight(w.rubySize);
  w.revealMask.baseLineHeight = int32_t(std::clamp<int64_t>(line, INT32_MIN, INT32_MAX));
  CommandTrace("text_set_line_interval [interval=%d widthOffset=%d heightOffset=%d]", s.lineInterval,
               s.widthOffset, s.heightOffset);
  AdvSetResult(ctx, previous);
  return 1;
}

int SetLetterSpacing(GameContext* ctx) {
  TextSettings& s = AdvTextSettings();
  const int32_t previous = s.letterSpacing;
  s.letterSpacing = AdvArgPop(ctx);
  AdvSetResult(ctx, previous);
  return 1;
}

int SetWrapMode(GameContext* ctx) {
  TextSettings& s = AdvTextSettings();
  const int32_t previous = s.fitWrap;
  s.fitWrap = AdvArgPop(ctx);
  AdvSetResult(ctx, previous);
  return 1;
}

}  // namespace

void RegisterTextLayoutCommands(CommandTable& table) {
  table.Set(CMD_text_animation_set_mode, AnimationSetMode);
  table.Set(CMD_text_set_line_interval, SetLineInterval);
  table.Set(CMD_text_set_letter_spacing, SetLetterSpacing);
  table.Set(CMD_text_set_wrap_mode, SetWrapMode);
}
