// The screen effects, layer fx and the pixel effects in the real Game on the
// stepped frame clock (20 ms), results kept in the SystemMemory of
// system.dat.
#include <string>
#include <vector>

#include "tests/support/game_folder.h"
#include "tools/fontwrite/fontwriter.h"

namespace {

// Fills the whole image with one colour. The ASSERT leaves only this helper when the write fails;
// the calling test records the failure and goes on.
void WritePng(const GameFolder& game, const std::string& name, int w, int h, uint32_t bgra) {
  std::vector<uint32_t> pixels(size_t(w) * size_t(h), bgra);
  std::string error;
  ASSERT_TRUE(fontwrite::WritePngBgra(game.File(name), pixels.data(), w, h, true, &error)) << error;
}

// The script leaves each result in S[0] to S[7], using W0 as the index. The checks after the run
// read the same slots back from the saved memory, so a slot number changed in one place must
// change in the other.
TEST(EffectsInTheRealGame, EachFamilyRunsFromAScript) {
  GameFolder game(R"(
    ; a shake and a flash hold the script for their time
    get_tick -> W1
    shake 2, 8, 300, 0
    get_tick -> W2
    sub W2, W1
    mov W0, 0
    mov S[W0], W2
    get_tick -> W1
    flush 255, 255, 255, 200
    get_tick -> W2
    sub W2, W1
    mov W0, 1
    mov S[W0], W2
    ; snow and sakura fall until they are stopped
    snow file(FLAKE), 0, 30, 40
    sakura file(PETAL), 0, -30, 20
    wait 200, 0
    effect_stop 12, 100
    wait 200, 0
    ; the pixel effects on a layer's sprite
    sp_create 2, file(#FFFFFFFF), 0, 0, 16, 16
    sp_particle_init 2, 0, 0, 16, 16, 1000, 500, 0, 10, 10, 0, 0
    sp_particle_update 5000
    sp_particle_get_state -> W1
    mov W0, 2
    mov S[W0], W1
    sp_hole_wind_init 2, 8, 8, 6, 2, 100
    sp_hole_wind_update 50
    sp_hole_wind_is_end -> W1
    mov W0, 3
    mov S[W0], W1
    sp_hole_wind_update 100
    sp_hole_wind_is_end -> W1
    mov W0, 4
    mov S[W0], W1
    sp_hole_wind_uninit
    sp_particle_target_init 0, 2, 0, 0, 16, 16
    sp_particle_emit_init 0, 2
    sp_particle_force_init 0, 2
    sp_particle_field_param 0, 100, 200, 0, 0
    sp_particle_field_start 0
    sp_particle_field_is_end 0 -> W1
    mov W0, 5
    mov S[W0], W1
    sp_particle_field_update 0, 0, 250
    sp_particle_field_is_end 0 -> W1
    mov W0, 6
    mov S[W0], W1
    sp_particle_field_reset 0
    ; layer fx (drawn, so that the platform's effect runs out) and the
    ; raster over the screen
    run 0, 0, 0
    fx_raster_start 2, 100, 100, 100
    fx_raster_stop 2, 100
    fx_effect_wait 2
    fx_effect_cls 2
    raster 2, 10, 10, 100
    effect_stop 16, 100
    wait 200, 0
    mov W0, 7
    mov S[W0], 1
    end
  )");
  // Both images must exist before the run, since the snow and sakura commands name them.
  WritePng(game, "flake.png", 8, 8, 0xFFFFFFFF);
  WritePng(game, "petal.png", 16, 64, 0xFFFFC0E0);
  // The trace setting puts the executed commands into the output that is searched below, and the
  // frame setting advances the clock by 20 ms a frame.
  ASSERT_EQ(game.Run({"KUV_TRACE=1", "KUV_TEST_FRAME_MS=20"}), 0) << game.Output();
  const std::vector<int32_t> m = game.SystemMemory();
  // The checks below index up to m[7], so a shorter memory has to end the test here.
  ASSERT_GE(m.size(), 8u) << game.Output();
  // The lower bound is the time the shake was given. The upper one leaves room for extra frames
  // but catches a script that hangs on.
  EXPECT_GE(m[0], 300) << "the shake held the script";
  EXPECT_LT(m[0], 1000);
  EXPECT_GE(m[1], 200) << "the flash held the script";
  EXPECT_LT(m[1], 1000);
  EXPECT_EQ(m[2], 1) << "every particle ended by 5000 ms";
  // Read after the update with 50, while the hole wind still runs; m[4] is read after the update
  // with 100, when it has ended.
  EXPECT_EQ(m[3], 0);
  EXPECT_EQ(m[4], 1);
  // Asked straight after the field's start, so it must not count as ended yet; m[6] is asked after
  // the update with 250.
  EXPECT_EQ(m[5], 0);
  EXPECT_EQ(m[6], 1);
  // This slot is written just before the script's end, so a 1 shows that no earlier command
  // stopped it.
  EXPECT_EQ(m[7], 1) << "the script ran to its end";
  const std::string out = game.Output();
  // The trace shows file(FLAKE) and file(PETAL) as bare names, so the expected lines differ from
  // the script's text there.
  for (const char* line : {"shake 2, 8, 300, 0", "snow FLAKE, 0, 30, 40", "sakura PETAL, 0, -30, 20",
                           "effect_stop 12, 100", "fx_raster_start 2, 100, 100, 100", "raster 2, 10, 10, 100"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  for (const char* name : {"effect_stop", "shake", "flush", "snow", "sakura", "raster", "fx_", "sp_particle", "sp_hole",
                           "AdvScreenEffect", "AdvFxReset"})
    EXPECT_EQ(out.find(std::string(name) + " : not built"), std::string::npos) << name;
}

}  // namespace
