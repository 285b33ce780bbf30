// What the other parts of the message module read and set of the window
// record, the speaker colours of the SystemRecord, the buffers of reveal
// masks, and the window's trace line.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "program/engine/state/game_state.h"

inline TextWindow& AdvTextWindow(GameContext* ctx) { return ctx->textWindow; }

inline uint32_t AdvTextModeWord(const GameContext* ctx) { return ctx->textWindow.modeWord; }
inline void AdvTextModeWordSet(GameContext* ctx, uint32_t mode) { ctx->textWindow.modeWord = mode; }
inline bool AdvTextVisibleIs(const GameContext* ctx) { return ctx->textWindow.visible != 0; }
inline void AdvTextVisibleSet(GameContext* ctx, bool visible) { ctx->textWindow.visible = visible ? 1 : 0; }
// The window's button group, -1 for none.
inline int32_t AdvTextButtonGroup(const GameContext* ctx) {
  uint16_t g = ctx->textWindow.buttonGroup;
  return g == kTextNoButtonGroup ? -1 : int32_t(g);
}
inline void AdvTextButtonGroupSet(GameContext* ctx, int32_t group) {
  ctx->textWindow.buttonGroup = uint16_t(group);
}
inline bool AdvTextAdvanceRequestIs(const GameContext* ctx) { return ctx->textWindow.advanceRequest != 0; }
inline void AdvTextAdvanceRequestSet(GameContext* ctx, bool on) { ctx->textWindow.advanceRequest = on ? 1 : 0; }

// The name, page and voice texts, up to their terminators (never past their
// fields).
std::string_view AdvTextNameOf(const GameContext* ctx);
std::string_view AdvTextPageOf(const GameContext* ctx);
std::string_view AdvTextVoiceOf(const GameContext* ctx);
// Replace them, cut at a character boundary to what the field holds.
void AdvTextNameSet(GameContext* ctx, std::string_view text);
void AdvTextPageSet(GameContext* ctx, std::string_view text);
void AdvTextVoiceSet(GameContext* ctx, std::string_view text);

// Entry i (0-15) of the speaker colours; an index outside gives an unused
// entry and a set does nothing.
NameColourEntry AdvNameColourGet(const SystemRecord& system, int i);
void AdvNameColourSet(SystemRecord* system, int i, const NameColourEntry& entry);

// The buffers of reveal masks: ids with a generation, 0 = none. A fresh
// buffer is zero-filled; a stale or unknown id gives null and frees nothing.
uint32_t AdvMaskBufferAlloc(size_t bytes);
uint8_t* AdvMaskBufferData(uint32_t id);
size_t AdvMaskBufferSize(uint32_t id);
void AdvMaskBufferFree(uint32_t id);

// "name=%s / voice=%s / %s" to debug window 0.
void AdvDumpTextInfo(GameContext* ctx);
