// The three pixel effects on the double's CPU sprites: particles, hole wind
// and the particle field, and their commands run by the VM.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "program/graphics/particle/hole_wind.h"
#include "program/graphics/particle/particle_field.h"
#include "program/graphics/particle/particles.h"
#include "tests/program/graphics/display_fixture.h"

namespace {

// The fixture gives each test a new platform double with CPU sprites. The effects themselves live
// behind global accessors outside it, so their state carries over between tests and each test
// starts with an init or a generator reset of its own.
struct Pixels : ::testing::Test {
  FakeKuv kuv;
  void SetUp() override { kuv.ServeSprites(); }
  KuvHandle Sprite(int w, int h, uint32_t fill) {
    const KuvHandle s = kuv.table.KuvSpriteCreate(kuv.renderList, w, h, 0);
    for (uint32_t& p : kuv.SpriteOf(s)->pixels) p = fill;
    return s;
  }
  // Returns the live pixel store, not a copy, so tests can repaint a sprite after an init and read
  // what an update drew.
  std::vector<uint32_t>& Of(KuvHandle s) { return kuv.SpriteOf(s)->pixels; }
};

// ---------------------------------------------------------------------------
// Particles.

ParticleParams Params(int w, int h, uint32_t duration, int ratio, int spread) {
  // Fields not set here stay 0, which puts the rectangle at the origin. The life ratio counts
  // thousandths, so 500 is half the duration.
  ParticleParams p{};
  p.width = w;
  p.height = h;
  p.duration = duration;
  p.lifeRatio = ratio;
  p.spreadX = p.spreadY = spread;
  return p;
}

using Particles = Pixels;

TEST_F(Particles, GeneratorAndTheFirstBuildArePinned) {
  AdvParticleRandomReset();
  EXPECT_EQ(AdvParticleRandom(), 351072415u);
  EXPECT_EQ(AdvParticleRandom(), 870155634u);
  EXPECT_EQ(AdvParticleRandom(), 704390697u);
  EXPECT_EQ(AdvParticleRandom(), 2406627700u);
  // The four draws above moved the generator on. The pinned velocities and lives below hold just
  // for a build that starts from the first number.
  AdvParticleRandomReset();
  const KuvHandle s = Sprite(2, 1, 0);
  Of(s) = {0xFF112233u, 0x14445566u};
  ASSERT_TRUE(AdvParticleInit(s, Params(2, 1, 2048, 500, 100)));
  const std::vector<PixelParticle>& q = AdvParticleEffect().particles;
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[0].vx, -0.07f);
  EXPECT_FLOAT_EQ(q[0].vy, -0.032f);
  EXPECT_EQ(q[0].life, 1577);
  // Life and delay together may not exceed the duration: 2048 - 1577 = 471, which is where the
  // delay of 744 is cut.
  EXPECT_EQ(q[0].delay, 471u) << "clamped from 744";
  EXPECT_EQ(q[1].colour, 0x40445566u) << "alpha 20 raised to 64";
}

TEST_F(Particles, EdgeCasesOfTheBuild) {
  const KuvHandle s = Sprite(8, 4, 0xFF808080u);
  // Life ratio 1000 and a duration below 1024: every delay 0.
  for (auto [duration, ratio] : {std::pair{5000u, 1000}, std::pair{1023u, 300}}) {
    ASSERT_TRUE(AdvParticleInit(s, Params(8, 4, duration, ratio, 10)));
    for (const PixelParticle& q : AdvParticleEffect().particles) EXPECT_EQ(q.delay, 0u) << duration;
  }
  ASSERT_TRUE(AdvParticleInit(s, Params(8, 4, 5000, 400, 0)));
  const std::vector<PixelParticle> first = AdvParticleEffect().particles;
  for (const PixelParticle& q : first) EXPECT_EQ(q.vx, 0.0f) << "spread 0 is 1";
  ASSERT_TRUE(AdvParticleInit(s, Params(8, 4, 5000, 400, 100)));
  const std::vector<PixelParticle> a = AdvParticleEffect().particles;
  ASSERT_TRUE(AdvParticleInit(s, Params(8, 4, 5000, 400, 100)));
  int same = 0;
  // Two particles may agree by chance, so the test counts equal speeds and asks merely that not
  // all of them match.
  for (size_t i = 0; i < a.size(); ++i) same += a[i].vx == AdvParticleEffect().particles[i].vx;
  EXPECT_LT(same, int(a.size())) << "the generator is not reseeded";
  // A life ratio beyond 1 is taken as 1.
  ASSERT_TRUE(AdvParticleInit(s, Params(8, 4, 3000, 4000, 4)));
  // 4000 thousandths would be four times the duration; capped at 1, the life is the full 3000.
  for (const PixelParticle& q : AdvParticleEffect().particles) EXPECT_EQ(q.life, 3000);
  // A rectangle over the edge is refused and leaves the effect.
  EXPECT_FALSE(AdvParticleInit(s, Params(9, 4, 3000, 500, 4)));
  // The 32 particles are the 8 x 4 build from before. A refused init must check its rectangle
  // before it touches the running effect.
  EXPECT_EQ(AdvParticleEffect().particles.size(), 32u);
  EXPECT_EQ(kuv.TraceTexts(0).back(), "*** ERROR sp_particle_init over rect (0, 0, 9, 4)");
}

