/*
 * Turns elapsed time into a reveal position and applies it through the mask, for the message
 * window and for a task that loops over one line of its own. Create draws and masks the task's
 * text; Start leads to Pause, and Pause and Reveal then hand over to each other until Release
 * frees sprite and mask. The window and the task draw through the same glyph list, so the task's
 * glyphs are kept aside and swapped in for a mask build. The task's context is a file-level
 * pointer, which limits this to one task at a time.
 */
#include "program/message/reveal/text_reveal.h"

#include <algorithm>
#include <cstring>

#include "program/engine/run/engine_hooks.h"
#include "program/engine/system/system_files.h"
#include "program/kuvapi/kuv_api.h"
#include "program/message/reveal/reveal_mask.h"
#include "program/message/text/text_layout.h"
#include "program/message/voice/voice_slots.h"
#include "program/message/window/text_settings.h"
#include "program/message/window/text_window_life.h"
#include "program/message/window/text_window_objects.h"

namespace {

constexpr int32_t kFadeUnits = 64;
constexpr int32_t kTaskSpritePriority = 4866;
constexpr int32_t kPauseTail = 500;

// The one reveal task's context (one task at a time: there is one glyph list).
GameContext* g_taskCtx = nullptr;
std::vector<GlyphRect> g_taskGlyphs;
std::vector<GlyphRect> g_savedGlyphs;

int32_t SysWord(GameContext* ctx, int word) { return AdvGameStateOf(ctx)->system.words[word]; }

TextRevealTaskData* DataOf(void* data) { return static_cast<TextRevealTaskData*>(data); }

// Builds the task's mask from its sprite with its own glyphs standing in as
// the new glyphs.
void BuildTaskMask(TextRevealTaskData* d) {
  // Line-scan times divide by the current line height, so it is put back to the base height first.
  d->mask.currentLineHeight = d->mask.baseLineHeight;
  std::vector<GlyphRect>& fresh = AdvNewGlyphList();
  // Swapped in here and out again after the build, so the window's own new glyphs survive.
  fresh.swap(g_taskGlyphs);
  AdvRevealMaskBuild(g_taskCtx, d->sprite, &d->mask);
  fresh.swap(g_taskGlyphs);
}

// Zeroes the alpha of every pixel of the task's sprite.
void HideSprite(const TextRevealTaskData* d) {
  int pitch = 0, height = 0;
  if (uint32_t* p = Kuv().KuvSpriteLock(d->sprite, &pitch, &height)) {
    for (size_t i = 0; i < size_t(pitch) * size_t(height); ++i) p[i] &= 0x00FFFFFFu;
    Kuv().KuvSpriteUnlock(d->sprite);
  }
}

}  // namespace

std::vector<GlyphRect>& AdvTaskGlyphList() { return g_taskGlyphs; }

int32_t AdvTextRevealPosition(GameContext* ctx, bool complete, bool* done) {
  TextWindow& w = ctx->textWindow;
  // The extra 64 units carry the ramp past the last column: at textWidth + 64 lead equals
  // textWidth, above the last column's time of textWidth - 1.
  const int64_t full = int64_t(w.textWidth) + kFadeUnits;
  if (!complete && w.durationArgument == 0 && SysWord(ctx, kSysTextSpeed) == 0) complete = true;
  if (complete) {
    *done = true;
    return int32_t(full);
  }
  // Unsigned arithmetic keeps the difference right when the millisecond clock wraps to 0.
  const uint32_t elapsed = Kuv().KuvtimeGetTime() + uint32_t(w.elapsedOffset) - w.revealStart;
  const int64_t duration = w.revealDuration;
  *done = duration < int64_t(elapsed);
  // With a text width of 436 full is 500; after 250 ms of 1000 the ratio is 0.25 and the position
  // 125. Capping elapsed at the duration keeps the position from passing full.
  const float ratio = duration <= 0 ? 0.0f : float(std::min<int64_t>(elapsed, duration)) / float(duration);
  return int32_t(float(full) * ratio);
}

int AdvTextRevealStep(GameContext* ctx, bool complete) {
  bool done = false;
  const int32_t position = AdvTextRevealPosition(ctx, complete, &done);
  AdvRevealMaskApply(AdvTextSpriteOf(ctx->textWindow.textObject), &ctx->textWindow.revealMask, position);
  AdvVoiceCallEnd(ctx);
  return done ? 1 : 0;
}

