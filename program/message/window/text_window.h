// The message window's record and the records that stand beside it: the
// per-sprite reveal mask and the speaker colours kept in the SystemRecord.
// The window's first 4180 bytes and its three text fields go into save files
// as they are, so every offset is fixed; the record holds no pointer (objects,
// tasks, animations and the mask's buffers are 32-bit ids).
//
// This header is included by game_state.h: it needs nothing but the integer
// types.
#pragma once
#include <cstddef>
#include <cstdint>

// The reveal mask of one revealed sprite. The two buffers are ids of buffers
// the message module owns (AdvMaskBufferAlloc), 0 = none.
struct TextRevealMask {
  int32_t ready;            // built for the current drawing
  uint32_t alphaBuffer;     // width x height bytes of glyph alpha
  uint32_t timeBuffer;      // width x height uint16 reveal times
  int32_t width;            // layout width rounded up to 4, plus 8
  int32_t height;           // layout height
  int32_t currentLineHeight;
  int32_t baseLineHeight;
  int32_t byteCount;        // width x height
};
static_assert(sizeof(TextRevealMask) == 32);

// A wait icon: its graphic object and its frame animation.
struct TextWaitIcon {
  uint32_t object;
  uint32_t animation;
};

constexpr int kTextNovelTextSize = 4096;
constexpr int kTextNameSize = 260;
constexpr int kTextPageSize = 4096;
constexpr int kTextVoiceSize = 32;
constexpr uint16_t kTextNoButtonGroup = 0xFFFF;

struct TextWindow {
  int32_t initialised;    // 1 after text_init
  int32_t novelMode;      // 0 normal, 1 novel page, 2 name sprite left alone
  int32_t iconPlacement;  // 1: the wait icons follow the end of the text
  int32_t fontSize;
  int32_t rubySize;  // 0 = no ruby line
  int32_t x, y;
  int32_t width;  // rounded up to a multiple of 4
  int32_t height;
  int32_t nameX, nameY;
  uint16_t buttonGroup;  // 0xFFFF = none
  uint16_t buttonGroupPad;
  int32_t novelX, novelY;
  int32_t novelWidth;
  int32_t novelBottom;
  int32_t nameLineFlag;
  int32_t nextBlockX, nextBlockY;
  int32_t iconAnchorX, iconAnchorY;
  char novelText[kTextNovelTextSize];
  int32_t visible;
  int32_t pageRead;
  int32_t advanceRequest;
  int32_t durationArgument;
  int32_t externalSwitch;
  uint32_t modeWord;
  uint32_t pageFlags;  // bit 0 the name was drawn, bit 1 the page has a voice
  uint32_t revealStart;
  int32_t revealDuration;
  int32_t elapsedOffset;
  int32_t waitLimit;
  uint32_t waitLimitStart;
  int32_t unused4228;
  int32_t textWidth;  // the reveal length of the page
  uint32_t voiceOperand, nameOperand, textOperand;
  uint32_t historyText;
  int32_t penEndX, penEndY;
  uint32_t revealTask;
  uint32_t nameObject;
  uint32_t textObject;
  uint32_t novelObject;
  uint32_t baseObject;
  TextWaitIcon waitIcons[3];  // click wait, skip, auto
  TextRevealMask revealMask;
  int32_t iconIndex;
  uint32_t textColour, edgeColour;
  uint32_t baseTextColour, baseEdgeColour;
  char nameText[kTextNameSize];
  char pageText[kTextPageSize];
  char voiceName[kTextVoiceSize];
};
static_assert(sizeof(TextWindow) == 8744);
static_assert(offsetof(TextWindow, novelMode) == 4 && offsetof(TextWindow, iconPlacement) == 8);
static_assert(offsetof(TextWindow, fontSize) == 12 && offsetof(TextWindow, rubySize) == 16);
static_assert(offsetof(TextWindow, x) == 20 && offsetof(TextWindow, y) == 24);
static_assert(offsetof(TextWindow, width) == 28 && offsetof(TextWindow, height) == 32);
static_assert(offsetof(TextWindow, nameX) == 36 && offsetof(TextWindow, nameY) == 40);
static_assert(offsetof(TextWindow, buttonGroup) == 44 && offsetof(TextWindow, buttonGroupPad) == 46);
static_assert(offsetof(TextWindow, novelX) == 48 && offsetof(TextWindow, novelY) == 52);
static_assert(offsetof(TextWindow, novelWidth) == 56 && offsetof(TextWindow, novelBottom) == 60);
static_assert(offsetof(TextWindow, nameLineFlag) == 64);
static_assert(offsetof(TextWindow, nextBlockX) == 68 && offsetof(TextWindow, nextBlockY) == 72);
static_assert(offsetof(TextWindow, iconAnchorX) == 76 && offsetof(TextWindow, iconAnchorY) == 80);
static_assert(offsetof(TextWindow, novelText) == 84 && offsetof(TextWindow, visible) == 4180);
static_assert(offsetof(TextWindow, pageRead) == 4184 && offsetof(TextWindow, advanceRequest) == 4188);
static_assert(offsetof(TextWindow, durationArgument) == 4192 && offsetof(TextWindow, externalSwitch) == 4196);
static_assert(offsetof(TextWindow, modeWord) == 4200 && offsetof(TextWindow, pageFlags) == 4204);
static_assert(offsetof(TextWindow, revealStart) == 4208 && offsetof(TextWindow, revealDuration) == 4212);
static_assert(offsetof(TextWindow, elapsedOffset) == 4216 && offsetof(TextWindow, waitLimit) == 4220);
static_assert(offsetof(TextWindow, waitLimitStart) == 4224 && offsetof(TextWindow, unused4228) == 4228);
static_assert(offsetof(TextWindow, textWidth) == 4232 && offsetof(TextWindow, voiceOperand) == 4236);
static_assert(offsetof(TextWindow, nameOperand) == 4240 && offsetof(TextWindow, textOperand) == 4244);
static_assert(offsetof(TextWindow, historyText) == 4248);
static_assert(offsetof(TextWindow, penEndX) == 4252 && offsetof(TextWindow, penEndY) == 4256);
static_assert(offsetof(TextWindow, revealTask) == 4260 && offsetof(TextWindow, nameObject) == 4264);
static_assert(offsetof(TextWindow, textObject) == 4268 && offsetof(TextWindow, novelObject) == 4272);
static_assert(offsetof(TextWindow, baseObject) == 4276 && offsetof(TextWindow, waitIcons) == 4280);
static_assert(offsetof(TextWindow, revealMask) == 4304 && offsetof(TextWindow, iconIndex) == 4336);
static_assert(offsetof(TextWindow, textColour) == 4340 && offsetof(TextWindow, edgeColour) == 4344);
static_assert(offsetof(TextWindow, baseTextColour) == 4348 && offsetof(TextWindow, baseEdgeColour) == 4352);
static_assert(offsetof(TextWindow, nameText) == 4356 && offsetof(TextWindow, pageText) == 4616);
static_assert(offsetof(TextWindow, voiceName) == 8712);
// What save files hold of the record as it is.
constexpr size_t kTextWindowSavedHead = 4180;

// One speaker colour of the NameColourTable, the SystemRecord's last 768
// bytes (16 entries from byte 48).
struct NameColourEntry {
  int32_t used;
  uint32_t textColour;
  uint32_t edgeColour;
  int32_t nameLength;
  char name[32];
};
static_assert(sizeof(NameColourEntry) == 48);
constexpr int kNameColourCount = 16;
constexpr size_t kNameColourTableAt = 48;