TEST_F(Particles, UpdatesDrawWaitingParticlesAndTransparentImagesAreDoneAtOnce) {
  // Alpha 15 counts as transparent here, while the pinned build above keeps alpha 20. The init
  // still succeeds with no particles, and the first update reports the effect as done, so a script
  // waiting for it does not hang.
  const KuvHandle clear = Sprite(4, 4, 0x0FFFFFFFu);
  ASSERT_TRUE(AdvParticleInit(clear, Params(4, 4, 4000, 500, 10)));
  EXPECT_TRUE(AdvParticleEffect().particles.empty());
  AdvParticleUpdate(0);
  EXPECT_EQ(AdvParticleEffect().done, 1);

  const KuvHandle s = Sprite(64, 2, 0xFF0000FFu);
  ASSERT_TRUE(AdvParticleInit(s, Params(64, 2, 8192, 100, 10)));
  // The sprite is wiped after the build, so blue pixels found later can come just from the colours
  // the particles took with them.
  for (uint32_t& p : Of(s)) p = 0;
  AdvParticleUpdate(0);
  EXPECT_EQ(AdvParticleEffect().done, 0);
  int drawn = 0;
  for (uint32_t p : Of(s)) drawn += p == 0xFF0000FFu;
  EXPECT_GT(drawn, 0) << "waiting particles stand at their start";
  AdvParticleUpdate(100000);
  EXPECT_EQ(AdvParticleEffect().done, 1);
}

TEST_F(Particles, ALockShorterThanTheInfoBoundsEveryAccess) {
  const KuvHandle s = Sprite(4, 4, 0xFF00FF00u);
  // The replaced lock reports a single row while the sprite info still says four. The effect has
  // to work within the smaller of the two, hence 4 x 1 particles below.
  kuv.table.KuvSpriteLock = [](KuvHandle h, int* pitch, int* rows) {
    FakeKuv::Sprite* sp = FakeKuv::Current()->SpriteOf(h);
    *pitch = sp->width;
    *rows = 1;
    return sp->pixels.data();
  };
  ASSERT_TRUE(AdvParticleInit(s, Params(4, 4, 1000, 500, 4)));
  EXPECT_EQ(AdvParticleEffect().particles.size(), 4u) << "one locked row";
  AdvParticleUpdate(10);
}

// ---------------------------------------------------------------------------
// Hole wind.

using HoleWind = Pixels;

TEST(HoleWindNoise, HashAndNoiseInTheirPrecisions) {
  // The two values are exact multiples of 1/256, 241/256 and 22/256. Exact comparison pins the
  // float precision of the hash; a double calculation would keep finer digits.
  EXPECT_EQ(AdvSinHash(1), 0.94140625f);
  EXPECT_EQ(AdvSinHash(2), 0.0859375f);
  // The unsigned subtraction wraps and the mask leaves 1376312589, so the value is 1 - 1.28179 =
  // -0.28179. The division runs in double and is rounded to float once.
  const float h0 = float(1.0 - double((0u - 771171059u) & 0x7FFFFFFFu) / 1073741824.0);
  EXPECT_EQ(AdvValueNoise(0.0f), h0);
  EXPECT_NEAR(AdvValueNoise(0.5f), -0.254082f, 1e-6f);
  EXPECT_FLOAT_EQ(AdvValueNoise(0.5f), (AdvValueNoise(0.0f) + AdvValueNoise(1.0f)) / 2);
  for (float x : {-3.7f, 0.25f, 12.5f, 1000.125f}) {
    // The masked hash lies in 0 to 2^31 - 1. Divided by 2^30 it stays below 2, so -1 is out of
    // reach while +1, from a hash of 0, is possible.
    EXPECT_GT(AdvValueNoise(x), -1.0f);
    EXPECT_LE(AdvValueNoise(x), 1.0f);
  }
}

