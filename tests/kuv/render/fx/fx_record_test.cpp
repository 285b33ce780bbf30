// Fx records on the test clock: the fade-in and fade-out, the raster phase,
// the commands and their refusals, the sprite's record from first use to
// its release, and the screen record with its node.
#include <cmath>
#include <limits>

#include "host/error.h"
#include "kuv/render/render_list.h"
#include "tests/kuv/render/fx/fx_fixture.h"

namespace {

// Each test runs on a fresh system with its clock at 1000 ms, starts an effect through the public
// calls, then reads the result from the record or from drawn pixels. For hidden sprites a test
// moves the clock with Advance and calls FxUpdate itself, in that order, because the strength and
// phase follow the sampled time. The object FxUpdate returns carries the kind to draw and an
// output block whose type depends on the effect. Sprite effects hold their state in a record on
// the sprite, while the screen effect uses the one shared block from FxScreen(), which also holds
// its node and list.
class FxRecordTest : public FxTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    Begin(GetParam());
  }
  // A hidden sprite: only the test's own FxUpdate calls move its record.
  KuvHandle Hidden() {
    KuvHandle s = Sprite(16, 16, [](int, int) { return 0xFFFFFFFFu; });
    // Sprite() ends by showing the sprite, so the hiding has to come after it.
    KuvSpriteViewCtrl(s, 0);
    return s;
  }
  // The cast is unchecked, so this is only for objects of a raster record; the radial blur test
  // casts the output to its own type.
  static const kuv::FxRasterOutput& Out(const kuv::FxDrawObject* o) {
    return *static_cast<const kuv::FxRasterOutput*>(o->output);
  }
};

TEST_P(FxRecordTest, RasterFadesInOverItsDurationAndOutAfterCommandTwo) {
  KuvHandle s = Hidden();
  const auto in = Raster(1000, 0.5f, 0.25f);
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 1, 1000, &in), 1);
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 1);
  kuv::FxRecord* r = Record(s);
  struct Step {
    uint32_t advance;
    float f;
    float phase;
  };
  // The shared phase starts at the first update and wraps to 1 at the period.
  for (const Step& st : {Step{0, 0.0f, 0.0f}, Step{500, 0.5f, 0.5f}, Step{500, 1.0f, 1.0f}, Step{250, 1.0f, 0.25f}}) {
    // The clock reads 1000, 1500, 2000 and 2250 in the four steps. The strength is the elapsed
    // time over the 1000 ms duration, held at 1 from then on, while the phase goes round: 1250 ms
    // into a period of 1000 gives 0.25.
    Advance(st.advance);
    const kuv::FxDrawObject* o = kuv::FxUpdate(r);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind, kuv::kFxKindRaster);
    EXPECT_FLOAT_EQ(Out(o).amplitudeX, 0.5f * st.f);
    EXPECT_FLOAT_EQ(Out(o).amplitudeY, 0.25f * st.f);
    EXPECT_FLOAT_EQ(Out(o).phase, st.phase);
  }
  // A second start is refused and changes nothing.
  const uint32_t start = r->start;
  const auto other = Raster(10, 9.0f, 9.0f);
  // The refused call differs from the running effect in duration, period and amplitudes, so an
  // overwritten input would show in the period below.
  EXPECT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 1, 0, &other), 0);
  EXPECT_EQ(r->start, start);
  EXPECT_EQ(static_cast<const kuv::FxRasterInput*>(r->input)->period, 1000);
  // Command 2 with 500: state 2 for 500 ms with the strength going, then 0.
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 2, 500, nullptr), 1);
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 2);
  Advance(250);
  // Half of the 500 ms has passed, so half the strength is left: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(Out(kuv::FxUpdate(r)).amplitudeX, 0.25f);
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 2);
  // This makes 499 ms of the fade, the last millisecond in state 2; the next one reaches 500 and
  // ends it.
  Advance(249);
  kuv::FxUpdate(r);
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 2);
  Advance(1);
  // The update that ends the fade sets state 0 yet still returns an object, with amplitude 0. Only
  // the update after it returns null.
  const kuv::FxDrawObject* last = kuv::FxUpdate(r);
  ASSERT_NE(last, nullptr) << "the last frame of the fade is still drawn";
  EXPECT_FLOAT_EQ(Out(last).amplitudeX, 0.0f);
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 0);
  EXPECT_EQ(kuv::FxUpdate(r), nullptr);
  // Idle again: a new start is taken.
  EXPECT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 1, 0, &in), 1);
}

TEST_P(FxRecordTest, RadialBlurIsAtFullStrengthAtOnceAndDrawnOnlyOnTheGpu) {
  KuvHandle s = Hidden();
  const auto in = Blur(0.5f, 0.25f, 0.75f);
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRadialBlur, 1, 1000, &in), 1);
  // The clock has not moved since the start, so a fade-in over the given 1000 ms would still be at
  // level 0 here.
  const kuv::FxDrawObject* o = kuv::FxUpdate(Record(s));
  ASSERT_NE(o, nullptr);
  // The software device gets the plain kind, but the output block is filled in the same way on
  // both devices.
  EXPECT_EQ(o->kind, GetParam() ? kuv::kFxKindRadialBlur : kuv::kFxKindPlain);
  const auto& out = *static_cast<const kuv::FxRadialBlurParams*>(o->output);
  EXPECT_EQ(out.level, 0.5f);
  EXPECT_EQ(out.offsetX, 0.25f);
  EXPECT_EQ(out.offsetY, 0.75f);
}

