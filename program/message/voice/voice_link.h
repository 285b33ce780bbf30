// A page's voice: the synchronous link that starts it after the page is
// drawn, and the pre-load that prepares it on the work thread first.
#pragma once
#include <cstdint>

#include "program/engine/state/game_state.h"

// The voice operand of a page without a voice.
constexpr uint32_t kNoVoiceOperand = 0x0FFFFFFF;

// Decides whether the page's voice plays, starts it on slot 0 and records
// it in the window (voice name, page-flags bit 1) and the backlog line. A
// disabled character plays nothing and leaves the voices that play, yet the
// page counts as voiced.
void AdvTextVoiceLink(GameContext* ctx, uint32_t voiceOperand);

// 0 when a load job was posted to the work thread (the pending flag is
// set); 1 when the page can go on at once (no voice, or skipping: then the
// name is in the last-voice buffer).
int AdvVoicePreload(GameContext* ctx, uint32_t voiceOperand);
// The work-thread job: the voice worker runs AdvVoiceRead on the context.
void VoiceLoadWorkerEntry(void* worker);

// The name the job loads, and the voice name kept while skipping.
const char* AdvVoiceLoadedName();
const char* AdvVoiceLastName();
// The job's record (its flags and fade time start the slots).
struct VoiceLoadContext& AdvVoiceLoadContext();
