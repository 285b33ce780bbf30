// The link words of the page on screen (<dN>word</d>) and the two script
// hooks they call. Not saved. Included by game_state.h.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kTipLinkCount = 32;
constexpr int kTipTextSize = 2047;

struct TipRect {
  int32_t left, top, right, bottom;
};

struct TipLink {
  int32_t number;  // N of <dN>, -1 when absent
  TipRect first;
  TipRect second;  // when split by a line break
  int32_t endFontSize;
  int32_t endLineHeight;
  uint8_t split;
  uint8_t splitPad[3];
  int32_t fontType, fontSize, fontEffect;  // at the link's start
  char whole[kTipTextSize];
  char firstText[kTipTextSize];
  char secondText[kTipTextSize];
  uint8_t tailPad[3];
};
static_assert(sizeof(TipLink) == 6204 && offsetof(TipLink, whole) == 60);

struct TipsState {
  int32_t count;  // links recorded since the last reset, 0-31
  uint32_t pageLabel;   // code offsets, 0 = none
  uint32_t leaveLabel;
  uint8_t hasLinkWords;
  uint8_t linksPending;
  uint8_t markPad[2];
  TipLink links[kTipLinkCount];
  uint8_t pageHookMark;  // also the pause switch of tips_pause
  uint8_t colourSwitch;
  uint8_t colourPad[2];
  uint32_t textColour;
  uint32_t edgeColour;
  uint8_t reserved[4];  // keeps the block's place in the game state
};
static_assert(offsetof(TipsState, links) == 16 && offsetof(TipsState, pageHookMark) == 16 + 32 * 6204);
static_assert(sizeof(TipsState) == 198560);