int Transparent(const std::vector<uint32_t>& px) {
  int n = 0;
  for (uint32_t p : px) n += (p >> 24) == 0;
  return n;
}

TEST_F(HoleWind, GrowsCutsAndThrowsSparks) {
  const KuvHandle s = Sprite(64, 64, 0xFF204060u);
  // The arguments after the sprite are centre x and y, greatest radius, spawn amount and duration.
  ASSERT_TRUE(AdvHoleWindInit(s, 32, 32, 10, 0, 1000));
  AdvHoleWindUpdate(500);
  EXPECT_TRUE(AdvHoleWindEffect().particles.empty()) << "spawn 0";
  const int half = Transparent(Of(s));
  EXPECT_GT(half, 60);
  // The index is y * width + x for the centre. Just the alpha byte goes to 0.
  EXPECT_EQ(Of(s)[32 * 64 + 32], 0x00204060u) << "the colour bytes stay";
  EXPECT_EQ(AdvHoleWindIsEnd(), 0);
  AdvHoleWindUpdate(1000);
  EXPECT_GT(Transparent(Of(s)), half);
  // A square reaching 10 pixels each way from the centre would hold 21 * 21 = 441, so a smaller
  // count shows that the corners stay.
  EXPECT_LT(Transparent(Of(s)), 21 * 21);
  EXPECT_EQ(AdvHoleWindIsEnd(), 1);

  const KuvHandle t = Sprite(64, 64, 0xFF204060u);
  ASSERT_TRUE(AdvHoleWindInit(t, 32, 32, 20, 40, 1000));
  AdvHoleWindUpdate(100);
  const size_t sparks = AdvHoleWindEffect().particles.size();
  EXPECT_GT(sparks, 0u);
  AdvHoleWindUpdate(100);
  EXPECT_GT(AdvHoleWindEffect().particles.size(), sparks) << "dt 0 spawns again";
  // Frees the global effect so that its sparks do not reach the next test.
  AdvHoleWindUninit();
}

TEST_F(HoleWind, EdgeCasesOfTheCut) {
  // Max radius 0 cuts the centre only; a transparent pixel keeps its bytes.
  const KuvHandle s = Sprite(9, 9, 0xFF000000u);
  Of(s)[0] = 0x00ABCDEFu;
  ASSERT_TRUE(AdvHoleWindInit(s, 4, 4, 0, 0, 100));
  AdvHoleWindUpdate(100);
  // One is the pixel that was transparent from the start, the other is the centre.
  EXPECT_EQ(Transparent(Of(s)), 2);
  EXPECT_EQ(Of(s)[4 * 9 + 4] >> 24, 0u);
  EXPECT_EQ(Of(s)[0], 0x00ABCDEFu);
  // A radius of 10^9 and time going backwards finish at once.
  const KuvHandle t = Sprite(16, 16, 0xFF000000u);
  ASSERT_TRUE(AdvHoleWindInit(t, 8, 8, 1000000000, 0, 60000));
  AdvHoleWindUpdate(50);
  AdvHoleWindUpdate(10);
  // All 16 * 16 pixels are cut although 50 of 60000 is early, as the radius dwarfs the sprite. A
  // scan sized by the radius instead of the sprite would take about 10^18 steps.
  EXPECT_EQ(Transparent(Of(t)), 256);
  EXPECT_EQ(AdvHoleWindIsEnd(), 1);
  EXPECT_EQ(AdvHoleWindEffect().active, 0);
}

