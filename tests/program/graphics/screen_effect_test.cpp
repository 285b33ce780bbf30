// Screen effects and layer fx over the platform double: scripts run by the
// VM, frames by the scheduler on the test clock with a served random
// sequence, and blocks 15 and 16 as bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host/format.h"
#include "program/engine/run/main_task.h"
#include "program/engine/save/snapshot.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/vm/command_table.h"
#include "program/graphics/effect/effect_module.h"
#include "program/graphics/effect/fx_records.h"
#include "program/graphics/effect/screen_effect.h"
#include "tests/program/graphics/display_fixture.h"
#include "tests/support/le_bytes.h"

#include <initializer_list>

namespace {

// Builds the expected bytes of a saved block, four per word with the lowest first: 0x15 becomes 15
// 00 00 00.
std::string LeWords(std::initializer_list<uint32_t> words) {
  std::string s;
  for (uint32_t w : words) Put32(s, w);
  return s;
}

// One recorded KuvSetFxEffect call. The holder's value and the parameter words are copied during
// the call, so a test can look at them after the caller's memory has changed or gone; without a
// block the words stay 0.
struct FxCall {
  uint32_t holder, flags;
  int command;
  uint32_t parameter;
  bool block;
  uint32_t words[3];
};

// Adds to the display fixture a recorder for the shader effect calls, platform entries that note
// sprite moves, and helpers that run single frames or single commands.
struct Effects : DisplayScript {
  // The list is static because the platform table holds plain function pointers: the lambdas put
  // there cannot capture the fixture. It outlives a test, so the constructor empties it.
  static std::vector<FxCall>& Fx() {
    static std::vector<FxCall> calls;
    return calls;
  }
  // The one answer to both state queries below: 1 stands for an effect still running, 0 for one
  // that is over.
  static int& FxState() {
    static int state = 0;
    return state;
  }

  explicit Effects(const std::string& source) : DisplayScript(source) {
    Fx().clear();
    FxState() = 0;
    // The fixture put the graphics module's later entries back to no-ops.
    AdvEffectHooksInstall(AdvEngineHooks());
    kuv.ServeMemory();
    KuvApi& t = kuv.table;
    t.KuvEffectEnableIs = [] { return 1; };
    t.KuvSetFxEffect = [](const uint32_t* holder, uint32_t flags, int command, uint32_t parameter, const void* block) {
      FxCall c{*holder, flags, command, parameter, block != nullptr, {}};
      // A stop passes no block, so the copy needs the null check. 12 bytes fill the three words.
      if (block) std::memcpy(c.words, block, 12);
      Fx().push_back(c);
      return 1;
    };
    t.KuvGetFxEffectState = [](const uint32_t*, uint32_t) { return FxState(); };
    t.KuvSpriteGetFxEffectState = [](KuvHandle) { return FxState(); };
    // Moves are noted as text on the sprite, such as "Offset 3 -2", and HasOp looks for them by
    // their beginning.
    t.KuvSpriteSetOffsetPos = [](KuvHandle h, int x, int y) {
      if (FakeKuv::Sprite* s = FakeKuv::Current()->SpriteOf(h)) s->ops.push_back(host::Format("Offset %d %d", x, y));
      return 1;
    };
    t.KuvSpriteRectSetPos = [](KuvHandle h, int c, int r) {
      if (FakeKuv::Sprite* s = FakeKuv::Current()->SpriteOf(h)) s->ops.push_back(host::Format("Cell %d %d", c, r));
      return 1;
    };
    // The copy is a blank sprite of the destination rect's size. Its width is enough to check the
    // scaling of the petals; the source's pixels are not taken over.
    t.KuvSpriteCopy = [](KuvHandle list, KuvHandle, const KuvRect*, const KuvRect* dst, int priority) {
      return FakeKuv::Current()->table.KuvSpriteCreate(list, dst->right - dst->left, dst->bottom - dst->top,
                                                       priority);
    };
    kuv.loadable["SNOW.qim"] = {24, 24};
    kuv.loadable["PETAL.qim"] = {32, 256};
  }
  // The fx records are reached without a context and so outlast the fixture. This body runs before
  // the base class is torn down, while ctx and the platform double still exist.
  ~Effects() { AdvFxReset(ctx); }

