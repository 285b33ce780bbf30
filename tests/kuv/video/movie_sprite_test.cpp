// Movie sprites: frames on the mixed clock, loop points, the end, the
// volume law, the info record and the exports' refusals.
#include <fstream>
#include <string>

#include "kuv/core/system_core.h"
#include "kuv/render/device.h"
#include "tests/kuv/video/video_fixture.h"

namespace {

namespace fs = std::filesystem;
using video_test::FrameOf;
using video_test::VideoTest;

class MovieSpriteTest : public VideoTest {
 protected:
  // Sprites a test leaves are released after it (a released handle is refused).
  void TearDown() override {
    for (KuvHandle s : made_) KuvSpriteRelease(list_, s);
    VideoTest::TearDown();
  }
  KuvHandle Keep(KuvHandle s) {
    made_.push_back(s);
    return s;
  }
  KuvHandle Load(const char* name = "tone.mpg", bool visible = true) {
    KuvHandle s = Keep(KuvMSpriteLoad(list_, name, 100));
    EXPECT_NE(s, 0u) << name;
    if (s && visible) KuvSpriteViewCtrl(s, 1);
    return s;
  }
  // ms of play, then one frame render; the frame the sprite shows (at its centre).
  int Advance(KuvHandle s, uint32_t ms) {
    Play(kuv::MoviePlayerOf(s), ms);
    kuv::RenderFrame();
    int pitch = 0;
    uint32_t* px = KuvSpriteLock(s, &pitch, nullptr);
    const size_t at = static_cast<size_t>(KuvSpriteGetHeight(s) / 2) * pitch + KuvSpriteGetWidth(s) / 2;
    const uint32_t v = px ? px[at] : 0;
    KuvSpriteUnlock(s);
    return FrameOf(v);
  }

  std::vector<KuvHandle> made_;
};

// Whether a library whose file name starts with prefix is mapped.
bool Mapped(const std::string& prefix) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find("/" + prefix) != std::string::npos) return true;
  return false;
}

TEST_F(MovieSpriteTest, TheSpriteShowsTheFrameOfTheMixedClock) {
  // The decoders come with the first movie, not with the platform.
  EXPECT_FALSE(Mapped("libavcodec.so"));
  KuvHandle s = Load();
  EXPECT_TRUE(Mapped("libavcodec.so"));
  EXPECT_EQ(KuvMSpriteCheck(s), 1);
  EXPECT_EQ(KuvMSpriteGetState(s), 0);
  EXPECT_EQ(KuvSpriteGetWidth(s), 64);
  EXPECT_EQ(KuvSpriteGetHeight(s), 48);
  ASSERT_EQ(KuvMSpritePlay(s, 0), 1);
  EXPECT_EQ(KuvMSpriteGetState(s), 1);
  uint32_t t = 0;
  for (uint32_t at : {40u, 200u, 520u, 1000u, 1480u, 1900u}) {
    const int frame = Advance(s, at - t);
    t = at;
    EXPECT_NEAR(frame, static_cast<int>(t * 25 / 1000), 1) << "at " << t << " ms";
  }
  // Every pixel is the frame's grey, opaque.
  int pitch = 0;
  uint32_t* px = KuvSpriteLock(s, &pitch, nullptr);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[0] >> 24, 0xFFu);
  EXPECT_EQ(px[0], px[static_cast<size_t>(47) * pitch + 63]);
  KuvSpriteUnlock(s);
  EXPECT_EQ(KuvSpriteRelease(list_, s), 1);
}

TEST_F(MovieSpriteTest, StopHoldsThePositionAndPlayResumesIt) {
  KuvHandle s = Load();
  KuvMSpritePlay(s, 0);
  EXPECT_NEAR(Advance(s, 400), 10, 1);
  EXPECT_EQ(KuvMSpriteStop(s), 1);
  EXPECT_EQ(KuvMSpriteGetState(s), 2);
  host::AdvanceTestClock(1000);
  EXPECT_NEAR(Advance(s, 0), 10, 1);
  KuvMSpritePlay(s, 0);
  EXPECT_NEAR(Advance(s, 400), 20, 1);
}