TEST_F(HoleWind, DurationZeroAndUpdatesAfterUninit) {
  const KuvHandle s = Sprite(16, 16, 0xFF000000u);
  // With a duration of 0 a plain time / duration would be 0 / 0. The finite check below would
  // catch a NaN that reached the spark positions.
  ASSERT_TRUE(AdvHoleWindInit(s, 8, 8, 3, 200, 0));
  AdvHoleWindUpdate(0);
  EXPECT_EQ(AdvHoleWindEffect().active, 0);
  EXPECT_EQ(AdvHoleWindIsEnd(), 1);
  EXPECT_GT(Transparent(Of(s)), 0);
  for (const HoleWindParticle& p : AdvHoleWindEffect().particles) EXPECT_TRUE(std::isfinite(p.x));

  const KuvHandle t = Sprite(16, 16, 0xFF000000u);
  ASSERT_TRUE(AdvHoleWindInit(t, 8, 8, 6, 0, 1000));
  AdvHoleWindUninit();
  AdvHoleWindUpdate(500);
  EXPECT_EQ(Transparent(Of(t)), 0) << "no cut from the freed copy";
}

// ---------------------------------------------------------------------------
// Particle field.

struct Field : Pixels {
  ParticleFieldEffect& e = *AdvParticleField(0);
  void TearDown() override {
    // The field is a global that outlives the test. The reset runs first, while e still describes
    // what it holds, and the assignment then restores the defaults.
    AdvParticleFieldReset(e);
    e = ParticleFieldEffect{};
  }
  // Target and both maps have to be set before the parameters, because that call builds the
  // particles, one for each of the 8 * 4 target pixels. The force map is 4 x 2, so it cannot be
  // read with target coordinates as they are.
  void Prepare(uint32_t emit, uint32_t force, int t1, int t2) {
    const KuvHandle target = Sprite(8, 4, 0xFF3366CCu);
    AdvParticleFieldTarget(e, target, 0, 0, 8, 4);
    AdvParticleFieldMapCopy(e.emit, Sprite(8, 4, emit));
    AdvParticleFieldMapCopy(e.force, Sprite(4, 2, force));
    ASSERT_TRUE(AdvParticleFieldParam(e, t1, t2, 0, 0));
    ASSERT_EQ(e.particles.size(), 32u);
  }
  int Started() {
    int n = 0;
    for (const FieldParticle& p : e.particles) n += p.started;
    return n;
  }
};

TEST_F(Field, TheEmitMapOrdersTheDepartures) {
  Prepare(0xFFFFFFFFu, 0xFF808080u, 1000, 3000);
  AdvParticleFieldUpdate(e, 0, 1);
  EXPECT_EQ(Started(), 32) << "white: every particle at the first update";
  Prepare(0xFF000000u, 0xFF808080u, 1000, 3000);
  // One millisecond before T1 nothing has left yet; at T1 itself all 32 have, so the limit is
  // inclusive.
  AdvParticleFieldUpdate(e, 0, 999);
  EXPECT_EQ(Started(), 0);
  AdvParticleFieldUpdate(e, 0, 1000);
  EXPECT_EQ(Started(), 32) << "black: at T1";
}

TEST_F(Field, AMidGreyForceMapGivesSmallOffsetsAndTheSeedPinsThem) {
  // Particle 0 has to receive the first two draws after this seed. A draw added anywhere between
  // here and its departure would break the exact comparison below.
  AdvFieldRandomSeed(7);
  Prepare(0xFFFFFFFFu, 0xFF808080u, 1000, 3000);
  AdvParticleFieldUpdate(e, 0, 0);
  // About -39.2 to 40.8: (U(-0.2, 0.2) + 128 / 255 x 2 - 1) x 200.
  const float F = 128.0f / 255.0f * 2.0f - 1.0f;
  for (const FieldParticle& p : e.particles) {
    for (float d : {p.dx, p.dy}) {
      EXPECT_GE(d, (-0.2f + F) * 200.0f);
      EXPECT_LE(d, (0.2f + F) * 200.0f);
      EXPECT_GT(d, -39.3f);
      EXPECT_LT(d, 40.9f);
    }
  }
  std::mt19937 g(7);
  // Rounding to float can turn a value just below 1 into 1, which is why the upper limit above is
  // inclusive.
  auto u = [&](float a, float b) { return a + (b - a) * float(double(g()) / 4294967296.0); };
  // Declarators in one declaration are evaluated from left to right, so dx takes the first draw
  // and dy the second.
  const float dx = (u(-0.2f, 0.2f) + F) * 200.0f, dy = (u(-0.2f, 0.2f) + F) * 200.0f;
  EXPECT_EQ(e.particles[0].dx, dx);
  EXPECT_EQ(e.particles[0].dy, dy);
}

