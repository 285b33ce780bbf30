/*
 * Carries out the pixel operations recorded in a layer's slots, with the layer's sprite as
 * destination. One switch maps a mode and its parameters to a platform call; the replay feeds it
 * the recorded slots in order, so later operations work on the pixels left by earlier ones. Image
 * operands are loaded as temporary sprites that live only for the operation, while layer operands
 * are looked up at the moment of use. Two further routines change a pixel buffer directly, for
 * alpha cleaning and channel scaling.
 */
#include "program/graphics/pixel/child_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/graphics/commands/graph_command_helpers.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "program/graphics/object/sprite_load.h"
#include "program/kuvapi/kuv_api.h"

namespace {

constexpr int kMaskPriority = 4999;

KuvHandle LayerSprite(GameContext* ctx, int32_t layer) {
  const GraphicObject* o = GraphLayerObject(ctx, layer);
  return o ? o->hSprite : 0;
}
// Kept apart from LayerSprite, whose 0 can mean either no object or an object without a sprite.
// Only a missing object makes a source unusable in the applier.
bool HasObject(GameContext* ctx, int32_t layer) { return GraphLayerObject(ctx, layer) != nullptr; }

// A temporary sprite of an image operand: the slot's name for a string
// variable, else the File.dat name; released when it goes out of scope.
struct TempSprite {
  KuvHandle h = 0;
  // The buffer starts zeroed and the copy leaves out the last byte of op.name, so the name stays
  // terminated. A failed load shows as h == 0, which callers test. Keep this a plain local: a copy
  // would release the same handle twice.
  TempSprite(GameContext* ctx, const LayerChildOp& op, int priority) {
    char name[33] = {};
    if (IsStringVarOperand(uint32_t(op.source)))
      std::memcpy(name, op.name, sizeof op.name - 1);
    else
      AdvGetFileName(ctx, name, uint32_t(op.source), 0);
    h = AdvSpriteLoad(name, GraphScreenWidth(), GraphScreenHeight(), priority);
  }
  ~TempSprite() {
    if (h) Kuv().KuvSpriteRelease(Kuv().KuvRenderGetActive(), h);
  }
};

// The mask file's pixels, copied row by row at the lock's pitch.
bool MaskBuffer(GameContext* ctx, const LayerChildOp& op, std::vector<uint32_t>* pixels, MaskImage* mask) {
  TempSprite file(ctx, op, kMaskPriority);
  if (!file.h) return false;
  KuvApi& kuv = Kuv();
  SpriteInfo info{};
  kuv.KuvSpriteGetInfo(file.h, &info);
  int pitch = 0, height = 0;
  const uint32_t* locked = kuv.KuvSpriteLock(file.h, &pitch, &height);
  if (!locked) return false;
  // An image width of 0 or less falls back to the pitch, and the clamp keeps a row copy from
  // reading past the locked row.
  const int width = std::clamp(info.imageWidth > 0 ? info.imageWidth : pitch, 0, pitch);
  height = std::max(height, 0);
  // The copy has no row padding: a 100 pixel wide image at pitch 128 takes 400 bytes per row, and
  // row 1 moves from pixel 128 to pixel 100. The mask only points into this vector, so the vector
  // must outlive it.
  pixels->assign(size_t(width) * size_t(height), 0);
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels->data() + size_t(y) * width, locked + size_t(y) * pitch, size_t(width) * 4);
  kuv.KuvSpriteUnlock(file.h);
  *mask = MaskImage{width, height, pixels->data()};
  return true;
}

int Mask(GameContext* ctx, KuvHandle dst, const LayerChildOp& op, bool second) {
  if (!dst) {
    CommandTrace("*** ERROR: layer is NULL");
    return 0;
  }
  // Declared here so that the mask's pixels last through the platform call; the temporary sprite
  // they came from is already released by then.
  std::vector<uint32_t> pixels;
  MaskImage mask{};
  if (!MaskBuffer(ctx, op, &pixels, &mask)) return 0;
  const int32_t* p = op.params;
  KuvApi& kuv = Kuv();
  return second ? kuv.KuvSpriteMaskAlpha2(dst, p[0], p[1], p[4], p[5], &mask, p[2], p[3])
                : kuv.KuvSpriteMaskAlpha(dst, p[0], p[1], p[4], p[5], &mask, p[2], p[3]);
}

}  // namespace

