// The per-frame sound step, run by the main update after the scheduler.
#pragma once
#include "program/engine/state/game_state.h"

// Finished SEs released, BGM stopped sounds released and ramps stepped,
// then the voices and background voices.
void AdvSoundUpdate(GameContext* ctx);
// The voice and background-voice part of the step.
void AdvVoiceUpdate(GameContext* ctx);