TEST_F(Field, TimesAtTheEdgesKeepEveryPositionFinite) {
  // The pairs leave no departure span (T1 = 0), no time after it (T1 = T2), or neither. A division
  // by T1 or by T2 - T1 would then be by zero.
  for (auto [t1, t2] : {std::pair{0, 2000}, std::pair{1500, 1500}, std::pair{0, 0}}) {
    Prepare(0xFF7F7F7Fu, 0xFF808080u, t1, t2);
    for (int t : {0, 1, 1500, 1600, 2000, 4000}) {
      AdvParticleFieldUpdate(e, 0, t);
      for (const FieldParticle& p : e.particles) ASSERT_TRUE(std::isfinite(p.x)) << t1 << " " << t2 << " " << t;
    }
    EXPECT_GE(e.lastTime, e.T2);
  }
}

TEST_F(Field, WithoutMapsNothingIsBuiltOrStepped) {
  AdvParticleFieldTarget(e, Sprite(4, 4, 0xFFFFFFFFu), 0, 0, 4, 4);
  // The build is refused without maps, and the update after it has to cope with an empty particle
  // list.
  EXPECT_FALSE(AdvParticleFieldParam(e, 100, 200, 0, 0));
  AdvParticleFieldUpdate(e, 0, 150);
  EXPECT_TRUE(e.particles.empty());
}

// The commands, run by the VM.
TEST(PixelEffectCommands, ScriptsDriveTheEffectsAndRefuseBadLayersAndIndexes) {
  DisplayScript d(R"(
    sp_particle_target_init 1, 0, 0, 0, 4, 4
    sp_particle_field_is_end 1 -> W2
    sp_particle_target_init 0, -1, 0, 0, 4, 4
    sp_particle_target_init 0, 0, 0, 0, 4, 4
    sp_particle_emit_init 0, 0
    sp_particle_force_init 0, 0
    sp_particle_field_param 0, 100, 200, 0, 0
    sp_particle_field_start 0
    sp_particle_field_is_end 0 -> W3
    sp_particle_field_update 0, 0, 200
    sp_particle_field_is_end 0 -> W4
    sp_particle_field_reset 0
    sp_particle_init 0, 0, 0, 4, 4, 1000, 500, 0, 10, 10, 0, 0
    sp_particle_update 5000
    sp_particle_get_state -> W5
    sp_hole_wind_init 0, 2, 2, 1, 0, 100
    sp_hole_wind_update 100
    sp_hole_wind_is_end -> W6
    sp_hole_wind_uninit
    sp_particle_init 5, 0, 0, 4, 4, 1000, 500, 0, 10, 10, 0, 0
    end
  )");
  // The layer must be filled before the step, since the commands look it up by number. The same
  // white sprite then serves as target, emit map, force map and particle image.
  GraphicObject* o = AdvGraphicAlloc(kSectionLayer, 0);
  o->hSprite = d.kuv.table.KuvSpriteCreate(d.kuv.renderList, 4, 4, 0);
  for (uint32_t& p : d.kuv.SpriteOf(o->hSprite)->pixels) p = 0xFFFFFFFFu;
  AdvLayerAttach(&d.ctx->layers[0], o);
  // Presetting -1 makes the expected 0 in W3 proof that the command wrote a result.
  d.W(3) = d.W(4) = d.W(5) = d.W(6) = -1;
  d.Step();
  // An invalid index reports as ended, so a script that loops until the end gets out.
  EXPECT_EQ(d.W(2), 1) << "index 1 is outside the list";
  EXPECT_EQ(d.W(3), 0);
  // The update went to 200, which is T2, so the field has ended; before it, W3 was still 0.
  EXPECT_EQ(d.W(4), 1);
  EXPECT_EQ(d.W(5), 1);
  EXPECT_EQ(d.W(6), 1);
  EXPECT_TRUE(d.Traced(0, "*** ERROR sp_particle_target_init NOT layer 0"));
  EXPECT_TRUE(d.Traced(0, "no = -1"));
  EXPECT_TRUE(d.Traced(0, "*** ERROR sp_particle_init NOT layer 5"));
  AdvParticleFieldReset(*AdvParticleField(0));
}

}  // namespace