void AdvAlphaClean(uint32_t* pixels, int pitch, int height, int threshold) {
  if (threshold <= 0 || !pixels || pitch <= 0 || height <= 0) return;
  // The cap makes any threshold of 255 or more clear every alpha. The colour bits stay, and the
  // limit itself is included: threshold 10 clears alpha 0 to 10.
  const uint32_t limit = uint32_t(std::min(threshold, 255));
  uint32_t* end = pixels + size_t(pitch) * size_t(height);
  for (uint32_t* q = pixels; q != end; ++q)
    if ((*q >> 24) <= limit) *q &= 0x00FFFFFFu;
}

void AdvUpdateArgb(uint32_t* pixels, int pitch, int width, int height, int x, int y, int w, int h, uint32_t factors) {
  if (!pixels) return;
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  // Summed in 64 bits so that x + w cannot overflow. A rectangle wholly outside ends up with x1 <=
  // x0 or y1 <= y0, and the loops do nothing.
  const int64_t x1 = std::min<int64_t>(int64_t(x) + w, std::min(width, pitch));
  const int64_t y1 = std::min<int64_t>(int64_t(y) + h, height);
  // One product table per channel; a factor byte of 0xFF keeps its channel.
  uint32_t table[4][256];
  for (int c = 0; c < 4; ++c) {
    const uint32_t f = ((factors >> (8 * c)) & 0xFFu) * 257u;
    // Factor 0x80 becomes 32896, so value 200 gives 200 x 32896 >> 16 = 100. Factor 0xFF would
    // turn 255 into 254 by the same sum, hence its own case. Entries are already shifted to their
    // channel's byte, so four lookups can simply be ORed.
    for (uint32_t v = 0; v < 256; ++v) table[c][v] = (f == 0xFFu * 257u ? v : (v * f) >> 16) << (8 * c);
  }
  for (int64_t row = y0; row < y1; ++row) {
    uint32_t* q = pixels + row * pitch;
    for (int64_t col = x0; col < x1; ++col) {
      const uint32_t v = q[col];
      q[col] = table[0][v & 0xFFu] | table[1][(v >> 8) & 0xFFu] | table[2][(v >> 16) & 0xFFu] | table[3][v >> 24];
    }
  }
}