TEST_P(FxRecordTest, PeriodsOfZeroOrLessAndNonFiniteAmplitudes) {
  KuvHandle s = Hidden();
  // NaN compares unequal to everything, so an amplitude passed through unchanged would fail the
  // checks for 0 below.
  const auto in = Raster(0, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 1, 0, &in), 1);
  // The second pass runs 16 ms later and shows that the phase stays at 1 instead of moving with
  // the clock.
  for (int i = 0; i < 2; ++i) {
    const kuv::FxDrawObject* o = kuv::FxUpdate(Record(s));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Out(o).phase, 1.0f);
    EXPECT_EQ(Out(o).amplitudeX, 0.0f);
    EXPECT_EQ(Out(o).amplitudeY, 0.0f);
    Advance(16);
  }
}

TEST_P(FxRecordTest, CommandsOnIdleAndStoppedRecords) {
  KuvHandle s = Hidden();
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 0) << "never had an effect";
  EXPECT_EQ(kuv::SpriteFromHandle(s)->fxEffect, nullptr) << "reading makes no record";
  // Command 2 on an idle record: 1 and nothing; the frame after reads no block.
  EXPECT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 2, 500, nullptr), 1);
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 0);
  KuvSpriteViewCtrl(s, 1);
  Frame();
  EXPECT_EQ(kuv::FxUpdate(Record(s)), nullptr);
  EXPECT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 7, 0, nullptr), 1) << "other commands do nothing";
  // Command 0 stops with both blocks freed.
  const auto in = Raster(1000, 1, 1);
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 1, 0, &in), 1);
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 0, 0, nullptr), 1);
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 0);
  EXPECT_EQ(Record(s)->input, nullptr);
  EXPECT_EQ(Record(s)->output, nullptr);
  // The sprite is visible by now, so this frame draws it with a record whose blocks are both null.
  Frame();
  // Bad handles and holders.
  host::SetLastError(0);
  EXPECT_EQ(KuvSpriteSetFxEffect(0, 0, 1, 0, &in), 0);
  EXPECT_EQ(host::GetLastError(), static_cast<uint32_t>(host::kErrorInvalidHandle));
  EXPECT_EQ(KuvSpriteGetFxEffectState(0), 0);
  EXPECT_EQ(KuvSetFxEffect(nullptr, 0, 1, 0, &in), 0);
  EXPECT_EQ(KuvGetFxEffectState(nullptr, 0), 0);
  EXPECT_EQ(KuvReleaseFxEffect(nullptr, 0), 0);
}

TEST_P(FxRecordTest, HolderFormAndReleaseOfTheSpritesRecord) {
  KuvHandle s = Hidden();
  // Without kFxScreenFlag the holder points to a sprite handle; with the flag, as in the screen
  // tests, the same argument points to a priority.
  const uint32_t holder = s;
  const auto in = Blur(0.3f, 0.5f, 0.5f);
  EXPECT_EQ(KuvReleaseFxEffect(&holder, 0), 0) << "no record yet";
  ASSERT_EQ(KuvSetFxEffect(&holder, kuv::kFxRadialBlur, 1, 0, &in), 1);
  // The state of a sprite's record is read without naming the effect type.
  EXPECT_EQ(KuvGetFxEffectState(&holder, 0), 1);
  EXPECT_EQ(Record(s)->fxType, kuv::kFxRadialBlur);
  EXPECT_EQ(KuvReleaseFxEffect(&holder, 0), 1);
  EXPECT_EQ(kuv::SpriteFromHandle(s)->fxEffect, nullptr);
  EXPECT_EQ(KuvGetFxEffectState(&holder, 0), 0);
  // The sprite's release frees a running record with its blocks.
  const int before = KuvGetAllocCount();
  ASSERT_EQ(KuvSetFxEffect(&holder, kuv::kFxRaster, 1, 0, &in), 1);
  // Three allocations: the record, its input block and its output block.
  EXPECT_EQ(KuvGetAllocCount(), before + 3);
  // Counted before the second sprite exists, so the final comparison covers the sprite as well as
  // its record and blocks.
  const int beforeSecond = KuvGetAllocCount();
  KuvHandle t = Sprite(8, 8, [](int, int) { return 0xFF000000u; });
  ASSERT_EQ(KuvSpriteSetFxEffect(t, kuv::kFxRaster, 1, 0, &in), 1);
  ASSERT_EQ(KuvSpriteRelease(list_, t), 1);
  // Sprite() added t last. Left in the list, it would be released a second time by StopAll.
  sprites_.pop_back();
  EXPECT_EQ(KuvGetAllocCount(), beforeSecond);
}

