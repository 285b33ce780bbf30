/*
 * Starts, steps and ends the shake, flash, snow, petal and raster effects kept in ctx->effects. A
 * command stores its arguments, makes its sprites or shader effect and turns on its bit in
 * activeBits; AdvScreenEffectUpdate then runs the step of each bit that is on. AdvEffectStop moves
 * a running effect from state 1 to state 2, and its step later frees the resources and zeroes the
 * state. A separate mask, waitBits, records which effect holds a script point, so that a point is
 * popped only for an effect that pushed one.
 */
#include "program/graphics/effect/screen_effect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/run/engine_hooks.h"
#include "program/engine/run/scheduler_words.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/engine/vm/return_list.h"
#include "program/graphics/action/easing.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/object_settings.h"
#include "program/graphics/object/sprite_load.h"

namespace {

constexpr uint32_t kFxScreen = 0x10000000u;
constexpr uint32_t kFxScreenAll = 0x1FFFFFFFu;
// ShakeStep and ShakeEnd walk the same layers, 0 to 63, so no layer keeps an offset after the
// shake.
constexpr int kShakenLayers = 64;
// Clamping the wind to this limit keeps kWindMax - abs(wind) in AdvEffectSnow from going negative.
constexpr int32_t kWindMax = 512;

uint32_t Now() { return CommandNow(); }
KuvHandle List() { return Kuv().KuvRenderGetActive(); }
uint32_t Random() { return uint32_t(Kuv().KuvRandomEx()); }
bool EffectsOff(GameContext* ctx) { return !AdvEngineHooks().platform.effectEnableIs() || AdvSkipIs(ctx) != 0; }

// A held script point of the wait bit given back.
void WaitRelease(GameContext* ctx, int32_t bit) {
  // The bit test makes a second release harmless: steps and AdvEffectStop may both call this for
  // one hold.
  if (!(ctx->effects.waitBits & bit)) return;
  ctx->effects.waitBits &= ~bit;
  AdvScriptPointPop(ctx);
}

// The command holds the script at the point after itself.
void WaitHold(GameContext* ctx, int32_t bit) {
  // Giving back an earlier hold of the same bit first keeps one pushed point per bit when a
  // command is repeated.
  WaitRelease(ctx, bit);
  ctx->effects.waitBits |= bit;
  AdvScriptPointPush(ctx);
  ctx->cursor.stop = 1;
}

// ---------------------------------------------------------------------------
// Shake.

// r mod d - d / 2 for the next random value.
int32_t Offset(uint32_t d) { return int32_t(Random() % d) - int32_t(d / 2); }

// Direction 0 moves only the second component, 1 only the first, and 2 both with separate random
// values. Any other direction gives no movement.
void Pair(int32_t direction, uint32_t d, int32_t out[2]) {
  out[0] = out[1] = 0;
  switch (direction) {
    case 0: out[1] = Offset(d); break;
    case 1: out[0] = Offset(d); break;
    case 2:
      out[0] = Offset(d);
      out[1] = Offset(d);
      break;
    default: break;
  }
}

void ShakeSet(GraphicObject* o, const int32_t pair[2]) {
  if (!o) return;
  o->frame.shake[0] = pair[0];
  o->frame.shake[1] = pair[1];
}

// Clears the offsets of all 64 layers, whatever their flags. The state is zeroed last because
// s.mode still has to tell whether the message window was shaken too.
void ShakeEnd(GameContext* ctx) {
  EffectShake& s = ctx->effects.shake;
  const int32_t zero[2] = {0, 0};
  for (int n = 0; n < kShakenLayers; ++n) ShakeSet(AdvLayerObject(&ctx->layers[n]), zero);
  if (s.mode & 0x01) ShakeSet(AdvEngineHooks().text.windowObject(ctx), zero);
  WaitRelease(ctx, kEffectShakeBit);
  s = EffectShake{};
}

// d of the step: twice the amplitude, narrowed by the elapsed part of a
// timed shake; at least 1, and never beyond 32 bits.
uint32_t ShakeRange(double scale, int32_t amplitude) {
  const double d = scale * 2.0 * double(amplitude);
  // The bounds are tested before the cast because converting an out-of-range double to uint32_t is
  // undefined. A zero or negative amplitude ends as 1, which keeps the modulo in Offset valid and
  // yields no movement.
  const uint32_t u = d >= 4294967295.0 ? 0xFFFFFFFFu : d > 0 ? uint32_t(d) : 0;
  return u ? u : 1;
}

// 1 when the shake has ended.
int ShakeStep(GameContext* ctx) {
  EffectShake& s = ctx->effects.shake;
  // Unsigned subtraction stays right when the clock wraps. A duration of -1 becomes the largest
  // uint32_t here, so it cuts nothing off.
  const uint32_t elapsed = std::min(Now() - s.start, uint32_t(s.durationInUse));
  uint32_t d;
  if (s.durationInUse == -1) {
    d = ShakeRange(1.0, s.amplitude);
  } else {
    // Testing for 0 first keeps the division below valid. Skipping ends a timed shake at once,
    // while an endless one never reaches this branch.
    if (s.durationInUse == 0 || elapsed >= uint32_t(s.durationInUse) || AdvSkipIs(ctx) != 0) {
      ShakeEnd(ctx);
      return 1;
    }
    // For example, 250 elapsed of 1000 leaves 0.75; with amplitude 10 the range d is 15 and the
    // offsets run from -7 to 7.
    const float part = 1.0f - float(elapsed) / float(uint32_t(s.durationInUse));
    d = ShakeRange(part, s.amplitude);
  }
  int32_t pair[2];
  // Mode bit 0x01 shakes the window with a pair of its own, even when the layers share theirs.
  if (s.mode & 0x01) {
    Pair(s.direction, d, pair);
    ShakeSet(AdvEngineHooks().text.windowObject(ctx), pair);
  }
  const bool shared = (s.mode & 0x02) != 0;
  // With mode bit 0x02 one pair is drawn before the loop and all layers move together; otherwise
  // the loop draws a new pair for each shaken layer.
  if (shared) Pair(s.direction, d, pair);
  for (int n = 0; n < kShakenLayers; ++n) {
    const LayerRecord& r = ctx->layers[n];
    GraphicObject* o = AdvLayerObject(&r);
    if (!o || (r.flags & kLayerNoScreenShake)) continue;
    if (!shared) Pair(s.direction, d, pair);
    ShakeSet(o, pair);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Flash.

void FlashRelease(EffectFlash& f) {
  if (f.sprite) Kuv().KuvSpriteRelease(List(), f.sprite);
  f = EffectFlash{};
}

// The flash keeps its full colour until its time is up, then vanishes. It clears its own active
// bit because AdvScreenEffectUpdate returns at once on a 1 from here.
int FlashStep(GameContext* ctx) {
  EffectFlash& f = ctx->effects.flash;
  if (Now() - f.start < uint32_t(f.time)) return 0;
  FlashRelease(f);
  ctx->effects.activeBits &= ~kEffectFlashBit;
  WaitRelease(ctx, kEffectFlashBit);
  return 1;
}

// ---------------------------------------------------------------------------
// Snow and sakura.

int32_t WindClamp(int32_t wind) { return std::clamp(wind, -kWindMax, kWindMax); }

KuvHandle ImageLoad(const char* name, int priority) {
  return AdvSchedulerPhase() == kPhaseBackground ? AdvSpriteLoadLocked(name, 0, 0, priority)
                                                 : AdvSpriteLoad(name, 0, 0, priority);
}

// The start of a fall laid out from the top: x0 across one and a half
// screens, the start above the screen by up to two heights plus the image.
void FallLayout(EffectFlake& f, int32_t wind, int32_t height, int32_t W, int32_t H) {
  // With W 800 and a non-negative random value, span is 1200 and x0 lies between -200 and 999.
  const int32_t span = W + W / 2;
  f.x0 = int32_t(Random()) % span - W / 4;
  // Fall moves the sprite sideways by x0 - startX over one fall, which is exactly the wind.
  f.startX = f.x0 - wind;
  f.startY = -(int32_t(Random()) % (2 * H) + height);
  f.endY = height + H;
  f.fallStart = Now();
}

// The stride in bytes lets one loop serve plain flakes and the fall member inside each petal.
// Empty handles are skipped, so a partly filled pool can be released as well.
void FlakesRelease(EffectFlake* flakes, int count, int stride) {
  KuvApi& kuv = Kuv();
  for (int i = 0; i < count; ++i) {
    auto* f = reinterpret_cast<EffectFlake*>(reinterpret_cast<char*>(flakes) + size_t(i) * size_t(stride));
    if (f->sprite) kuv.KuvSpriteRelease(List(), f->sprite);
    f->sprite = 0;
  }
}

// Releases the whole pool and not just s.count flakes, since AdvEffectSnow loads a sprite for
// every slot.
void SnowRelease(EffectSnow& s) {
  FlakesRelease(s.flakes, kSnowFlakeCount, sizeof(EffectFlake));
  s = EffectSnow{};
}
void SakuraRelease(EffectSakura& s) {
  FlakesRelease(&s.petals[0].fall, kSakuraPetalCount, sizeof(EffectPetal));
  s = EffectSakura{};
}

// One step of the fall and sway of a flake or petal.
void Fall(EffectFlake& f) {
  const uint32_t t = std::min(Now() - f.fallStart, uint32_t(f.fallDuration));
  // The commands keep fallDuration at 1 or more, so this never divides by zero; part runs from 0
  // to 1.
  const float part = float(t) / float(f.fallDuration);
  // x and y are offsets from the start position the command set, so y reaches endY - startY at the
  // end of the fall.
  const int32_t y = int32_t(float(f.endY - f.startY) * part);
  const int32_t sway = int32_t(double(AdvSine(f.phase)) * -50.0);
  const int32_t x = int32_t(float(f.x0 - f.startX) * part) - sway;
  // The phase advances per step and not by the clock, so the sway follows the rate of passes. The
  // unsigned addition wraps without signed overflow.
  f.phase = int32_t(uint32_t(f.phase) + 1u);
  Kuv().KuvSpriteSetOffsetPos(f.sprite, x, y);
  // The next fall repeats the same path, as the start position and x0 are not drawn again.
  if (t >= uint32_t(f.fallDuration)) f.fallStart = Now();
}

// The fade of an ending snow or sakura over its first count sprites: true
// once it is over.
template <typename Sprites>
bool Fade(uint32_t fadeStart, int32_t fadeDuration, int32_t count, Sprites sprite) {
  const uint32_t t = std::min(Now() - fadeStart, uint32_t(fadeDuration));
  uint32_t alpha = 255;
  // For example, 250 of 1000 gives 0.75 * 255, cut to 191. A duration of 0 skips the division, and
  // the function then returns true on its first call.
  if (fadeDuration != 0) alpha = uint32_t((1.0f - float(t) / float(uint32_t(fadeDuration))) * 255.0f);
  KuvApi& kuv = Kuv();
  for (int i = 0; i < count; ++i) kuv.KuvSpriteSetColor(sprite(i), alpha << 24 | 0xFFFFFFu);
  return t >= uint32_t(fadeDuration);
}

int SnowStep(GameContext* ctx) {
  EffectSnow& s = ctx->effects.snow;
  const int32_t count = std::clamp(s.count, 0, kSnowFlakeCount);
  // Fade runs only in state 2. Until it reports the end, the flakes go on falling below while they
  // grow transparent.
  if (s.state == 2 && Fade(s.fadeStart, s.fadeDuration, count, [&](int i) { return s.flakes[i].sprite; })) {
    SnowRelease(s);
    return 1;
  }
  for (int i = 0; i < count; ++i) Fall(s.flakes[i]);
  return 0;
}

int SakuraStep(GameContext* ctx) {
  EffectSakura& s = ctx->effects.sakura;
  const int32_t count = std::clamp(s.count, 0, kSakuraPetalCount);
  if (s.state == 2 && Fade(s.fadeStart, s.fadeDuration, count, [&](int i) { return s.petals[i].fall.sprite; })) {
    SakuraRelease(s);
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    EffectPetal& p = s.petals[i];
    // Each petal turns at its own period and by one frame per step at most, however late the pass
    // comes. The mask wraps frame 7 back to 0.
    if (Now() - p.spinStart >= uint32_t(p.spinPeriod)) {
      p.spinFrame = uint16_t((p.spinFrame + 1) & 7);
      Kuv().KuvSpriteRectSetPos(p.fall.sprite, p.spinFrame, 0);
      p.spinStart = Now();
    }
    Fall(p.fall);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Raster.

// The holder word (the layer's render priority) and the 12-byte block of
// the platform's raster: time, then the two parameters in hundredths.
struct RasterBlock {
  uint32_t priority;
  uint32_t time;
  float parameter2, parameter3;
};
// Without padding, &block.time points at three adjoining words that the platform call can take as
// one block.
static_assert(sizeof(RasterBlock) == 16);

// The layer's priority is looked up on each call, so a stop uses its current value. A parameter of
// 250 becomes 2.5.
RasterBlock RasterBlockOf(GameContext* ctx, const EffectRaster& r) {
  return {uint32_t(AdvLayerPriority(ctx, r.layer)), uint32_t(r.time), float(r.parameter2) * 0.01f,
          float(r.parameter3) * 0.01f};
}

void RasterRelease() {
  const uint32_t holder = 0;
  Kuv().KuvReleaseFxEffect(&holder, kFxScreenAll);
}

// The raster has no clock here: in state 1 it runs on, and after a stop the step polls the
// platform until it reports 0, then releases the effect.
int RasterStep(GameContext* ctx) {
  EffectRaster& r = ctx->effects.raster;
  if (r.state != 2) return 0;
  // The screen's effect has no holder of its own; any word stands for it.
  const uint32_t holder = 0;
  if (Kuv().KuvGetFxEffectState(&holder, kFxScreenAll) != 0) return 0;
  Kuv().KuvReleaseFxEffect(&holder, kFxScreenAll);
  r = EffectRaster{};
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------

int AdvEffectShake(GameContext* ctx, int32_t direction, int32_t amplitude, int32_t duration, int32_t mode) {
  ScreenEffectState& e = ctx->effects;
  EffectShake& s = e.shake;
  s.direction = direction;
  s.amplitude = amplitude;
  s.duration = duration;
  s.mode = mode;
  // A timed shake is dropped when effects are off or the script is skipping, with only its
  // arguments stored. An endless one starts regardless.
  if (duration != -1 && EffectsOff(ctx)) {
    CommandTrace("shake off");
    return 1;
  }
  s.start = Now();
  s.durationInUse = duration;
  s.state = 1;
  e.activeBits |= kEffectShakeBit;
  // An endless shake takes no script point, because nothing but a later command would give it
  // back.
  if (duration != -1) WaitHold(ctx, kEffectShakeBit);
  CommandTrace("shake %d, %d, %d, %d", direction, amplitude, duration, mode);
  return 1;
}

int AdvEffectFlush(GameContext* ctx, int32_t red, int32_t green, int32_t blue, int32_t time) {
  ScreenEffectState& e = ctx->effects;
  // With effects off no sprite is made and no point is held, yet the script still stops for this
  // pass below.
  if (EffectsOff(ctx)) {
    CommandTrace("flush off");
  } else {
    EffectFlash& f = e.flash;
    FlashRelease(f);
    KuvApi& kuv = Kuv();
    // Only the low byte of each component counts: red 255, green 128, blue 0 gives 0xFFFF8000.
    const uint32_t colour = 0xFF000000u + uint32_t(red & 255) * 65536u + uint32_t(green & 255) * 256u +
                            uint32_t(blue & 255);
    f.sprite = kuv.KuvSpriteCreate(List(), GraphScreenWidth(), GraphScreenHeight(), 0);
    kuv.KuvSpriteViewCtrl(f.sprite, 1);
    kuv.KuvSpritePaint(f.sprite, nullptr, colour);
    f.time = time;
    f.start = Now();
    f.state = 1;
    e.activeBits |= kEffectFlashBit;
    WaitHold(ctx, kEffectFlashBit);
    CommandTrace("flush 0x%06X", colour);
  }
  ctx->cursor.stop = 1;
  return 1;
}

int AdvEffectSnow(GameContext* ctx, uint32_t file, int32_t mode, int32_t wind, int32_t count) {
  ScreenEffectState& e = ctx->effects;
  EffectSnow& s = e.snow;
  // A running snow gives its sprites back before the new flakes come.
  SnowRelease(s);
  // Clearing the bit before the images load means a failed load leaves nothing for the update to
  // step.
  e.activeBits &= ~kEffectSnowBit;
  // The unsigned comparison also catches negative counts, which become the full pool.
  if (uint32_t(count) > uint32_t(kSnowFlakeCount)) count = kSnowFlakeCount;
  if (count == 0) count = 1;
  wind = WindClamp(wind);
  if (wind == 0) wind = 1;
  s.file = file;
  s.mode = mode;
  s.count = count;
  s.wind = wind;
  char name[32] = {};
  AdvGetFileName(ctx, name, file, 1);
  // Stronger wind shortens the fall: wind 100 gives f 412 and k 9, while wind 512 gives f 0 and k
  // 1.
  const int32_t f = kWindMax - std::abs(wind), k = f / 51 + 1;
  const int32_t W = GraphScreenWidth(), H = GraphScreenHeight();
  KuvApi& kuv = Kuv();
  // Every slot gets a sprite, but SnowStep moves only the first count of them. The remainder of i
  // by 3 sorts them into three groups with their own priority, speed and image column.
  for (int i = 0; i < kSnowFlakeCount; ++i) {
    EffectFlake& flake = s.flakes[i];
    flake.sprite = ImageLoad(name, 4990 - 10 * (i % 3));
    if (!flake.sprite) {
      CommandTraceTo(0, SJ("[%d]スプライトの読み込みに失敗。[%s]").c_str(), int32_t(ctx->cursor.pc), name);
      // Gives back the flakes loaded before the failing one and returns the state to 0.
      SnowRelease(s);
      AdvSetResult(ctx, 0);
      return 0;
    }
    kuv.KuvSpriteViewCtrl(flake.sprite, 1);
    flake.phase = int32_t(Random() & 511u);
    // Every mode lays its flakes out as mode 0 does.
    SpriteInfo info{};
    kuv.KuvSpriteGetInfo(flake.sprite, &info);
    FallLayout(flake, wind, info.cellHeight, W, H);
    // With a distance of 1000 and wind 100 the three groups take 9000, 8588 and 8176.
    flake.fallDuration = std::max((flake.endY - flake.startY) * k - (i % 3) * f, 1);
    kuv.KuvSpriteSetPos(flake.sprite, float(flake.startX), float(flake.startY), 0.0f);
    kuv.KuvSpriteRectSetPos(flake.sprite, i % 3, 0);
  }
  s.state = 1;
  e.activeBits |= kEffectSnowBit;
  CommandTrace("snow %s, %d, %d, %d", name, mode, wind, count);
  return 1;
}

int AdvEffectSakura(GameContext* ctx, uint32_t file, int32_t mode, int32_t wind, int32_t count) {
  ScreenEffectState& e = ctx->effects;
  EffectSakura& s = e.sakura;
  SakuraRelease(s);
  e.activeBits &= ~kEffectSakuraBit;
  if (uint32_t(count) > uint32_t(kSakuraPetalCount)) count = kSakuraPetalCount;
  if (count == 0) count = 1;
  wind = WindClamp(wind);
  s.file = file;
  s.mode = mode;
  s.count = count;
  s.wind = wind;
  char name[32] = {};
  AdvGetFileName(ctx, name, file, 1);
  KuvApi& kuv = Kuv();
  // The image serves only as a source: each petal gets its own copy of one row, and the image is
  // released after the loop.
  const KuvHandle image = ImageLoad(name, 5000);
  if (!image) {
    CommandTraceTo(0, "sakura graphic load error [%s]", name);
    s = EffectSakura{};
    AdvSetResult(ctx, 0);
    return 0;
  }
  SpriteInfo info{};
  kuv.KuvSpriteGetInfo(image, &info);
  const int32_t w = info.imageWidth, height = info.imageHeight;
  // A cell height of 0 is the whole image; an image shorter than its cell
  // still has one row.
  const int32_t c = info.cellHeight > 0 ? info.cellHeight : std::max(height, 1);
  const uint32_t rows = uint32_t(std::max(height / c, 1));
  const int32_t W = GraphScreenWidth(), H = GraphScreenHeight();
  for (int i = 0; i < kSakuraPetalCount; ++i) {
    EffectPetal& p = s.petals[i];
    // The three groups are scaled by 0.5, 0.75 and 1.0.
    const float scale = 1.0f - float(2 - i % 3) * 0.25f;
    const int32_t row = int32_t(Random() % rows);
    // The source spans the full image width and one cell row, so a cell height of 32 and row 1
    // give 32 to 64.
    const KuvRect source{0, row * c, w, row * c + c};
    const KuvRect target{0, 0, int32_t(float(w) * scale), int32_t(float(c) * scale)};
    p.fall.sprite = kuv.KuvSpriteCopy(List(), image, &source, &target, 5000 - 10 * (i % 3));
    kuv.KuvSpriteViewCtrl(p.fall.sprite, 1);
    p.fall.phase = int32_t(Random() & 511u);
    FallLayout(p.fall, wind, c, W, H);
    // A distance of 1000 gives 10000, 8976 or 7952 by group; the floor of 1 protects the division
    // in Fall.
    p.fall.fallDuration = std::max((p.fall.endY - p.fall.startY) * 10 - (i % 3) * 1024, 1);
    kuv.KuvSpriteSetPos(p.fall.sprite, float(p.fall.startX), float(p.fall.startY), 0.0f);
    p.spinFrame = 0;
    // Periods of 50 to 99 keep the petals from turning in step.
    p.spinPeriod = int32_t(Random() % 50u) + 50;
    p.spinStart = p.fall.fallStart;
  }
  kuv.KuvSpriteRelease(List(), image);
  s.state = 1;
  e.activeBits |= kEffectSakuraBit;
  CommandTrace("sakura %s, %d, %d, %d", name, mode, wind, count);
  return 1;
}

// Unlike the shake and flash, the raster does not ask EffectsOff and holds no script point; it
// lasts until AdvEffectStop.
int AdvEffectRaster(GameContext* ctx, int32_t layer, int32_t parameter2, int32_t parameter3, int32_t time) {
  ScreenEffectState& e = ctx->effects;
  EffectRaster& r = e.raster;
  r = {1, layer, parameter2, parameter3, time};
  e.activeBits |= kEffectRasterBit;
  const RasterBlock block = RasterBlockOf(ctx, r);
  Kuv().KuvSetFxEffect(&block.priority, kFxScreen, 1, uint32_t(time), &block.time);
  CommandTrace("raster %d, %d, %d, %d", layer, parameter2, parameter3, time);
  ctx->cursor.stop = 1;
  return 1;
}

int AdvEffectStop(GameContext* ctx, int32_t flags, int32_t time) {
  if (AdvSkipIs(ctx) != 0) {
    CommandTrace("effect_stop skip");
    // With time 0 the shake, snow and petals finish in their next step.
    time = 0;
  } else {
    CommandTrace("effect_stop %d, %d", flags, time);
  }
  ScreenEffectState& e = ctx->effects;
  const uint32_t now = Now();
  if (flags & 0x01) {
    // The flash lets the script go on and runs out by itself.
    WaitRelease(ctx, kEffectFlashBit);
    // Only state 1 is stopped, so a repeated stop does not restart an ending. The shake becomes a
    // timed one from now, narrowing to nothing, while duration keeps the command's argument.
    if (e.shake.state == 1) {
      e.shake.state = 2;
      e.shake.start = now;
      e.shake.durationInUse = time;
      WaitRelease(ctx, kEffectShakeBit);
    }
  }
  if ((flags & 0x04) && e.snow.state == 1) {
    e.snow.state = 2;
    e.snow.fadeStart = now;
    e.snow.fadeDuration = time;
  }
  if ((flags & 0x08) && e.sakura.state == 1) {
    e.sakura.state = 2;
    e.sakura.fadeStart = now;
    e.sakura.fadeDuration = time;
  }
  // The platform runs the ending over the given time; state 2 makes RasterStep wait for it.
  if ((flags & 0x10) && e.raster.state == 1) {
    e.raster.state = 2;
    const RasterBlock block = RasterBlockOf(ctx, e.raster);
    Kuv().KuvSetFxEffect(&block.priority, kFxScreen, 2, uint32_t(time), &block.time);
  }
  return 1;
}

int AdvScreenEffectUpdate(GameContext* ctx) {
  using Step = int (*)(GameContext*);
  // The flash has no step in the table because its end also ends the pass: snow, petals and raster
  // are then not stepped until the next one.
  static constexpr struct {
    int32_t bit;
    Step step;
  } kSteps[] = {{kEffectShakeBit, ShakeStep},
                {kEffectFlashBit, nullptr},
                {kEffectSnowBit, SnowStep},
                {kEffectSakuraBit, SakuraStep},
                {kEffectRasterBit, RasterStep}};
  ScreenEffectState& e = ctx->effects;
  for (const auto& s : kSteps) {
    if (!(e.activeBits & s.bit)) continue;
    if (!s.step) {
      if (FlashStep(ctx)) return 1;
      continue;
    }
    // A step that returns 1 has already freed and zeroed its state, so only the bit is left to
    // clear.
    if (s.step(ctx)) e.activeBits &= ~s.bit;
  }
  return 0;
}

// The shake is absent because it owns no sprite or shader effect.
void AdvScreenEffectRelease(GameContext* ctx) {
  ScreenEffectState& e = ctx->effects;
  if (e.activeBits & kEffectSnowBit) SnowRelease(e.snow);
  if (e.activeBits & kEffectSakuraBit) SakuraRelease(e.sakura);
  if (e.activeBits & kEffectFlashBit) FlashRelease(e.flash);
  if (e.activeBits & kEffectRasterBit) RasterRelease();
}

// ---------------------------------------------------------------------------
// Block 15.

namespace {

struct SavedEffect {
  int32_t bit;
  uint32_t code;
};
// Save, load and check all walk this table, so its order is the order in the file. The flash is
// not in it and is not saved.
constexpr SavedEffect kSaved[] = {
    {kEffectShakeBit, CMD_shake}, {kEffectSnowBit, CMD_snow}, {kEffectSakuraBit, CMD_sakura}, {kEffectRasterBit, CMD_raster}};

// The four words of an effect as the state holds them.
void Words(GameContext* ctx, int32_t bit, int32_t w[4]) {
  const ScreenEffectState& e = ctx->effects;
  switch (bit) {
    case kEffectShakeBit: w[0] = e.shake.direction, w[1] = e.shake.amplitude, w[2] = e.shake.duration, w[3] = e.shake.mode; break;
    case kEffectSnowBit: w[0] = int32_t(e.snow.file), w[1] = e.snow.mode, w[2] = e.snow.count, w[3] = e.snow.wind; break;
    case kEffectSakuraBit:
      w[0] = int32_t(e.sakura.file), w[1] = e.sakura.mode, w[2] = e.sakura.count, w[3] = e.sakura.wind;
      break;
    default: w[0] = e.raster.layer, w[1] = e.raster.parameter2, w[2] = e.raster.parameter3, w[3] = e.raster.time; break;
  }
}

// An effect already ending, in state 2, does not count as running and so is not saved.
bool Running(const GameContext* ctx, int32_t bit) {
  const ScreenEffectState& e = ctx->effects;
  switch (bit) {
    case kEffectShakeBit: return e.shake.state == 1;
    case kEffectSnowBit: return e.snow.state == 1;
    case kEffectSakuraBit: return e.sakura.state == 1;
    default: return e.raster.state == 1;
  }
}

}  // namespace

// A running shake and snow give mask 0x05 and 4 + 2 * 16 = 36 bytes.
void AdvEffectSave(GameContext* ctx, host::ByteCursor& c) {
  uint32_t mask = 0;
  for (const SavedEffect& s : kSaved)
    if (Running(ctx, s.bit)) mask |= uint32_t(s.bit);
  host::Field(c, mask);
  for (const SavedEffect& s : kSaved) {
    if (!(mask & uint32_t(s.bit))) continue;
    int32_t w[4];
    Words(ctx, s.bit, w);
    host::Field(c, w);
  }
}

void AdvEffectLoad(GameContext* ctx, host::ByteCursor& c) {
  uint32_t mask = 0;
  if (!host::Field(c, mask)) return;
  for (const SavedEffect& s : kSaved) {
    if (!(mask & uint32_t(s.bit))) continue;
    int32_t w[4];
    if (!host::Field(c, w)) return;
    // Snow and sakura hold count before wind and pop wind first.
    if (s.bit == kEffectSnowBit || s.bit == kEffectSakuraBit) std::swap(w[2], w[3]);
    // Pushing from the last word to the first leaves w[0] on top, where the handler pops it first.
    // The handler starts the effect afresh, with new random positions and times.
    for (int n = 3; n >= 0; --n) AdvArgPush(ctx, w[n]);
    if (CommandHandler handler = AdvCommandTable().Find(s.code)) handler(ctx);
  }
}

// Walks the block by its mask without starting anything; the cursor reports whether the bytes
// sufficed.
bool AdvEffectCheck(const GameContext*, host::ByteCursor& c) {
  uint32_t mask = 0;
  if (!host::Field(c, mask)) return false;
  for (const SavedEffect& s : kSaved)
    if (mask & uint32_t(s.bit)) c.Skip(16);
  return c.ok();
}
