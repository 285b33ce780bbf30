// The pixel operations a layer records in its operation slots: one applier
// per mode, run by the command that records it and by the replay after a
// restore, so both change the pixels the same way.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// Operation modes of a slot's mode word.
enum GraphChildMode : uint32_t {
  kChildMix = 1,
  kChildCopy = 2,
  kChildCopyFile = 3,
  kChildMask = 4,
  kChildBoxBlur = 5,
  kChildChannel = 6,
  kChildDeleteNoAlpha = 7,
  kChildDeleteNoAlpha255 = 9,
  kChildGaussBlur = 10,
  kChildAlphaCopy = 12,
  kChildMotionBlur = 13,
  kChildMixEx = 14,
  kChildMask2 = 15,
  kChildMaskEx = 16,
  kChildListAdd = 17,
  kChildListDraw = 18,
  kChildBoxFill = 19,
  kChildCircleFill = 20,
  kChildWaveform = 21,
  kChildChannelEx = 22,
  kChildAlphaClean = 23,
};
constexpr uint32_t kChildModeLast = 23;

// Runs mode's applier for the given slot contents on layer. Returns the
// operation's result; 1 while fast-forwarding (no pixel work) and when a
// source layer has no object.
int AdvChildOpApply(GameContext* ctx, int32_t layer, uint32_t mode, const LayerChildOp& op);

// Replays slots 0-7 of layer in order; slots with sources outside the layer
// table or modes past the last are skipped.
void AdvChildOpsReplay(GameContext* ctx, int32_t layer);

// The alpha clean: every alpha <= threshold becomes 0; threshold <= 0 does
// nothing. Rows follow each other at the locked pitch.
void AdvAlphaClean(uint32_t* pixels, int pitch, int height, int threshold);
// Each channel times its factor byte (B bits 0-7 ... A bits 24-31) x 257 >> 16
// (a factor of 0xFF keeps the channel)
// over the rect, clipped to width x height.
void AdvUpdateArgb(uint32_t* pixels, int pitch, int width, int height, int x, int y, int w, int h, uint32_t factors);
