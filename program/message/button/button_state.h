// The records of the button groups and the system buttons, as they lie in
// the game state. Objects are named by their 32-bit graphic-object id (kind
// 2: group g, button i), never by address, so the records keep one layout in
// memory and in the button save block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kuv/include/kuv.h"

constexpr int kButtonGroupCount = 16;
constexpr int kButtonSlotCount = 128;
constexpr int kButtonStyleCount = 6;
constexpr int kSystemButtonCount = 32;

// Button flags bit 0: the button neither clicks nor hovers.
constexpr uint32_t kButtonDisabled = 1u;

struct ButtonRecord {
  uint32_t object;  // graphic-object id of group g, index i; 0 = empty slot
  uint32_t clickLabel;
  uint32_t hoverLabel;
  uint32_t leaveLabel;
  uint32_t spare;
  int32_t link;
  int32_t tips;
  uint32_t flags;
};
static_assert(sizeof(ButtonRecord) == 32);

struct ButtonGroup {
  int32_t used;
  int32_t slideEnded;
  int32_t locked;
  uint32_t lockTime;  // 0xFFFFFFFF = until unlocked
  uint32_t lockSince;
  int32_t lastClicked;
  int32_t lastHovered;
  int32_t lastLeft;
  KuvHandle buttonSet;
  int32_t hovered;  // slot whose hover ran and whose leave has not; -1 none
  uint32_t hoverSoundName;
  uint32_t clickSoundName;
  ButtonRecord records[kButtonSlotCount];
  uint32_t hoveredObject;  // object id of the hovered slot; 0 none
  SpriteInfo hoveredInfo;  // its sprite's settings before the hover look
  int32_t styles[kButtonStyleCount];
  int32_t toggle;
  uint8_t reserved[1084];
};
static_assert(sizeof(ButtonGroup) == 5632 && offsetof(ButtonGroup, records) == 48);
static_assert(offsetof(ButtonGroup, hoveredInfo) == 4148 && offsetof(ButtonGroup, styles) == 4520);

// The header is the engine's (AdvButtonHeaderGet / Put): key-release mode,
// the input lock (a length of -1 has no end) and the run-skip switch.
struct ButtonSystem {
  int32_t keyReleaseMode;
  uint32_t lockStart;
  int32_t lockLength;
  int32_t runSkip;
  ButtonGroup groups[kButtonGroupCount];
};
static_assert(sizeof(ButtonSystem) == 16 + 16 * 5632 && offsetof(ButtonSystem, groups) == 16);

struct SystemButtonEntry {
  int32_t set;
  int32_t enabled;
  uint32_t repeatMask;
  uint32_t label;  // code offset; 0 = none
};
static_assert(sizeof(SystemButtonEntry) == 16 && offsetof(SystemButtonEntry, enabled) == 4);

struct SystemButtonTable {
  SystemButtonEntry entries[kSystemButtonCount];
};
static_assert(sizeof(SystemButtonTable) == 32 * 16);