KuvHandle AdvTextRevealTaskCreate(GameContext* ctx, const char* text, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
  KuvApi& kuv = Kuv();
  void* raw = nullptr;
  const KuvHandle task = kuv.KuvTaskCreate(AdvTextRevealTaskStart, AdvTextRevealTaskRelease,
                                           int(sizeof(TextRevealTaskData)), &raw, 2, 0, "AdvTextTimeCheckTask");
  if (!task || !raw) return 0;
  g_taskCtx = ctx;
  TextRevealTaskData* d = DataOf(raw);
  // Must come before AdvRevealMaskAlloc, which starts by freeing the handles it finds in the mask.
  // It also leaves pauseDuration 0, so the first pause ends at once, and terminates the text
  // copied below.
  std::memset(d, 0, sizeof *d);
  std::strncpy(d->text, text ? text : "", sizeof d->text - 1);
  d->x = x;
  d->y = y;
  d->fontSize = uint16_t(kuv.KuvFontGetFontSize());
  d->fontType = uint16_t(kuv.KuvFontGetType());
  d->fontEffect = uint16_t(kuv.KuvFontGetEffect());
  const TextSettings& s = AdvTextSettings();
  const int64_t w = int64_t(d->fontSize) + ((int64_t(width) + 3) & ~int64_t(3));
  const int64_t h = int64_t(height) + s.heightOffset;
  d->sprite = kuv.KuvSpriteCreate(kuv.KuvRenderGetActive(), AdvTextPowerOfTwo(w), AdvTextPowerOfTwo(h),
                                  ctx->state.priorityBase + kTaskSpritePriority);
  kuv.KuvSpriteSetPos(d->sprite, float(x), float(y), 0.0f);
  // The mask leaves out heightOffset, so it can be smaller than the sprite; the mask code clips to
  // the overlap.
  AdvRevealMaskAlloc(int32_t(int64_t(d->fontSize) + width), height, d->fontSize, 0, &d->mask);
  int colour = 0, edge = 0;
  kuv.KuvFontGetColor(&colour, &edge);
  std::vector<GlyphRect>& fresh = AdvNewGlyphList();
  // The window's new glyphs are parked while the task's text is drawn into an empty list, then
  // swapped back. The shown list is cleared and not restored.
  g_savedGlyphs.swap(fresh);
  fresh.clear();
  AdvShownGlyphList().clear();
  d->length = AdvTextDraw(ctx, d->sprite, d->text, nullptr, nullptr, width, height, d->fontSize, 0,
                          TextColourPair{uint32_t(colour), uint32_t(edge)}, &d->mask);
  g_taskGlyphs = fresh;
  fresh.swap(g_savedGlyphs);
  // Built now, so the text never shows unmasked before the first pause ends.
  BuildTaskMask(d);
  kuv.KuvSpriteViewCtrl(d->sprite, 1);
  return task;
}

void AdvTextRevealTaskStart(void* data) {
  DataOf(data)->running = 1;
  Kuv().KuvTaskChangeNextImm(AdvTextRevealTaskPause);
}

void AdvTextRevealTaskPause(void* data) {
  TextRevealTaskData* d = DataOf(data);
  const uint32_t now = Kuv().KuvtimeGetTime();
  // With pauseStart 1000 and pauseDuration 1500 the pause ends at 2500.
  if (int64_t(now - d->pauseStart) < int64_t(d->pauseDuration)) return;
  d->pauseDuration = 0;
  d->revealStart = now;
  // The mask built at creation still holds the text's alpha (the sprite's
  // was moved into it), so hiding the text again only needs the sprite's
  // alpha cleared; building from the sprite now would read it empty.
  if (d->mask.ready) {
    HideSprite(d);
  } else {
    BuildTaskMask(d);
  }
  Kuv().KuvTaskChangeNext(AdvTextRevealTaskReveal);
}

void AdvTextRevealTaskReveal(void* data) {
  TextRevealTaskData* d = DataOf(data);
  GameContext* ctx = g_taskCtx;
  const uint32_t now = Kuv().KuvtimeGetTime();
  const int32_t speed = ctx ? SysWord(ctx, kSysTextSpeed) : 0;
  const int64_t full = int64_t(d->length) + kFadeUnits;
  // A font size of 0 or a zero duration shows the text whole.
  const int64_t duration = d->fontSize > 0 ? int64_t(d->length / d->fontSize) * speed : 0;
  // Without a duration the task stays in this step with the text whole, and does not loop.
  if (speed == 0 || duration <= 0) {
    d->position = int32_t(full);
    AdvRevealMaskApply(d->sprite, &d->mask, d->position);
  } else {
    const int64_t e = std::min<int64_t>(int64_t(now - d->revealStart), duration);
    d->position = int32_t(float(e) / float(duration) * float(full));
    AdvRevealMaskApply(d->sprite, &d->mask, d->position);
    if (e >= duration) {
      const int32_t autoSpeed = SysWord(ctx, kSysAutoSpeed);
      // The font size cannot be 0 here, since duration is positive. Ten characters at an auto
      // speed of 100 pause for 10 * 100 + 500 = 1500 ms.
      d->pauseDuration = int32_t(int64_t(d->length / d->fontSize) * autoSpeed + kPauseTail);
      d->pauseStart = now;
      Kuv().KuvTaskChangeNext(AdvTextRevealTaskPause);
    }
  }
  if (ctx) AdvVoiceCallEnd(ctx);
}

void AdvTextRevealTaskRelease(void* data) {
  TextRevealTaskData* d = DataOf(data);
  // Start sets running and this function clears it, so a repeated release does nothing.
  if (!d->running) return;
  Kuv().KuvSpriteRelease(Kuv().KuvRenderGetActive(), d->sprite);
  AdvRevealMaskFree(&d->mask);
  d->running = 0;
}

TextRevealTaskData* AdvTextRevealTaskData(GameContext* ctx) {
  const KuvHandle task = ctx->textWindow.revealTask;
  return task ? DataOf(Kuv().KuvTaskGetTaskData(task)) : nullptr;
}

void AdvTextRevealTaskStop(GameContext* ctx) {
  const KuvHandle task = ctx->textWindow.revealTask;
  if (!task) return;
  Kuv().KuvTaskFree(task);
  Kuv().KuvTaskReProcess(task);
  // Cleared so that AdvTextRevealTaskData returns null from here on.
  ctx->textWindow.revealTask = 0;
}

void AdvTextRevealTaskReset(GameContext* ctx) {
  TextRevealTaskData* d = AdvTextRevealTaskData(ctx);
  if (!d || d->pauseDuration != 0) return;
  // Apply leaves pixels beyond the position untouched, so what was visible there has to be hidden
  // first.
  HideSprite(d);
  AdvRevealMaskApply(d->sprite, &d->mask, d->position);
}
