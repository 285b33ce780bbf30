// The choice block's record, as it lies in the game context: the block's
// words, then the items as six parallel tables of 16 (background sprites,
// caption sprites, labels, rows, flags, caption texts). Labels are code
// offsets, sprites platform handles, so the record holds no address.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kuv/include/kuv.h"

constexpr int kChoiceItemCount = 16;
constexpr int kChoiceTextBytes = 260;

// Item flags.
constexpr uint32_t kChoiceShown = 0x1;    // an item without it takes no slot
constexpr uint32_t kChoiceEnabled = 0x2;  // an item without it is dimmed and never reacts

// The state word: this frame's result in the low half (0 none, n item n-1
// under the mouse, n | kChoiceDecided item n-1 decided), the previous
// frame's in the high half.
constexpr uint32_t kChoiceDecided = 0x200;

struct SelectState {
  int32_t visible;     // 1 while the block is up and reacts
  int32_t rowLock;     // every item uses rows 0 and 1
  int32_t count;       // items created by the current block
  int32_t focus;       // item the Up and Down keys moved to; -1 none
  uint32_t imageName;  // file-name operand of every item's background
  uint32_t normalColor;
  uint32_t hoverColor;
  uint32_t spareColor;  // kept and saved, never drawn
  uint32_t state;
  uint32_t decideLabel;  // code offsets; 0 = none
  uint32_t hoverLabel;
  uint32_t leaveLabel;
  KuvHandle backgrounds[kChoiceItemCount];
  KuvHandle captions[kChoiceItemCount];
  uint32_t labels[kChoiceItemCount];
  int32_t rows[kChoiceItemCount];
  uint32_t flags[kChoiceItemCount];
  char texts[kChoiceItemCount][kChoiceTextBytes];
  uint8_t unused[8192 - 48 - 5 * 4 * kChoiceItemCount - kChoiceItemCount * kChoiceTextBytes];
};
static_assert(sizeof(SelectState) == 8192 && offsetof(SelectState, backgrounds) == 48);
static_assert(offsetof(SelectState, texts) == 368);