// After the first pass the movie loops from the loop start to the loop end;
// an end past the stream (the container's duration is only an estimate) is
// the stream's end.
TEST_F(MovieSpriteTest, LoopPointsLoopBetweenTheirFramesAndAnEndOfZeroKeepsTheEnd) {
  const struct {
    uint32_t end;
    int high, wraps;
  } cases[] = {{1200, 31, 2}, {99999, 49, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    KuvHandle s = Load();
    EXPECT_EQ(KuvMSpriteSetLoopPoint(s, 400, c.end), 1);
    EXPECT_EQ(KuvMSpriteSetLoopPoint(s, 400, 0), 1);  // the end stays
    ASSERT_EQ(KuvMSpritePlay(s, 1), 1);
    EXPECT_EQ(KuvMSpriteIsLoop(s), 1);
    // The first pass runs to the end of the movie.
    EXPECT_NEAR(Advance(s, 1900), 47, 1);
    Advance(s, 200);
    int low = 99, high = -1, wraps = 0, last = -1;
    for (int i = 0; i < 40; ++i) {
      const int f = Advance(s, 50);
      EXPECT_EQ(KuvMSpriteGetState(s), 1);
      low = std::min(low, f);
      high = std::max(high, f);
      if (last >= 0 && f < last) ++wraps;
      last = f;
    }
    EXPECT_GE(low, 9);
    EXPECT_LE(high, c.high);
    EXPECT_GE(high, c.high - 3);
    EXPECT_GE(wraps, c.wraps);
    KuvSpriteRelease(list_, s);
  }
}

// Rows of a width whose RGB24 rows were padded are read at the decoder's own
// line sizes: no skew from the top row to the bottom.
TEST_F(MovieSpriteTest, AnOddWidthIsNotSkewed) {
  KuvHandle s = Load("odd.mpg");
  EXPECT_EQ(KuvSpriteGetWidth(s), 30);
  KuvMSpritePlay(s, 0);
  Advance(s, 120);
  int pitch = 0;
  uint32_t* px = KuvSpriteLock(s, &pitch, nullptr);
  ASSERT_NE(px, nullptr);
  for (int y : {0, 9, 17}) {
    SCOPED_TRACE(y);
    EXPECT_LT(px[static_cast<size_t>(y) * pitch + 2] & 0xFF, 50u);
    EXPECT_LT(px[static_cast<size_t>(y) * pitch + 13] & 0xFF, 50u);
    EXPECT_GT(px[static_cast<size_t>(y) * pitch + 18] & 0xFF, 190u);
    EXPECT_GT(px[static_cast<size_t>(y) * pitch + 29] & 0xFF, 190u);
  }
  KuvSpriteUnlock(s);
}

// A hidden movie is never drawn, yet it ends like a shown one.
TEST_F(MovieSpriteTest, ANonLoopingMovieEndsWithinAFrameOfItsLastShownOrHidden) {
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "shown" : "hidden");
    KuvHandle s = Load("tone.mpg", visible);
    KuvMSpritePlay(s, 0);
    uint32_t t = 0;
    Advance(s, 1900);
    t = 1900;
    while (KuvMSpriteGetState(s) == 1 && t < 2400) {
      Advance(s, 10);
      t += 10;
    }
    EXPECT_EQ(KuvMSpriteGetState(s), 6);
    EXPECT_GE(t, 1960u);
    EXPECT_LE(t, 2080u);
    // A play after the end without a seek ends at once.
    EXPECT_EQ(KuvMSpritePlay(s, 0), 1);
    Advance(s, 10);
    EXPECT_EQ(KuvMSpriteGetState(s), 6);
    KuvSpriteRelease(list_, s);
  }
}

TEST_F(MovieSpriteTest, AMovieWithoutSoundPlaysOnTheHostClockAndHasNoVolume) {
  KuvHandle s = Load("mute.wmv");
  EXPECT_EQ(KuvMSpriteSetVolume(s, 50), 0);
  EXPECT_EQ(KuvMSpriteSetVolumeEx(s, 50), 0);
  KuvMSpritePlay(s, 0);
  EXPECT_NEAR(Advance(s, 600), 15, 1);
  KuvHandle withSound = Load();
  EXPECT_EQ(KuvMSpriteSetVolume(withSound, 50), 1);
  EXPECT_EQ(KuvMSpriteSetVolumeEx(withSound, 50), 1);
}

TEST_F(MovieSpriteTest, ItPlaysFromAnArchive) {
  std::string pac, error;
  ASSERT_TRUE(kuvpack::BuildPac({{"packed.mpg", video_test::ReadNative(root_ / "tone.mpg")}}, &pac, &error)) << error;
  std::ofstream(root_ / "movies.pac", std::ios::binary).write(pac.data(), static_cast<std::streamsize>(pac.size()));
  fs::remove(root_ / "tone.mpg");
  ASSERT_EQ(KuvSystemPathSet((root_ / "movies").string().c_str()), 1);
  KuvHandle s = Load("packed.mpg");
  ASSERT_NE(s, 0u);
  KuvMSpritePlay(s, 0);
  EXPECT_NEAR(Advance(s, 800), 20, 1);
}