TEST_P(FxRecordTest, TransitionsDisabledDrawRunningEffectsPlain) {
  // Neighbouring pixels differ in both directions, so a shifted row or column changes the picture.
  const auto fill = [](int x, int y) { return Coded(x * 3, y * 5); };
  KuvHandle s = Sprite(200, 120, fill, 100, 50);
  const Image plain = FrameAndScreen();
  const auto in = Raster(1000, 2.0f, 2.0f);
  ASSERT_EQ(KuvSpriteSetFxEffect(s, kuv::kFxRaster, 1, 0, &in), 1);
  KuvEffectEnable(0);
  const Image disabled = FrameAndScreen();
  EXPECT_EQ(disabled.px, plain.px);
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 1) << "the record keeps running";
  KuvEffectEnable(1);
  // The effect was started with duration 0, so it shows without the test advancing the clock.
  EXPECT_NE(FrameAndScreen().px, plain.px);
}

TEST_P(FxRecordTest, ScreenRecordStartsOnceAndItsNodeGoesWithTheRelease) {
  uint32_t priority = 10;
  const uint32_t screen = kuv::kFxScreenFlag | kuv::kFxRaster;
  const auto in = Raster(1000, 0.1f, 0.0f);
  EXPECT_EQ(KuvGetFxEffectState(&priority, screen), 0);
  EXPECT_EQ(KuvSetFxEffect(&priority, screen, 2, 100, nullptr), 1) << "a fade of nothing";
  EXPECT_EQ(KuvGetFxEffectState(&priority, screen), 0);
  ASSERT_EQ(KuvSetFxEffect(&priority, screen, 1, 1000, &in), 1);
  // A reference to the shared block, not to something the release frees, so its fields can still
  // be read after KuvReleaseFxEffect.
  kuv::FxScreenBlock& b = kuv::FxScreen();
  ASSERT_NE(b.node, nullptr);
  EXPECT_EQ(b.node->priority, 10);
  EXPECT_EQ(b.list, list_);
  EXPECT_EQ(b.record.duration, 1000u);
  EXPECT_EQ(KuvGetFxEffectState(&priority, screen), 1);
  EXPECT_EQ(KuvSetFxEffect(&priority, screen, 1, 0, &in), 0) << "a second screen start";
  ASSERT_EQ(KuvSetFxEffect(&priority, screen, 2, 200, nullptr), 1);
  EXPECT_EQ(KuvGetFxEffectState(&priority, screen), 2);
  Frame();
  EXPECT_EQ(KuvReleaseFxEffect(&priority, screen), 1);
  EXPECT_EQ(b.node, nullptr);
  EXPECT_EQ(b.list, 0u);
  EXPECT_EQ(KuvGetFxEffectState(&priority, screen), 0);
  // This test creates no sprites, so the screen effect's node is the only one it adds to the list,
  // and the count must be 0 after the release.
  int nodes = 0;
  for (RenderNode* n = kuv::RenderListFromHandle(list_)->head.next; n; n = n->next) ++nodes;
  EXPECT_EQ(nodes, 0);
  // The effect is left running here; StopAll releases it before the device teardown removes the
  // render list.
  EXPECT_EQ(KuvSetFxEffect(&priority, screen, 1, 0, &in), 1) << "started again after the release";
}

TEST_P(FxRecordTest, ScreenNodeAfterTheEffectEnds) {
  uint32_t priority = 10;
  const uint32_t screen = kuv::kFxScreenFlag | kuv::kFxRaster;
  const auto in = Raster(1000, 0.1f, 0.0f);
  ASSERT_EQ(KuvSetFxEffect(&priority, screen, 1, 0, &in), 1);
  // Command 0 stops the effect but does not take its node out of the list; that is left to a later
  // frame or to the release.
  ASSERT_EQ(KuvSetFxEffect(&priority, screen, 0, 0, nullptr), 1);
  // Disabled transitions keep the node on both devices.
  KuvEffectEnable(0);
  Frame();
  EXPECT_NE(kuv::FxScreen().node, nullptr);
  KuvEffectEnable(1);
  Frame();
  if (GetParam()) {
    // The GPU device's callback removes its node; the block forgets it, so
    // the release unlinks nothing and a new start is taken.
    EXPECT_EQ(kuv::FxScreen().node, nullptr);
    // The release still returns 1 although the node has already gone.
    EXPECT_EQ(KuvReleaseFxEffect(&priority, screen), 1);
    EXPECT_EQ(KuvSetFxEffect(&priority, screen, 1, 0, &in), 1);
  } else {
    EXPECT_NE(kuv::FxScreen().node, nullptr) << "the software node stays";
    // The effect has stopped, but the remaining node still counts as a started screen effect, so a
    // new start is refused.
    EXPECT_EQ(KuvSetFxEffect(&priority, screen, 1, 0, &in), 0);
  }
}

// testing::Bool() runs every test twice, with false for the software device and true for the GPU
// device.
INSTANTIATE_TEST_SUITE_P(Devices, FxRecordTest, testing::Bool(), DeviceName);

}  // namespace