  // One frame as the main task runs it: channels cleared, the scheduler.
  void Frame(uint32_t step = 16) {
    // The clock moves first, so the scheduler sees the new time. Clearing the channels before it
    // means that a shake pair seen after Frame was written in that same frame.
    kuv.now += step;
    AdvEngineHooks().graphic.clearFrameChannels(ctx);
    AdvScheduler(ctx);
  }
  GraphicObject* Put(int layer) {
    GraphicObject* o = AdvGraphicAlloc(kSectionLayer, layer);
    o->hSprite = kuv.table.KuvSpriteCreate(kuv.renderList, 64, 64, 0);
    AdvLayerAttach(&ctx->layers[layer], o);
    return o;
  }
  // Calls a command's handler directly, past the VM. The arguments are given in the order the
  // handler pops them and are pushed from the back: {1, 200} pushes 200, then 1, and the handler
  // gets 1 first.
  int Run(uint32_t code, std::vector<int32_t> popOrder) {
    for (auto it = popOrder.rbegin(); it != popOrder.rend(); ++it) AdvArgPush(ctx, *it);
    return AdvCommandTable().Find(code)(ctx);
  }
  std::pair<int, int> Shake(GraphicObject* o) { return {o->frame.shake[0], o->frame.shake[1]}; }
  // Counts the sprites alive in the double; tests compare it with an earlier count to see that
  // everything was released.
  int Live() { return int(kuv.sprites.size()); }
  // The handle must belong to a live sprite, since the result of SpriteOf is used without a check.
  bool HasOp(KuvHandle h, const std::string& prefix) {
    for (const std::string& op : kuv.SpriteOf(h)->ops)
      if (op.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

TEST(ScreenShake, OffsetsNarrowToZeroAndTheEndClearsEveryLayerAndLetsTheScriptOn) {
  Effects e("shake 2, 10, 1000, 0\nmov W1, 1\nend\n");
  GraphicObject* shaken = e.Put(0);
  GraphicObject* still = e.Put(1);
  e.ctx->layers[1].flags |= kLayerNoScreenShake;
  e.kuv.ServeRandom({0, 19, 5, 7});
  e.Step();
  EXPECT_EQ(e.W(1), 0) << "the shake holds the script";
  EXPECT_EQ(e.ctx->effects.waitBits, kEffectShakeBit);
  // At its start d = 20: offsets r mod 20 - 10.
  AdvScreenEffectUpdate(e.ctx);
  // The served numbers 0 and 19 give 0 % 20 - 10 = -10 and 19 % 20 - 10 = 9, the two ends of the
  // range.
  EXPECT_EQ(e.Shake(shaken), std::make_pair(-10, 9));
  EXPECT_EQ(e.Shake(still), std::make_pair(0, 0));
  // Half way d = 10.
  e.kuv.now += 500;
  // Rewinds the served sequence to its second number, so that this update draws 19 and 5 whatever
  // was drawn before.
  e.kuv.randomNext = 1;
  AdvScreenEffectUpdate(e.ctx);
  EXPECT_EQ(e.Shake(shaken), std::make_pair(19 % 10 - 5, 5 - 5));
  // A leftover on the layer that takes no part in the shake; it too must read 0 after the last
  // frame.
  still->frame.shake[0] = 3;
  e.Frame(500);
  EXPECT_EQ(e.Shake(shaken), std::make_pair(0, 0));
  EXPECT_EQ(e.Shake(still), std::make_pair(0, 0));
  EXPECT_EQ(e.ctx->effects.activeBits, 0);
  EXPECT_EQ(e.W(1), 1) << "the script goes on in the frame of the end";
}

TEST(ScreenShake, EndlessShakeLetsTheScriptGoAndEffectStopFadesIt) {
  // A duration of -1 has no end, so the command must not hold the script: W1 is set in the very
  // step that starts the shake.
  Effects e("shake 1, 4, -1, 2\nmov W1, 1\nend\n");
  GraphicObject* a = e.Put(0);
  GraphicObject* b = e.Put(2);
  e.kuv.ServeRandom({3, 6, 1});
  e.Step();
  EXPECT_EQ(e.W(1), 1);
  // 15 seconds go by in three frames, and the state checked after the loop is still that of a
  // running shake.
  for (int n = 0; n < 3; ++n) {
    e.Frame(5000);
    EXPECT_EQ(e.Shake(a), e.Shake(b)) << "mode 2: one pair for all layers";
    EXPECT_EQ(e.Shake(a).second, 0) << "direction 1 is x only";
  }
  EXPECT_EQ(e.ctx->effects.shake.state, 1);
  // The first argument is a mask of effects, 1 for the shake, and the second the fade time in
  // milliseconds.
  e.Run(CMD_effect_stop, {1, 200});
  e.kuv.randomNext = 0;
  e.Frame(100);
  // Amplitude 4 gives a full range of 8, and 100 of the 200 ms halve it to 4. The first served
  // number is 3, so the offset is 3 - 2 = 1.
  EXPECT_EQ(e.Shake(a).first, 3 % 4 - 2) << "d = 4 at half of the fade";
  e.Frame(100);
  EXPECT_EQ(e.ctx->effects.activeBits, 0);
  EXPECT_EQ(e.Shake(a), std::make_pair(0, 0));
}

// Global because the windowObject hook is a plain function pointer, whose lambda cannot capture a
// local.
GraphicObject* g_window = nullptr;

TEST(ScreenShake, ModeOneMovesTheMessageWindowToo) {
  Effects e("shake 0, 6, 200, 1\nend\n");
  GraphicObject* layer = e.Put(0);
  g_window = AdvGraphicAlloc(kSectionSystem, 3);
  AdvEngineHooks().text.windowObject = [](GameContext*) { return g_window; };
  e.kuv.ServeRandom({1, 2, 7, 11});
  e.Step();
  AdvScreenEffectUpdate(e.ctx);
  // Direction 0 moves y only and draws one number per object: the window takes 1 and gets 1 - 6 =
  // -5, the layer takes 2 and gets -4. Drawing for x as well would shift the sequence and break
  // the layer's value.
  EXPECT_EQ(e.Shake(g_window), std::make_pair(0, 1 % 12 - 6)) << "the window draws the first pair";
  EXPECT_EQ(e.Shake(layer), std::make_pair(0, 2 % 12 - 6));
  e.kuv.now += 200;
  AdvScreenEffectUpdate(e.ctx);
  EXPECT_EQ(e.Shake(g_window), std::make_pair(0, 0));
  EXPECT_EQ(e.ctx->effects.activeBits, 0);
}

TEST(ScreenShake, AmplitudesThatCannotGiveARangeStillShakeSafely) {
  // A negative amplitude gives d = 1 (offset 0); a huge one saturates.
  for (int32_t amplitude : {-5, 0x7FFFFFFF}) {
    Effects e(host::Format("shake 0, %d, -1, 0\nend\n", amplitude));
    GraphicObject* o = e.Put(0);
    // As an unsigned number -1 is 0xFFFFFFFF, the largest draw there is.
    e.kuv.ServeRandom({-1});
    e.Step();
    e.Frame();
    // Twice 0x7FFFFFFF is 0xFFFFFFFE. The draw modulo that is 1, less half the range 0x7FFFFFFF,
    // which makes -2147483646 and still fits an int. The sum is done in unsigned because the
    // doubled amplitude would overflow a signed one.
    const int expected = amplitude < 0 ? 0 : int(0xFFFFFFFFu % 0xFFFFFFFEu) - int(0xFFFFFFFEu / 2);
    EXPECT_EQ(e.Shake(o).second, expected) << amplitude;
  }
}

TEST(ScreenFlash, ShowsTheColourForItsTimeAndTheScriptGoesOnTheFrameAfter) {
  Effects e("flush 255, 0, 0, 500\nmov W1, 1\nend\n");
  e.Step();
  const KuvHandle flash = e.ctx->effects.flash.sprite;
  ASSERT_NE(flash, 0u);
  FakeKuv::Sprite* s = e.kuv.SpriteOf(flash);
  EXPECT_EQ(s->width, 1280);
  EXPECT_EQ(s->height, 720);
  // The command's three numbers are red, green and blue; the alpha is added as 0xFF.
  EXPECT_EQ(s->pixels[0], 0xFFFF0000u);
  EXPECT_TRUE(s->info.visible);
  // 499 ms and then 1 ms pin the border: the flash is still there just before its time and gone
  // when exactly 500 ms have passed.
  e.Frame(499);
  EXPECT_TRUE(e.kuv.SpriteOf(flash));
  e.Frame(1);
  EXPECT_FALSE(e.kuv.SpriteOf(flash)) << "released at 500 ms";
  EXPECT_EQ(e.W(1), 0) << "the frame of the release ends the pass";
  // The script's hold ends one frame after the sprite's release, so it takes this further frame
  // for W1 to change.
  e.Frame();
  EXPECT_EQ(e.W(1), 1);
}

TEST(ScreenFlash, SkippingNeitherShowsNorHolds) {
  Effects e("flush 0, 0, 255, 500\nmov W1, 1\nend\n");
  // Set before the first step, so that the flush command already finds skipping on.
  e.ctx->state.skipOn = 1;
  e.Step();
  e.Step();
  EXPECT_EQ(e.ctx->effects.flash.sprite, 0u);
  EXPECT_TRUE(e.Traced(10, "flush off"));
  EXPECT_EQ(e.W(1), 1);
}

TEST(Snow, CountAndWindAreClamped) {
  Effects e("snow file(SNOW), 0, 0, 300\nmov W1, 1\nend\n");
  e.kuv.ServeRandom({17, 901, 44, 3000, 5});
  const int before = e.Live();
  e.Step();
  EXPECT_EQ(e.W(1), 1) << "snow does not hold the script";
  // The count 300 is cut to 255. The wind of 0 is raised to 1, as the check on the state and the
  // traced line show.
  EXPECT_EQ(e.Live() - before, 255);
  EXPECT_EQ(e.ctx->effects.snow.count, 255);
  EXPECT_EQ(e.ctx->effects.snow.wind, 1);
  EXPECT_TRUE(e.Traced(10, "snow SNOW, 0, 1, 255"));
}

TEST(Snow, OnlyCountFlakesFallAndTheRestStayAboveTheScreen) {
  Effects f("snow file(SNOW), 0, 0, 10\nend\n");
  f.kuv.ServeRandom({17, 901, 44, 3000, 5});
  f.Step();
  f.Frame();
  const EffectSnow& s = f.ctx->effects.snow;
  // All flakes have a sprite even though the count is 10; only the first ten get an offset in the
  // frame. The image is 24 high, so y + 24 is the lower edge, which may touch row 0 but not pass
  // it.
  for (int i = 0; i < kSnowFlakeCount; ++i) {
    const FakeKuv::Sprite* sprite = f.kuv.SpriteOf(s.flakes[i].sprite);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(f.HasOp(s.flakes[i].sprite, "Offset"), i < 10) << i;
    EXPECT_LE(sprite->info.y + 24, 0.0f) << "flake " << i << " starts above the screen";
    EXPECT_GE(s.flakes[i].fallDuration, 1);
  }
}

// Successful loads still allowed; global for the same reason as the other values that table
// lambdas read.
int g_loadsLeft = -1;

TEST(Snow, RestartsAndFailuresKeepNoSpriteUnowned) {
  Effects e("snow file(SNOW), 0, 5, 20\nsnow file(SNOW), 1, 5, 20\nend\n");
  e.kuv.ServeRandom({1, 2, 3});
  const int before = e.Live();
  e.Step();
  // Both commands run in one step because snow does not hold the script. Without the release there
  // would be 510 flakes here.
  EXPECT_EQ(e.Live() - before, 255) << "the second start released the first's flakes";
  EXPECT_EQ(e.ctx->effects.snow.state, 1);
  // The 101st flake does not load.
  g_loadsLeft = 100;
  e.kuv.table.KuvSpriteLoad = [](KuvHandle list, const char*, int priority) -> KuvHandle {
    // The test comes before the decrement: with 100 to start from, calls 1 to 100 succeed and call
    // 101 sees 0 and fails.
    if (g_loadsLeft-- <= 0) return 0;
    return FakeKuv::Current()->table.KuvSpriteCreate(list, 24, 24, priority);
  };
  EXPECT_EQ(e.Run(CMD_snow, {0, 0, 5, 20}), 0);
  // The count is back to the one from before the step, so the flakes of the snow that was running
  // are gone as well as the 100 new ones.
  EXPECT_EQ(e.Live(), before) << "a flake that fails releases the flakes loaded before it";
  EXPECT_EQ(e.ctx->effects.activeBits & kEffectSnowBit, 0);
}

TEST(SnowAndSakura, EffectStopFadesBothOutOverItsTime) {
  Effects e("snow file(SNOW), 0, -20, 5\nsakura file(PETAL), 0, 40, 5\nend\n");
  e.kuv.ServeRandom({12345, 99, 7, 300001, 42});
  const int before = e.Live();
  e.Step();
  // 255 flakes and 127 petals. The petals are copies made from one loaded image, which would be
  // the 383rd sprite if it were kept.
  EXPECT_EQ(e.Live() - before, 255 + 127) << "the petal image itself is released";
  e.Frame();
  // Snow and sakura are the bits 4 and 8, so 0x0C stops both with one call over 1000 ms.
  e.Run(CMD_effect_stop, {0x0C, 1000});
  e.Frame(500);
  const KuvHandle flake = e.ctx->effects.snow.flakes[0].sprite;
  const KuvHandle petal = e.ctx->effects.sakura.petals[4].fall.sprite;
  // Half of the fade leaves 255 x 500 / 1000 = 127.5, cut to 127, as alpha 0x7F; the white of the
  // colour channels stays. Petal 4 is the last of the five that were asked for.
  EXPECT_EQ(e.kuv.SpriteOf(flake)->info.colour, 0x7FFFFFFFu);
  EXPECT_EQ(e.kuv.SpriteOf(petal)->info.colour, 0x7FFFFFFFu);
  e.Frame(500);
  EXPECT_EQ(e.Live(), before);
  EXPECT_EQ(e.ctx->effects.activeBits, 0);
}

// Read by the load lambda below to give the petal image its cell height.
int g_cellHeight = 0;

TEST(Sakura, PetalsScaleByColumnAndImagesWithoutRowsRunSafely) {
  // Cell height 0, and a cell taller than the image: one row each time.
  for (int cell : {0, 512}) {
    Effects e("sakura file(PETAL), 2, 900, 0\nend\n");
    e.kuv.ServeRandom({5, 77, 1000, 2});
    g_cellHeight = cell;
    e.kuv.table.KuvSpriteLoad = [](KuvHandle list, const char*, int priority) {
      const KuvHandle h = FakeKuv::Current()->table.KuvSpriteCreate(list, 32, 256, priority);
      FakeKuv::Current()->SpriteOf(h)->info.cellHeight = g_cellHeight;
      return h;
    };
    e.Step();
    const EffectSakura& s = e.ctx->effects.sakura;
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.wind, 512);
    // The three columns take 1/2, 3/4 and the whole of the image's width of 32: 16, 24 and 32.
    EXPECT_EQ(e.kuv.SpriteOf(s.petals[0].fall.sprite)->width, 16) << cell;
    EXPECT_EQ(e.kuv.SpriteOf(s.petals[1].fall.sprite)->width, 24);
    EXPECT_EQ(e.kuv.SpriteOf(s.petals[2].fall.sprite)->width, 32);
    EXPECT_GE(s.petals[0].fall.fallDuration, 1);
    // Four frames of 60 ms give the petal time to reach its second column; with one row only, the
    // cell is "Cell 1 0".
    for (int n = 0; n < 4; ++n) e.Frame(60);
    EXPECT_TRUE(e.HasOp(s.petals[0].fall.sprite, "Cell 1 0")) << "the petal spins";
  }
}

TEST(ScreenRaster, StartsAndEndsThroughTheScreenShaderEffect) {
  Effects e("raster 3, 20, 50, 400\nend\n");
  e.ctx->state.priorityBase = 100;
  e.Step();
  ASSERT_EQ(Effects::Fx().size(), 1u);
  const FxCall& c = Effects::Fx()[0];
  // The holder is no sprite handle here but a number made from the priority base and the command's
  // first argument: 100 - 3 + 4999 = 5096.
  EXPECT_EQ(c.holder, uint32_t(100 - 3 + 4999));
  EXPECT_EQ(c.flags, 0x10000000u);
  EXPECT_EQ(c.command, 1);
  EXPECT_EQ(c.parameter, 400u);
  float p[2];
  // Words 1 and 2 carry float bits, so they are copied and not converted. The percentages 20 and
  // 50 arrive as 0.2 and 0.5.
  std::memcpy(p, &c.words[1], 8);
  EXPECT_EQ(c.words[0], 400u);
  EXPECT_FLOAT_EQ(p[0], 0.2f);
  EXPECT_FLOAT_EQ(p[1], 0.5f);
  e.Run(CMD_effect_stop, {0x10, 300});
  EXPECT_EQ(Effects::Fx().back().command, 2);
  EXPECT_EQ(Effects::Fx().back().parameter, 300u);
  // The stop above only asks for the fade. The effect's bit stays set until a frame finds that the
  // platform reports 0, and the fx holder is released then.
  Effects::FxState() = 1;
  e.Frame();
  EXPECT_EQ(e.ctx->effects.activeBits, kEffectRasterBit) << "runs while the platform reports it";
  Effects::FxState() = 0;
  e.Frame();
  EXPECT_EQ(e.ctx->effects.activeBits, 0);
  EXPECT_TRUE(e.kuv.calls.end() != std::find(e.kuv.calls.begin(), e.kuv.calls.end(), "KuvReleaseFxEffect"));
}

TEST(ScreenEffectBlock, BytesPinnedAndALoadRunsTheCommandsAgain) {
  // The unreached snow names File.dat record 0.
  Effects e("shake 2, 10, 1000, 1\nend\nsnow file(SNOW), 0, 1, 1\n");
  e.kuv.ServeRandom({9});
  e.Step();
  e.Run(CMD_snow, {0, 0, -5, 10});
  e.Run(CMD_raster, {3, 20, 30, 400});
  std::string bytes;
  host::ByteCursor w = host::ByteCursor::Appender(&bytes);
  AdvEffectSave(e.ctx, w);
  // 0x15 is shake 1, snow 4 and raster 16. The shake's four arguments follow, then the snow's file
  // and mode with the count 10 before the wind -5, the reverse of the command's order, then the
  // raster's four arguments.
  EXPECT_EQ(bytes, LeWords({0x15, 2, 10, 1000, 1, 0, 0, 10, uint32_t(-5), 3, 20, 30, 400}));

  AdvScriptReset(e.ctx);
  EXPECT_EQ(e.ctx->effects.activeBits, 0);
  EXPECT_EQ(e.ctx->cursor.count, 0u);
  host::ByteCursor r = host::ByteCursor::Reader(bytes);
  // The check and the load each get a cursor of their own, because reading moves it and both have
  // to start at the first byte.
  host::ByteCursor check = host::ByteCursor::Reader(bytes);
  EXPECT_TRUE(AdvEffectCheck(e.ctx, check));
  AdvEffectLoad(e.ctx, r);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.position(), bytes.size());
  const ScreenEffectState& s = e.ctx->effects;
  EXPECT_EQ(s.activeBits, kEffectShakeBit | kEffectSnowBit | kEffectRasterBit);
  EXPECT_EQ(s.shake.durationInUse, 1000) << "the whole duration again";
  EXPECT_EQ(s.waitBits, kEffectShakeBit);
  EXPECT_EQ(e.ctx->cursor.count, 1u) << "the shake holds the script again";
  EXPECT_EQ(s.snow.count, 10);
  EXPECT_EQ(s.snow.wind, -5);
  EXPECT_EQ(s.raster.time, 400);
  // A flash is never saved; a block cut short fails the check.
  std::string cut = bytes.substr(0, bytes.size() - 4);
  // The missing last word is the raster's time of 400.
  host::ByteCursor bad = host::ByteCursor::Reader(cut);
  EXPECT_FALSE(AdvEffectCheck(e.ctx, bad));
}

TEST(ScreenEffectReset, ReleasesTheSpritesAndGivesTheHeldPointBack) {
  // The flush holds the script for 5 seconds, so the reset meets a held point, a flash sprite and
  // the flakes started by hand. All of them have to go, and the wait bits with them.
  Effects e("flush 1, 2, 3, 5000\nend\nsnow file(SNOW), 0, 1, 1\n");
  e.kuv.ServeRandom({4});
  const int before = e.Live();
  e.Step();
  e.Run(CMD_snow, {0, 0, 3, 4});
  EXPECT_GT(e.Live(), before);
  AdvScriptReset(e.ctx);
  EXPECT_EQ(e.Live(), before);
  EXPECT_EQ(e.ctx->cursor.count, 0u);
  EXPECT_EQ(e.ctx->effects.waitBits, 0);
}

// ---------------------------------------------------------------------------
// Layer fx.

float F(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

TEST(LayerFx, StartsStopAndClearAsRecorded) {
  Effects e("fx_raster_start 0, 150, 250, 30\nfx_effect_radial_blur 1, 150, 250, 30\nfx_raster_stop 0, 100\n"
            "fx_effect_cls 1\nend\n");
  GraphicObject* a = e.Put(0);
  GraphicObject* b = e.Put(1);
  const int blocks = e.kuv.liveBlocks;
  e.Step();
  const std::vector<FxCall>& fx = Effects::Fx();
  // Four commands ran but only three calls are recorded: fx_effect_cls does not go through
  // KuvSetFxEffect.
  ASSERT_EQ(fx.size(), 3u);
  EXPECT_EQ(fx[0].holder, a->hSprite);
  EXPECT_EQ(fx[0].flags, 0u);
  EXPECT_EQ(fx[0].command, 1);
  EXPECT_EQ(fx[0].parameter, 30u);
  // The two fx kinds lay out their words differently. For the arguments 150, 250, 30 the raster
  // has the time 30 as an integer, then 1.5 and 2.5, while the blur starts with 30 / 100 = 0.3 and
  // goes on with 1.5.
  EXPECT_EQ(fx[0].words[0], 30u);
  EXPECT_FLOAT_EQ(F(fx[0].words[1]), 1.5f);
  EXPECT_FLOAT_EQ(F(fx[0].words[2]), 2.5f);
  EXPECT_EQ(fx[1].holder, b->hSprite);
  EXPECT_EQ(fx[1].flags, 1u);
  EXPECT_EQ(fx[1].parameter, 0u);
  EXPECT_FLOAT_EQ(F(fx[1].words[0]), 0.3f);
  EXPECT_FLOAT_EQ(F(fx[1].words[1]), 1.5f);
  EXPECT_EQ(fx[2].command, 2);
  EXPECT_EQ(fx[2].parameter, 100u);
  EXPECT_FALSE(fx[2].block);
  // The stopped record stays until a start retires it; the cleared one is free.
  EXPECT_EQ(e.ctx->layers[1].fx, 0u);
  ASSERT_NE(e.ctx->layers[0].fx, 0u);
  // The layer's fx is the record's index plus 1, so that 0 can mean none; state 2 is a stopped
  // record.
  EXPECT_EQ(AdvFxRecords()[e.ctx->layers[0].fx - 1].state, 2);
  EXPECT_EQ(AdvFxFirst()->layer, 0);
  EXPECT_EQ(e.kuv.liveBlocks - blocks, 1);
  // The refused start leaves layer 0's stopped record alone, so its block is the one still
  // counted. Once layer 2 has an object, the same command retires that record and the count stays
  // at 1, now for the new one.
  e.Run(CMD_fx_raster_start, {2, 1, 1, 1});
  EXPECT_EQ(e.kuv.liveBlocks - blocks, 1) << "layer 2 has no object: nothing starts";
  e.Put(2);
  e.Run(CMD_fx_raster_start, {2, 1, 1, 1});
  EXPECT_EQ(e.ctx->layers[0].fx, 0u) << "retired by the next start";
  EXPECT_EQ(e.kuv.liveBlocks - blocks, 1);
  EXPECT_EQ(e.Run(CMD_fx_raster_start, {128, 1, 1, 1}), 0);
  EXPECT_TRUE(e.Traced(0, "no = 128"));
}

TEST(LayerFx, ANinthStartIsRefusedAndARestartReleasesTheOldRecord) {
  Effects e("end\n");
  for (int n = 0; n < 9; ++n) e.Put(n);
  const int blocks = e.kuv.liveBlocks;
  // Eight records may be in use at once. Since none of them is stopped, the ninth start finds
  // nothing to retire.
  for (int n = 0; n < 8; ++n) EXPECT_EQ(e.Run(CMD_fx_raster_start, {n, 1, 2, 3}), 1);
  EXPECT_EQ(e.kuv.liveBlocks - blocks, 8);
  EXPECT_EQ(e.Run(CMD_fx_raster_start, {8, 1, 2, 3}), 0);
  EXPECT_EQ(e.kuv.liveBlocks - blocks, 8) << "the refused start's block is freed";
  EXPECT_EQ(e.ctx->layers[8].fx, 0u);
  // A restart on a layer that has a record works even with all eight in use, because the old
  // record goes and the total does not grow.
  EXPECT_EQ(e.Run(CMD_fx_effect_radial_blur, {3, 1, 2, 3}), 1);
  EXPECT_EQ(e.kuv.liveBlocks - blocks, 8) << "layer 3's first record went";
  auto linked = [] {
    int n = 0;
    for (FxEffectRecord* r = AdvFxFirst(); r; r = r->next) ++n;
    return n;
  };
  EXPECT_EQ(linked(), 8);
  // The layer's clear releases its record.
  AdvLayerClear(&e.ctx->layers[3]);
  EXPECT_EQ(linked(), 7);
  EXPECT_EQ(e.ctx->layers[3].fx, 0u);
}

TEST(LayerFx, WaitHoldsWhileThePlatformReportsTheEffect) {
  Effects e("fx_effect_wait 0\nmov W1, 1\nfx_effect_wait 0\nmov W2, 1\nend\n");
  e.Put(0);
  Effects::FxState() = 1;
  e.Step();
  // A second step with the effect still running shows that the wait looks again each time and does
  // not just delay by one step.
  e.Step();
  EXPECT_EQ(e.W(1), 0);
  Effects::FxState() = 0;
  e.Step();
  EXPECT_EQ(e.W(1), 1);
  EXPECT_EQ(e.W(2), 1) << "an effect that is over does not hold";
}

TEST(LayerFx, WaitNeverHoldsWhileSkipping) {
  Effects s("fx_effect_wait 0\nmov W1, 1\nend\n");
  s.Put(0);
  // The platform reports a running effect, so only the skip flag set below can let the script
  // through.
  Effects::FxState() = 1;
  s.ctx->state.skipOn = 1;
  s.Step();
  EXPECT_EQ(s.W(1), 1);
}

TEST(LayerFxBlock, BytesPinnedAndTwoRecordsRestartNewestFirst) {
  // The raster on layer 2 is stopped before the save, so two of the three records are written.
  Effects e("fx_raster_start 0, 1, 2, 3\nfx_effect_radial_blur 1, 4, 5, 6\nfx_raster_start 2, 7, 8, 9\n"
            "fx_raster_stop 2, 10\nend\n");
  e.Put(0);
  e.Put(1);
  e.Put(2);
  e.Step();
  std::string bytes;
  host::ByteCursor w = host::ByteCursor::Appender(&bytes);
  AdvFxSave(e.ctx, w);
  // The leading 2 is followed by two groups of six words, each ending in the three arguments as
  // the script gave them, 4 5 6 for the blur and 1 2 3 for the raster. 0xFFFFFFFF closes the
  // block.
  EXPECT_EQ(bytes, LeWords({2, 1, 1, 1, 4, 5, 6, 1, 0, 0, 1, 2, 3, 0xFFFFFFFFu}));
  AdvScriptReset(e.ctx);
  EXPECT_EQ(AdvFxFirst(), nullptr);
  // The graphics block comes first and brings the layers back.
  for (int n = 0; n < 3; ++n)
    if (!e.Object(n)) e.Put(n);
  // Drops the calls of the first run, so that the ones counted below come from the load alone.
  Effects::Fx().clear();
  host::ByteCursor check = host::ByteCursor::Reader(bytes);
  EXPECT_TRUE(AdvFxCheck(e.ctx, check));
  host::ByteCursor r = host::ByteCursor::Reader(bytes);
  AdvFxLoad(e.ctx, r);
  EXPECT_EQ(r.position(), bytes.size());
  ASSERT_EQ(Effects::Fx().size(), 2u);
  EXPECT_EQ(Effects::Fx()[0].flags, 1u) << "the newest (the blur on layer 1) first";
  EXPECT_EQ(Effects::Fx()[1].flags, 0u);
  EXPECT_NE(e.ctx->layers[0].fx, 0u);
  EXPECT_NE(e.ctx->layers[1].fx, 0u);
  // Only the closing word is cut off; both records are still complete, and the check must fail all
  // the same.
  std::string open = bytes.substr(0, bytes.size() - 4);
  host::ByteCursor bad = host::ByteCursor::Reader(open);
  EXPECT_FALSE(AdvFxCheck(e.ctx, bad));
}

TEST(ScreenEffectCommands, NoneOfTheGroupsTracesNotBuilt) {
  Effects e("end\n");
  // Walks the codes from the first to the last of the group, both included, so a command added in
  // between is checked too.
  for (uint32_t code = CMD_effect_stop; code <= CMD_raster; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), &AdvCommandNotBuilt) << std::hex << code;
  for (uint32_t code = CMD_fx_effect_cls; code <= CMD_fx_effect_radial_blur; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), &AdvCommandNotBuilt) << std::hex << code;
  for (uint32_t code = CMD_sp_particle_init; code <= CMD_sp_particle_field_start; ++code)
    EXPECT_NE(AdvCommandTable().Find(code), &AdvCommandNotBuilt) << std::hex << code;
}

}  // namespace