TEST_F(MovieSpriteTest, RefusalsAndTheInfoRecord) {
  EXPECT_EQ(KuvMSpriteLoad(list_, "", 100), 0u);
  EXPECT_EQ(KuvMSpriteLoad(list_, "missing.mpg", 100), 0u);
  EXPECT_EQ(KuvMSpriteLoad(0, "tone.mpg", 100), 0u);
  EXPECT_EQ(KuvMSpriteInfoCreate("missing.mpg", 5, 5, 0), 0u);
  KuvHandle info = KuvMSpriteInfoCreate("tone.mpg", 5, 5, 0);
  ASSERT_NE(info, 0u);
  EXPECT_EQ(KuvSpriteGetWidth(info), 64);
  EXPECT_EQ(KuvSpriteGetHeight(info), 48);
  EXPECT_EQ(KuvMSpriteCheck(info), 0);
  KuvSpriteRelease(0, info);
  KuvHandle sized = KuvMSpriteInfoCreate(nullptr, 7, 9, 0);
  EXPECT_EQ(KuvSpriteGetWidth(sized), 7);
  KuvSpriteRelease(0, sized);
  // Pausing does nothing; a sprite without a movie answers 0.
  EXPECT_EQ(KuvMSpritePause(1), 1);
  EXPECT_EQ(KuvMSpritePause(0), 0);
  KuvHandle plain = Keep(KuvSpriteCreate(list_, 4, 4, 0));
  EXPECT_EQ(KuvMSpriteGetState(plain), 0);
  EXPECT_EQ(KuvMSpritePlay(plain, 0), 0);
  EXPECT_EQ(KuvMSpriteLock(plain), 0);
  EXPECT_EQ(KuvMSpriteLock(0), 0);
  KuvHandle s = Load();
  EXPECT_EQ(KuvMSpriteLock(s), 1);
  EXPECT_EQ(KuvMSpriteUnlock(s), 1);
  EXPECT_EQ(KuvMSpriteStop(s), 1);  // not running: nothing to stop
}

// Released while its decoder writes frames: the thread is joined first.
TEST_F(MovieSpriteTest, ReleaseWhilePlayingJoinsTheDecoder) {
  for (int i = 0; i < 3; ++i) {
    KuvHandle s = Load();
    KuvMSpritePlay(s, 1);
    Advance(s, static_cast<uint32_t>(i) * 30);
    EXPECT_EQ(KuvSpriteRelease(list_, s), 1);
    EXPECT_EQ(KuvMSpriteGetState(s), 0);
  }
}

struct VolumeCase {
  const char* name;
  int master4, primary, volume;  // volume -1: none set, -2..: the Ex form of -volume
  double db;
};

// The tone in the mix at the law's level.
TEST_F(MovieSpriteTest, TheToneIsMixedAtTheLawsLevel) {
  const VolumeCase cases[] = {
      {"full", 10000, 10000, -1, 0.0},
      {"master half", 5000, 10000, -1, -6.02},
      {"volume 50 of master", 10000, 10000, 50, -6.02},
      {"volume 200 clamps to full", 10000, 10000, 200, 0.0},
      {"primary half", 10000, 5000, -1, -6.02},
  };
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(c.name);
    KuvSoundSetVolume(c.master4, 4);
    KuvSoundSetPrimaryVolume(c.primary);
    KuvHandle s = Load();
    if (c.volume >= 0) KuvMSpriteSetVolume(s, c.volume);
    KuvMSpritePlay(s, 0);
    std::vector<int16_t> mix;
    Play(kuv::MoviePlayerOf(s), 1000, &mix);
    // After the encoder's start-up.
    EXPECT_NEAR(video_test::Db(video_test::Rms(mix, 44100) / video_test::kToneRms), c.db, 1.0);
    KuvSpriteRelease(list_, s);
  }
  KuvSoundSetPrimaryVolume(10000);
  // The Ex form: volume x 100 at the primary volume.
  KuvHandle s = Load();
  KuvMSpriteSetVolumeEx(s, 25);
  KuvMSpritePlay(s, 0);
  std::vector<int16_t> mix;
  Play(kuv::MoviePlayerOf(s), 1000, &mix);
  EXPECT_NEAR(video_test::Db(video_test::Rms(mix, 44100) / video_test::kToneRms), -12.04, 1.0);
}

// On the GPU device the frame copied into the store reaches the screen.
class GpuMovieSpriteTest : public MovieSpriteTest {
 protected:
  bool Gpu() const override { return true; }
};

TEST_F(GpuMovieSpriteTest, TheFrameIsDrawnFromTheStore) {
  KuvHandle s = Load();
  KuvSpriteSetPos(s, 100, 50, 0);
  KuvMSpritePlay(s, 0);
  EXPECT_NEAR(Advance(s, 400), 10, 1);
  const int vw = kuv::Core()->live.virtualWidth, vh = kuv::Core()->live.virtualHeight;
  std::vector<uint32_t> screen(static_cast<size_t>(vw) * vh);
  KuvRenderLockEnter();
  ASSERT_EQ(kuv::CurrentDeviceOps()->readBack(kuv::CurrentDevice(), screen.data(), vw, vh), 1);
  KuvRenderLockLeave();
  EXPECT_NEAR(FrameOf(screen[static_cast<size_t>(50 + 24) * vw + 100 + 32]), 10, 1);
  EXPECT_EQ(screen[10] & 0xFFFFFFu, 0u);  // outside the sprite
}

}  // namespace
