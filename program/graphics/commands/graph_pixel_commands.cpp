// Group 0x03, pixel operations on a layer's sprite: the recording commands,
// which keep themselves in an operation slot of the layer so that a restore
// can rebuild the picture, and the immediate ones.
#include <algorithm>
#include <cstring>

#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/pixel/child_ops.h"
#include "program/kuvapi/kuv_api.h"

namespace {

constexpr int kNone = -2;  // no source layer to check

// What a recording command writes into its slot.
struct Record {
  // Callers fill the fields by position up to mode and set op afterwards, so the order of the
  // members matters to every command below.
  int32_t layer;
  int32_t sourceLayer = kNone;  // checked and required when set
  int32_t slot;
  bool minusOne = false;   // slot -1: apply once, record nothing
  bool file = false;       // source is an image operand
  // The bit of this one operation. It is kept apart from op.mode because Run merges it with the
  // bits already in the slot.
  uint32_t mode;
  LayerChildOp op{};
};

// The common steps; -1 for a refused argument (the command returns 0),
// else the applier's result (1 when stopped on a missing object or operand).
int Run(GameContext* ctx, Record& r) {
  // Only bad numbers return -1. What follows the range checks is a missing object or operand,
  // which stops quietly with 1, before anything is recorded.
  if (!GraphLayerOk(r.layer)) return -1;
  if (r.sourceLayer != kNone && !GraphLayerOk(r.sourceLayer)) return -1;
  // Slot -1 passes only for commands that set minusOne; for the others it is out of range like any
  // other negative number.
  if (!((r.slot >= 0 && r.slot < kLayerChildOpCount) || (r.minusOne && r.slot == -1))) {
    CommandTraceTo(0, SJ("graph error : 範囲外の値を指定しています。no = %d").c_str(), r.slot);
    return -1;
  }
  if (!GraphLayerObject(ctx, r.layer)) return 1;
  if (r.file && uint32_t(r.op.source) == kNoImage) return 1;
  if (r.sourceLayer != kNone && !GraphLayerObject(ctx, r.sourceLayer)) return 1;
  // A string operand refers to a script variable, so its text is fetched now and kept in the
  // operation beside the reference.
  if (r.file && IsStringVarOperand(uint32_t(r.op.source))) {
    char name[33] = {};
    AdvGetFileName(ctx, name, uint32_t(r.op.source), 0);
    // At most one byte less than the field is copied, and op starts zeroed, so the name stays
    // terminated.
    std::memcpy(r.op.name, name, strnlen(name, sizeof r.op.name - 1));
  }
  if (r.slot >= 0) {
    LayerRecord& layer = ctx->layers[r.layer];
    layer.flags |= kLayerChildren;
    LayerChildOp& slot = layer.childOps[r.slot];
    // Mode bits gather while everything else is replaced: after a box fill and then a mask on one
    // slot, both bits are set but the source and parameters are the mask's.
    const uint32_t mode = slot.mode | r.mode;
    slot = r.op;
    slot.mode = mode;
  }
  // Only the new operation is applied now, from r.op and r.mode; bits gathered earlier in the slot
  // are not run again here.
  return AdvChildOpApply(ctx, r.layer, r.mode, r.op);
}
// Turns Run's refusal into the command's failure value 0; an applier's own 0 or 1 passes
// unchanged.
int Result(int n) { return n < 0 ? 0 : n; }

// layer, dx, dy, w, h, operand, sx, sy, s: modes 1-4, 14, 15.
int Blit(GameContext* ctx, uint32_t mode, bool file, bool minusOne, const char* trace) {
  int32_t a[9];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  // The sixth argument is an image operand or a layer. Only a layer goes into sourceLayer, so that
  // Run checks its range and its object.
  Record r{a[0], file ? kNone : a[5], a[8], minusOne, file, mode};
  r.op.source = a[5];
  // The stored order differs from the script's: destination position in params 0 and 1, source
  // position in 2 and 3, size in 4 and 5. The other rectangle operations keep position and size in
  // the same places.
  const int32_t p[6] = {a[1], a[2], a[6], a[7], a[3], a[4]};
  std::copy(p, p + 6, r.op.params);
  const int n = Run(ctx, r);
  // Traced whenever the arguments were accepted, even if the applier failed or an object was
  // missing.
  if (n >= 0) CommandTrace(trace, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
  return Result(n);
}
int SpMixFileToSprite(GameContext* ctx) {
  return Blit(ctx, kChildMix, true, false, "sp_mix_file_to_sprite %d, %d, %d, %d, %d, %d, %d, %d, %d");
}
int SpMixFileToSpriteEx(GameContext* ctx) {
  return Blit(ctx, kChildMixEx, true, false, "sp_mix_file_to_sprite %d, %d, %d, %d, %d, %d, %d, %d, %d");
}
// The only one of these blits that accepts slot -1, which copies once and records nothing.
int SpBitblt(GameContext* ctx) { return Blit(ctx, kChildCopy, false, true, "sp_bitblt %d, %d, %d, %d, %d, %d, %d, %d, %d"); }
int SpBitbltFile(GameContext* ctx) {
  return Blit(ctx, kChildCopyFile, true, false, "sp_bitblt_file %d, %d, %d, %d, %d, %d, %d, %d, %d");
}
int SpSetMask(GameContext* ctx) {
  return Blit(ctx, kChildMask, true, false, "sp_set_mask %d, %d, %d, %d, %d, %d, %d, %d, %d");
}
int SpSetMask2(GameContext* ctx) {
  return Blit(ctx, kChildMask2, true, false, "sp_set_mask2 %d, %d, %d, %d, %d, %d, %d, %d, %d");
}

// layer, source layer, values..., s: modes 5, 10, 12, 13 (p0 = layer).
int Filter(GameContext* ctx, uint32_t mode, int values, const char* trace, const char* error) {
  const int32_t layer = AdvArgPop(ctx), source = AdvArgPop(ctx);
  int32_t v[3] = {0, 0, 0};
  for (int k = 0; k < values; ++k) v[k] = AdvArgPop(ctx);
  // The slot comes after the values, so its place in the script's call depends on how many the
  // filter takes.
  const int32_t slot = AdvArgPop(ctx);
  Record r{layer, source, slot, false, false, mode};
  r.op.source = source;
  r.op.params[0] = layer;
  // Parameter 0 is the target layer and the values start at 1; with one value, params 2 and 3 stay
  // zero.
  for (int k = 0; k < values; ++k) r.op.params[1 + k] = v[k];
  const int n = Run(ctx, r);
  if (n < 0) return 0;
  // A failing applier selects the error line if there is one. Gaussblur passes null for both and
  // is never traced.
  const char* line = (n == 0 && error) ? error : trace;
  if (line) {
    // The formats expect five or three numbers, so a new filter must take three values or one, or
    // this choice has to grow with it.
    if (values == 3)
      CommandTrace(line, layer, source, v[0], v[1], v[2]);
    else
      CommandTrace(line, layer, source, v[0]);
  }
  return n;
}
int SpBoxblur(GameContext* ctx) {
  return Filter(ctx, kChildBoxBlur, 3, "sp_boxblur  %d, %d, %d, %d, %d", "sp_boxblur  err %d, %d, %d, %d, %d");
}
int SpGaussblur(GameContext* ctx) { return Filter(ctx, kChildGaussBlur, 1, nullptr, nullptr); }
int SpAlphaCopy(GameContext* ctx) {
  return Filter(ctx, kChildAlphaCopy, 1, "sp_alpha_copy  %d, %d, %d", "sp_alpha_copy  err %d, %d, %d");
}
int SpMotionblur(GameContext* ctx) {
  return Filter(ctx, kChildMotionBlur, 3, "sp_motionblur  %d, %d, %d, %d, %d",
                "sp_motionblur  err %d, %d, %d, %d, %d");
}

// layer, dx, dy, w, h, destination channel, source layer, sx, sy, channel[, extra], s: modes 6, 22.
int Channel(GameContext* ctx, bool ex) {
  int32_t a[11];
  const int count = ex ? 11 : 10;
  for (int k = 0; k < count; ++k) a[k] = AdvArgPop(ctx);
  // Popped after the optional extra value, so the slot is the eleventh argument of the plain
  // command and the twelfth of the ex one.
  const int32_t slot = AdvArgPop(ctx);
  Record r{a[0], a[6], slot, false, false, ex ? kChildChannelEx : kChildChannel};
  r.op.source = a[6];
  // Positions and size lie as in Blit; param 6 is the destination channel and param 7 the source
  // channel.
  const int32_t p[8] = {a[1], a[2], a[7], a[8], a[3], a[4], a[5], a[9]};
  std::copy(p, p + 8, r.op.params);
  if (ex) r.op.extra = a[10];
  const int n = Run(ctx, r);
  if (n < 0) return 0;
  if (ex)
    CommandTrace("sp_channel_copy_ex %d, xywhc(%d, %d, %d, %d, %d), %d, xyc(%d, %d, %d), mode=%d", a[0], a[1], a[2],
                 a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
  else
    CommandTrace("sp_channel_copy %d, xywhc(%d, %d, %d, %d, %d), %d, xyc(%d, %d, %d)", a[0], a[1], a[2], a[3], a[4],
                 a[5], a[6], a[7], a[8], a[9]);
  return n;
}
int SpChannelCopy(GameContext* ctx) { return Channel(ctx, false); }
int SpChannelCopyEx(GameContext* ctx) { return Channel(ctx, true); }

// layer, x, y, w, h, s: modes 7, 9.
int DeleteNoAlpha(GameContext* ctx, uint32_t mode, const char* trace) {
  int32_t a[6];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  Record r{a[0], kNone, a[5], false, false, mode};
  // There is no source position, so params 2 and 3 stay zero and the size still goes to 4 and 5.
  r.op.params[0] = a[1];
  r.op.params[1] = a[2];
  r.op.params[4] = a[3];
  r.op.params[5] = a[4];
  const int n = Run(ctx, r);
  if (n >= 0) CommandTrace(trace, a[0], a[1], a[2], a[3], a[4], a[5]);
  return Result(n);
}
int SpDeleteNoAlpha(GameContext* ctx) {
  return DeleteNoAlpha(ctx, kChildDeleteNoAlpha, "sp_delete_no_alpha %d, xywh(%d, %d, %d, %d), %d");
}
int SpDeleteNoAlpha255(GameContext* ctx) {
  return DeleteNoAlpha(ctx, kChildDeleteNoAlpha255, "sp_delete_no_alpha255 %d, xywh(%d, %d, %d, %d), %d");
}

int SpSetMaskEx(GameContext* ctx) {
  int32_t a[10];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  Record r{a[0], a[5], a[9], false, false, kChildMaskEx};
  // Two numbers share the source field: the mask layer in the high 16 bits and the ninth argument
  // in the low 16. Layer 5 with 128 gives 0x00050080. Without the mask a negative ninth argument
  // would overwrite the layer. Run checks the layer from the separate sourceLayer, not from this
  // packed value.
  r.op.source = int32_t((uint32_t(a[8]) & 0xFFFFu) | (uint32_t(a[5]) << 16));
  const int32_t p[6] = {a[1], a[2], a[6], a[7], a[3], a[4]};
  std::copy(p, p + 6, r.op.params);
  const int n = Run(ctx, r);
  if (n >= 0)
    CommandTrace("sp_set_mask_ex %d, %d, %d, %d, %d, %d, %d, %d, %d, %d", a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                 a[7], a[8], a[9]);
  return Result(n);
}

int SpBoxfill(GameContext* ctx) {
  int32_t a[7];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  Record r{a[0], kNone, a[6], true, false, kChildBoxFill};
  // The fill reads no other layer, so it names its own. The colour takes param 2, which the blits
  // use for the source position. Slot -1 fills once without recording.
  r.op.source = a[0];
  r.op.params[0] = a[1];
  r.op.params[1] = a[2];
  r.op.params[2] = a[5];
  r.op.params[4] = a[3];
  r.op.params[5] = a[4];
  const int n = Run(ctx, r);
  if (n >= 0) CommandTrace("sp_boxfill %d, %d, %d, %d, %d, 0x%X, %d", a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  return Result(n);
}

int SpCircleFill(GameContext* ctx) {
  int32_t a[6];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  Record r{a[0], kNone, a[5], true, false, kChildCircleFill};
  r.op.source = a[0];
  r.op.params[0] = a[1];
  r.op.params[1] = a[2];
  // Unlike the box fill, the value traced in hex goes to param 5 here, and params 2 and 3 stay
  // zero.
  r.op.params[4] = a[3];
  r.op.params[5] = a[4];
  const int n = Run(ctx, r);
  if (n >= 0) CommandTrace("sp_circle_fill %d, %d, %d, %d, 0x%X, %d", a[0], a[1], a[2], a[3], a[4], a[5]);
  return Result(n);
}

int SpWaveformWarp(GameContext* ctx) {
  int32_t a[9];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  Record r{a[0], a[1], a[8], true, false, kChildWaveform};
  r.op.source = a[1];
  // The six values between source layer and slot are stored in the script's order as params 0 to
  // 5.
  std::copy(a + 2, a + 8, r.op.params);
  const int n = Run(ctx, r);
  if (n >= 0)
    CommandTrace("sp_waveform_warp %d, %d, %d, %d, %d, %d, %d, %d, %d", a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                 a[7], a[8]);
  return Result(n);
}

int SpCleaningAlphaRgb(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), threshold = AdvArgPop(ctx), slot = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  // Tested before Run, which would report success for a missing object; here a layer without an
  // object or sprite is a failure with a trace.
  if (!o || !o->hSprite) {
    CommandTrace("*** ERROR sp_cleaning_alpha_rgb NOT layer %d", layer);
    return 0;
  }
  Record r{layer, kNone, slot, false, false, kChildAlphaClean};
  r.op.source = layer;
  r.op.params[0] = threshold;
  return Result(Run(ctx, r));
}

// Immediate commands.

int SpFillAlpha(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), alpha = AdvArgPop(ctx);
  if (!GraphLayerOk(layer)) return 0;
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  // Nothing to fill counts as success; only a failed lock below returns 0.
  if (!o || !o->hSprite || GraphSkipping(ctx)) return 1;
  int pitch = 0, height = 0;
  uint32_t* q = Kuv().KuvSpriteLock(o->hSprite, &pitch, &height);
  if (!q) return 0;
  // Only the low byte counts: 256 gives alpha 0 and -1 gives 255.
  const uint32_t a = uint32_t(alpha & 0xFF) << 24;
  // Runs over the full pitch of every row, not just the image width, and replaces the top byte
  // alone: 0x12345678 with alpha 255 becomes 0xFF345678. Negative dimensions are raised to zero
  // before the conversion to size_t, which would make them huge.
  for (size_t k = 0, n = size_t(std::max(pitch, 0)) * size_t(std::max(height, 0)); k < n; ++k)
    q[k] = (q[k] & 0x00FFFFFFu) | a;
  Kuv().KuvSpriteUnlock(o->hSprite);
  return 1;
}

int SpUpdateArgb(GameContext* ctx) {
  int32_t a[6];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  if (!GraphLayerOk(a[0])) return 0;
  const GraphicObject* o = GraphLayerObject(ctx, a[0]);
  if (!o || !o->hSprite) {
    CommandTrace("not image... sp_update_argb %d", a[0]);
    return 0;
  }
  if (!GraphSkipping(ctx)) {
    SpriteInfo info{};
    Kuv().KuvSpriteGetInfo(o->hSprite, &info);
    int pitch = 0, height = 0;
    uint32_t* q = Kuv().KuvSpriteLock(o->hSprite, &pitch, &height);
    if (!q) return 0;
    // Limits the work to the image's own columns: width 100 in a pitch of 128 gives 100. The pitch
    // is the upper bound, and also the fallback when the info holds no positive width.
    const int width = info.imageWidth > 0 ? std::min(info.imageWidth, pitch) : pitch;
    AdvUpdateArgb(q, pitch, width, height, a[1], a[2], a[3], a[4], uint32_t(a[5]));
    Kuv().KuvSpriteUnlock(o->hSprite);
  }
  CommandTrace("sp_update_argb  %d, (%d,%d),(%d,%d),%X", a[0], a[1], a[2], a[3], a[4], uint32_t(a[5]));
  return 1;
}

int SpGetPixel(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  // Set first, so a refused layer, a missing object or skipping leaves 0 as the answer.
  AdvSetResult(ctx, 0);
  if (!GraphLayerOk(layer)) return 0;
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  if (!o) {
    CommandTrace("error, sp_get_pixel  %d, %d, %d", layer, x, y);
    return 0;
  }
  if (!GraphSkipping(ctx)) AdvSetResult(ctx, int32_t(Kuv().KuvGetPixel(o->hSprite, x, y)));
  CommandTrace("sp_get_pixel  %d, %d, %d", layer, x, y);
  return 1;
}

int SpSetPixel(GameContext* ctx) {
  const int32_t layer = AdvArgPop(ctx), x = AdvArgPop(ctx), y = AdvArgPop(ctx);
  const uint32_t colour = uint32_t(AdvArgPop(ctx));
  if (!GraphLayerOk(layer)) return 0;
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  if (!o) {
    CommandTrace("error, sp_set_pixel  %d, %d, %d, (hex)%08X", layer, x, y, colour);
    return 0;
  }
  // While skipping the pixel is left alone, but the command is still traced and succeeds.
  if (!GraphSkipping(ctx)) Kuv().KuvSetPixel(o->hSprite, x, y, colour);
  CommandTrace("sp_set_pixel  %d, %d, %d, (hex)%08X", layer, x, y, colour);
  return 1;
}

int SpStretchblt(GameContext* ctx) {
  int32_t a[12];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  if (!GraphLayerOk(a[0]) || !GraphLayerOk(a[5])) return 0;
  // The last argument is held to the slot range, -1 included, and a bad one stops the command
  // before any pixel changes. The stretch itself is done at once and kept in no slot.
  if (a[11] < -1 || a[11] >= kLayerChildOpCount) {
    CommandTraceTo(0, SJ("graph error : 範囲外の値を指定しています。no = %d").c_str(), a[11]);
    return 0;
  }
  const GraphicObject* d = GraphLayerObject(ctx, a[0]);
  const GraphicObject* s = GraphLayerObject(ctx, a[5]);
  if (d && s && !GraphSkipping(ctx))
    Kuv().KuvSpriteStretchBlt(d->hSprite, a[1], a[2], a[3], a[4], s->hSprite, a[6], a[7], a[8], a[9]);
  CommandTrace("sp_stretchblt %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d", a[0], a[1], a[2], a[3], a[4], a[5], a[6],
               a[7], a[8], a[9], a[10]);
  return 1;
}

int SpApplyAlphaMask(GameContext* ctx) {
  int32_t a[10];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  if (!GraphLayerOk(a[0]) || !GraphLayerOk(a[5])) return 0;
  const GraphicObject* d = GraphLayerObject(ctx, a[0]);
  const GraphicObject* m = GraphLayerObject(ctx, a[5]);
  // A missing object on either side skips the call but still returns 1. The mask's four numbers
  // are passed as floats, the destination's as integers.
  if (d && m && !GraphSkipping(ctx))
    Kuv().KuvSpriteApplyAlphaMask(d->hSprite, a[1], a[2], a[3], a[4], m->hSprite, float(a[6]), float(a[7]),
                                  float(a[8]), float(a[9]));
  CommandTrace("sp_apply_alpha_mask %d, %d, %d, %d, %d, %d, %d, %d, %d, %d", a[0], a[1], a[2], a[3], a[4], a[5], a[6],
               a[7], a[8], a[9]);
  return 1;
}

int SpDisplacementMap(GameContext* ctx) {
  int32_t a[15];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  // Three layers take part, each followed by its own four numbers: the destination at 0, a second
  // at 5 and a third at 10. All three must be valid, and all three need an object for the call to
  // be made.
  if (!GraphLayerOk(a[0]) || !GraphLayerOk(a[5]) || !GraphLayerOk(a[10])) return 0;
  const GraphicObject* d = GraphLayerObject(ctx, a[0]);
  const GraphicObject* s = GraphLayerObject(ctx, a[5]);
  const GraphicObject* m = GraphLayerObject(ctx, a[10]);
  if (d && s && m && !GraphSkipping(ctx))
    Kuv().KuvSpriteDisplacementMap(d->hSprite, a[1], a[2], a[3], a[4], s->hSprite, a[6], a[7], a[8], a[9],
                                   m->hSprite, a[11], a[12], a[13], a[14]);
  CommandTrace("sp_displacement_map dst=(%d, %d), (%d, %d), mask=(%d, %d), scale(%d,%d), src=%d, (%d,%d), uv(%d,%d)",
               a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12]);
  return 1;
}

int SpSwirlBlur(GameContext* ctx) {
  int32_t a[8];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  if (!GraphLayerOk(a[0]) || !GraphLayerOk(a[1])) return 0;
  const GraphicObject* d = GraphLayerObject(ctx, a[0]);
  const GraphicObject* s = GraphLayerObject(ctx, a[1]);
  // Tested ahead of skipping, so a missing sprite fails even while the script is skipped.
  if (!d || !s || !d->hSprite || !s->hSprite) return 0;
  if (GraphSkipping(ctx)) return 1;
  // The rectangle wants edges, not sizes: x 10 with width 20 gives a right edge of 30. The sum is
  // made in 64 bits because a signed 32-bit overflow would be undefined.
  const KuvRect rect{a[2], a[3], int32_t(int64_t(a[2]) + a[4]), int32_t(int64_t(a[3]) + a[5])};
  // The script has integers only, so these two are given in ten-thousandths: 5000 becomes 0.5.
  Kuv().KuvSpriteSwirlBlur(d->hSprite, s->hSprite, &rect, float(a[6]) / 10000.0f, float(a[7]) / 10000.0f);
  return 1;
}

int SpWallSpriteEffect(GameContext* ctx) {
  int32_t a[6];
  for (int32_t& v : a) v = AdvArgPop(ctx);
  if (!GraphLayerOk(a[0]) || !GraphLayerOk(a[1])) return 0;
  const GraphicObject* d = GraphLayerObject(ctx, a[0]);
  const GraphicObject* s = GraphLayerObject(ctx, a[1]);
  // An empty layer and an object without a sprite are both failures, told apart by their traces,
  // and both are tested before skipping.
  if (!d || !s) {
    CommandTrace("error: sp_wall_sprite_effect(%d, %d, %d, %d, %d)", a[0], a[1], a[2], a[3], a[4]);
    return 0;
  }
  if (!d->hSprite || !s->hSprite) {
    CommandTrace("error: sprite null , sp_wall_sprite_effect(%d, %d, %d, %d, %d)", a[0], a[1], a[2], a[3], a[4]);
    return 0;
  }
  if (GraphSkipping(ctx)) return 1;
  // The last two arguments are in thousandths here, so 1500 becomes 1.5.
  Kuv().KuvSpriteWallSpringEffect(d->hSprite, s->hSprite, a[2], a[3], float(a[4]) / 1000.0f, float(a[5]) / 1000.0f);
  return 1;
}

}  // namespace

