// The start the message benchmarks share: the headless software platform,
// a zero-filled game state and the text settings at their defaults.
#pragma once
#include <cstdio>
#include <cstdlib>

#include "bench/support/software_platform.h"
#include "program/engine/state/game_state.h"
#include "program/message/window/text_settings.h"

struct MessageBench {
  SoftwarePlatform platform;
  GameState* state = nullptr;
  MessageBench() {
    if (!platform.list) {
      std::fprintf(stderr, "the platform did not start\n");
      return;
    }
    state = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
    AdvTextSettingsReset(true);
  }
  ~MessageBench() { std::free(state); }
  MessageBench(const MessageBench&) = delete;
  MessageBench& operator=(const MessageBench&) = delete;
};
