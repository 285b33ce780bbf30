// Loads the input as an .ani program for one layer object and runs 120
// frames of the player's pass on the platform double with a served clock,
// started normally or under scene skip; every program ends released, with
// nothing left allocated.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "program/engine/state/game_state.h"
#include "program/graphics/anim/ani_player.h"
#include "program/graphics/later/later_entries.h"
#include "program/graphics/layer/layer.h"
#include "program/graphics/object/graphic_object.h"
#include "tests/support/fake_kuv.h"

namespace {

std::string g_folder;

void Cleanup() {
  unlink((g_folder + "/fuzz.ani").c_str());
  rmdir(g_folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) {
    char tmpl[] = "/tmp/ani_fuzz_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_folder = tmpl;
    std::atexit(Cleanup);
  }
  {
    std::ofstream f(g_folder + "/fuzz.ani", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  static auto* gs = static_cast<GameState*>(std::calloc(1, sizeof(GameState)));
  GameContext* ctx = &gs->ctx;
  FakeKuv kuv;
  kuv.ServeLists();
  kuv.ServeSprites();
  kuv.ServeClock();
  kuv.ServeFilesFrom(g_folder);
  kuv.table.KuvRandom = [] { return 12345; };
  AdvGraphicLaterReset();
  AdvGraphicModuleInit(ctx, false);
  // The first input byte picks scene skip, so that both paths are reached.
  ctx->state.sceneSkip = size > 0 && (data[0] & 1) ? 1 : 0;
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 3);
  o->hSprite = kuv.table.KuvSpriteCreate(kuv.renderList, 64, 32, 0);
  if (AdvAnimLoad("fuzz", o)) AdvAnimPlayerStart(o->dwAnimeNo);
  for (int frame = 0; frame < 120; ++frame) {
    kuv.now += 16;
    AdvGraphicClearFrameChannels();
    AdvAnimPass();
    if (AdvAnimStepCount(1) > kAniStepLimit) std::abort();
  }
  AdvAnimReleaseAll();
  AdvGraphicRelease(o);
  AdvGraphicModuleInit(nullptr, false);
  if (kuv.liveBlocks != 0) std::abort();
  return 0;
}
