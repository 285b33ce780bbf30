// Shared pieces of the engine tests: a heap GameState, a scratch folder and
// builder-made images served through the platform double.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/bytes.h"
#include "tools/scriptbuild/builder.h"
#include "tests/support/fake_kuv.h"
#include "tests/support/temp_folder.h"
#include "program/engine/state/game_state.h"
#include "program/engine/state/script_load.h"

// GameState is big: always on the heap, zero-filled as the platform gives it.
struct GameStateFree {
  void operator()(GameState* gs) const {
    AdvScriptImagesRelease(&gs->ctx);
    std::free(gs);
  }
};
using GameStatePtr = std::unique_ptr<GameState, GameStateFree>;
inline GameStatePtr NewGameState() { return GameStatePtr(static_cast<GameState*>(std::calloc(1, sizeof(GameState)))); }

// Builds a source into the folder; fails the test on a builder error.
inline scriptbuild::Image BuildInto(const std::string& folder, const std::string& source, bool scramble = false) {
  scriptbuild::Image image;
  std::string error;
  scriptbuild::Options options;
  options.scramble = scramble;
  EXPECT_TRUE(scriptbuild::Build(source, &image, &error, options)) << error;
  EXPECT_TRUE(scriptbuild::WriteImage(image, folder, &error)) << error;
  return image;
}

inline uint32_t Le32(const std::string& bytes, size_t at) { return host::LoadLe32(bytes.data() + at); }

// A game state with a builder-made image loaded through the platform double.
struct LoadedScript {
  FakeKuv kuv;
  TempFolder folder;
  GameStatePtr gs = NewGameState();
  scriptbuild::Image image;
  GameContext* ctx = &gs->ctx;

  explicit LoadedScript(const std::string& source, bool scramble = false) {
    image = BuildInto(folder.path(), source, scramble);
    kuv.ServeFilesFrom(folder.path());
    EXPECT_EQ(AdvScriptLoad(ctx), 1);
  }
};