// Recording and immediate commands are entered alike; whether a slot is kept is decided inside
// each handler.
void RegisterGraphPixelCommands(CommandTable& table) {
  table.Set(CMD_sp_mix_file_to_sprite, SpMixFileToSprite);
  table.Set(CMD_sp_bitblt, SpBitblt);
  table.Set(CMD_sp_bitblt_file, SpBitbltFile);
  table.Set(CMD_sp_set_mask, SpSetMask);
  table.Set(CMD_sp_boxblur, SpBoxblur);
  table.Set(CMD_sp_channel_copy, SpChannelCopy);
  table.Set(CMD_sp_delete_no_alpha, SpDeleteNoAlpha);
  table.Set(CMD_sp_delete_no_alpha255, SpDeleteNoAlpha255);
  table.Set(CMD_sp_gaussblur, SpGaussblur);
  table.Set(CMD_sp_alpha_copy, SpAlphaCopy);
  table.Set(CMD_sp_motionblur, SpMotionblur);
  table.Set(CMD_sp_mix_file_to_sprite_ex, SpMixFileToSpriteEx);
  table.Set(CMD_sp_set_mask2, SpSetMask2);
  table.Set(CMD_sp_set_mask_ex, SpSetMaskEx);
  table.Set(CMD_sp_boxfill, SpBoxfill);
  table.Set(CMD_sp_circle_fill, SpCircleFill);
  table.Set(CMD_sp_waveform_warp, SpWaveformWarp);
  table.Set(CMD_sp_channel_copy_ex, SpChannelCopyEx);
  table.Set(CMD_sp_cleaning_alpha_rgb, SpCleaningAlphaRgb);
  table.Set(CMD_sp_fill_alpha, SpFillAlpha);
  table.Set(CMD_sp_update_argb, SpUpdateArgb);
  table.Set(CMD_sp_get_pixel, SpGetPixel);
  table.Set(CMD_sp_set_pixel, SpSetPixel);
  table.Set(CMD_sp_stretchblt, SpStretchblt);
  table.Set(CMD_sp_apply_alpha_mask, SpApplyAlphaMask);
  table.Set(CMD_sp_displacement_map, SpDisplacementMap);
  table.Set(CMD_sp_swirl_blur, SpSwirlBlur);
  table.Set(CMD_sp_wall_sprite_effect, SpWallSpriteEffect);
}