int AdvChildOpApply(GameContext* ctx, int32_t layer, uint32_t mode, const LayerChildOp& op) {
  if (GraphSkipping(ctx)) return 1;
  KuvApi& kuv = Kuv();
  const KuvHandle dst = LayerSprite(ctx, layer);
  const int32_t* p = op.params;
  // The source layer, for the modes that read one.
  auto source = [&](int32_t n, KuvHandle* out) {
    // Bounds come first, because the lookup is only meant for layers in the table. On false the
    // calling modes return 1, so an absent source counts as a finished operation.
    if (n < 0 || n >= kLayerCount || !HasObject(ctx, n)) return false;
    *out = LayerSprite(ctx, n);
    return true;
  };
  KuvHandle src = 0;
  switch (mode) {
    case kChildMix:
    case kChildMixEx:
    case kChildCopyFile: {
      TempSprite file(ctx, op, 0);
      // A file that does not load is a failure for the mixes but not for the plain copy, which
      // also ignores the result of the copy call.
      if (!file.h) return mode == kChildCopyFile ? 1 : 0;
      if (mode == kChildCopyFile) {
        kuv.KuvCopySpriteToSpriteRGB(dst, p[0], p[1], file.h, p[2], p[3], p[4], p[5]);
        return 1;
      }
      if (mode == kChildMix) return kuv.KuvMixSpriteToSprite(dst, p[0], p[1], p[4], p[5], file.h, p[2], p[3]);
      const SpriteMixRecord mix{dst, p[0], p[1], p[4], p[5], file.h, p[2], p[3]};
      return kuv.KuvMixSpriteToSpriteEx(&mix);
    }
    case kChildCopy:
      if (!source(op.source, &src)) return 1;
      return kuv.KuvCopySpriteToSpriteRGB(dst, p[0], p[1], src, p[2], p[3], p[4], p[5]);
    case kChildMask:
    case kChildMask2:
      return Mask(ctx, dst, op, mode == kChildMask2);
    case kChildBoxBlur:
      if (!source(op.source, &src)) return 1;
      return kuv.KuvBoxBlurFilter(dst, src, p[1], p[2], p[3]);
    case kChildChannel:
      if (!source(op.source, &src)) return 1;
      return kuv.KuvCopySpriteToSpriteChannel(dst, p[0], p[1], p[6], src, p[2], p[3], p[4], p[5], p[7]);
    case kChildDeleteNoAlpha:
      return kuv.KuvSpriteDeleteNoAlpha(dst, p[0], p[1], p[4], p[5]);
    case kChildDeleteNoAlpha255:
      return kuv.KuvSpriteDeleteNoAlpha255(dst, p[0], p[1], p[4], p[5]);
    case kChildGaussBlur:
      if (!source(op.source, &src)) return 1;
      return kuv.KuvGaussianBlurFilter(dst, src, p[1]);
    case kChildAlphaCopy:
      if (!source(op.source, &src)) return 1;
      return kuv.KuvAlphaCopyFilter(dst, src, std::clamp(p[1], 0, 255));
    case kChildMotionBlur: {
      if (!source(op.source, &src)) return 1;
      // A full turn is 4096 units. The remainder keeps the sign of a negative angle, so it is
      // shifted up once more: -1024 becomes 3072, or 1.5 pi.
      const int32_t turn = ((p[2] % 4096) + 4096) % 4096;
      return kuv.KuvMotionBlurFilter(dst, src, p[1], double(turn) * M_PI / 2048.0, p[3]);
    }
    case kChildMaskEx:
      // The operand packs two values: 0x00050002 names layer 5 and passes 2 as the last argument.
      // A negative operand gives a negative layer, which the source check refuses.
      if (!source(op.source >> 16, &src)) return 1;
      return kuv.KuvSpriteMaskAlphaEx(dst, p[0], p[1], p[4], p[5], src, p[2], p[3], op.source & 0xFFFF);
    case kChildListAdd:
      if (!source(op.source, &src)) return 1;
      kuv.KuvTargetRenderListAdd(src);
      return 1;
    case kChildListDraw:
      // Has to come before the list is drawn. The drawn result is then copied into the
      // destination, which stays untouched when the draw fails.
      AdvRenderSourcesFinish(ctx, layer);
      if (!kuv.KuvTargetRenderListDraw()) return 0;
      kuv.KuvSpriteRenderCopy(dst);
      return 1;
    case kChildBoxFill:
      return kuv.KuvSpriteBoxFill(dst, p[0], p[1], p[4], p[5], uint32_t(p[2]));
    case kChildCircleFill:
      return kuv.KuvSpriteCircleFill(dst, p[0], p[1], p[4], uint32_t(p[5]));
    case kChildWaveform:
      if (!source(op.source, &src)) return 1;
      return kuv.KuvSpriteWaveformWarp(dst, src, float(p[0]) / 1000.0f, float(p[1]), float(p[2]),
                                       float(p[3]) / 10000.0f, float(p[4]), p[5]);
    case kChildChannelEx: {
      if (!source(op.source, &src)) return 1;
      // Built from position and size: 10, 20 with 30 x 40 gives the corners 10, 20, 40, 60. The
      // 64-bit sum avoids signed overflow.
      const KuvRect rect{p[0], p[1], int32_t(int64_t(p[0]) + p[4]), int32_t(int64_t(p[1]) + p[5])};
      return kuv.KuvChannelCopyEx(dst, &rect, p[6], src, p[2], p[3], p[7], op.extra);
    }
    case kChildAlphaClean: {
      if (!dst) return 0;
      // Nothing to clean, so the sprite is not locked at all.
      if (p[0] <= 0) return 1;
      int pitch = 0, height = 0;
      uint32_t* pixels = kuv.KuvSpriteLock(dst, &pitch, &height);
      if (!pixels) return 0;
      AdvAlphaClean(pixels, pitch, height, p[0]);
      kuv.KuvSpriteUnlock(dst);
      return 1;
    }
    default:
      return 1;
  }
}

void AdvChildOpsReplay(GameContext* ctx, int32_t layer) {
  if (layer < 0 || layer >= kLayerCount) return;
  for (int s = 0; s < kLayerChildOpCount; ++s) {
    // A copy, so the operation's operands stay fixed while it is applied.
    const LayerChildOp op = ctx->layers[layer].childOps[s];
    const uint32_t mode = op.mode & ~kChildLinkBit;
    if (mode == 0 || mode > kChildModeLast) continue;
    // Sources are layers except for file operands and the mask-layer word.
    const bool fileSource = mode == kChildMix || mode == kChildMixEx || mode == kChildCopyFile ||
                            mode == kChildMask || mode == kChildMask2;
    const int32_t sourceLayer = mode == kChildMaskEx ? op.source >> 16 : op.source;
    // This also covers modes that read no source, such as the fills: their recorded source word
    // must still be a valid layer number for them to be replayed.
    if (!fileSource && (sourceLayer < 0 || sourceLayer >= kLayerCount)) continue;
    // Only an add in slot 0 starts a fresh list; adds in later slots append to what is there.
    if (mode == kChildListAdd && s == 0) Kuv().KuvTargetRenderListClear();
    AdvChildOpApply(ctx, layer, mode, op);
  }
}
