// The mixer pulled directly: golden mixes, resampling, ends and loops,
// notifications, duplicates, regions, focus and external streams.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kuv/sound/mixer/mixer.h"

namespace {

using kuv::sound::Mixer;
using kuv::sound::MixEvent;
using kuv::sound::PcmFormat;
using kuv::sound::Region;
using kuv::sound::VoiceId;

// Rate, channels, bits. A stereo frame is 4 bytes, which is the factor in the byte offsets and
// positions below.
constexpr PcmFormat kStereo16{44100, 2, 16};
constexpr PcmFormat kMono16{44100, 1, 16};

// A voice holding the given 16-bit samples (interleaved as the format says).
VoiceId Voice16(Mixer& m, const PcmFormat& f, const std::vector<int16_t>& samples) {
  // The size is given in bytes, two for each sample.
  const VoiceId v = m.Create(f, static_cast<uint32_t>(samples.size() * 2));
  Region r;
  // A length of 0 locks the whole buffer. This is EXPECT and not ASSERT because a fatal assertion
  // can only be used in a function returning void.
  EXPECT_TRUE(m.Lock(v, 0, 0, &r));
  std::memcpy(r.first, samples.data(), r.firstBytes);
  m.Unlock(v);
  return v;
}

std::vector<int16_t> Pull(Mixer& m, uint32_t frames) {
  // Filled with a value other than 0, so that a sample Mix leaves unwritten is not taken for
  // silence.
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0x5555);
  m.Mix(out.data(), frames);
  return out;
}

// Takes the queued events in order; with a wait of 0 the loop ends as soon as none is left.
std::vector<MixEvent> Drain(Mixer& m) {
  std::vector<MixEvent> list;
  MixEvent e;
  while (m.WaitEvent(&e, 0)) list.push_back(e);
  return list;
}

TEST(MixerTest, GoldenLevelsOfOneVoice) {
  struct Case {
    const char* what;
    PcmFormat format;
    std::vector<uint8_t> frame;  // one frame, repeated
    int32_t volume, pan;
    int16_t left, right;
  };
  // Splits each sample into its low and high byte, the order in which 16-bit PCM is stored.
  auto s16 = [](int16_t l, int16_t r) {
    return std::vector<uint8_t>{uint8_t(l & 0xFF), uint8_t(uint16_t(l) >> 8), uint8_t(r & 0xFF),
                                uint8_t(uint16_t(r) >> 8)};
  };
  // The gain is 10^(attenuation / 2000), so -1000 turns 16000 into 5060. An 8-bit sample is
  // centred on 128 and scaled by 256: 255 gives 127 x 256 = 32512 and 0 gives -32768. The mono
  // bytes 0x10, 0x27 are 0x2710, which is 10000.
  const Case cases[] = {
      {"full", kStereo16, s16(16000, -16000), 0, 0, 16000, -16000},
      {"volume 5000 by the law: -602", kStereo16, s16(16000, -16000), -602, 0, 8001, -8001},
      {"pan -1000 attenuates the right", kStereo16, s16(16000, 16000), 0, -1000, 16000, 5060},
      {"pan 1000 attenuates the left", kStereo16, s16(16000, 16000), 0, 1000, 5060, 16000},
      {"-10000 is exactly silent", kStereo16, s16(32767, -32768), -10000, 0, 0, 0},
      {"a positive attenuation counts as 0", kStereo16, s16(16000, 16000), 500, 0, 16000, 16000},
      {"below -10000 counts as -10000", kStereo16, s16(32767, 32767), -20000, 0, 0, 0},
      {"pan beyond 10000 is clamped", kStereo16, s16(32767, 32767), 0, 30000, 0, 32767},
      {"8-bit 255", PcmFormat{44100, 1, 8}, {255}, 0, 0, 32512, 32512},
      {"8-bit 0", PcmFormat{44100, 2, 8}, {0, 128}, 0, 0, -32768, 0},
      {"mono to both sides", kMono16, {0x10, 0x27}, 0, 0, 10000, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mixer m;
    std::vector<uint8_t> bytes;
    // 64 frames are stored but 100 are pulled, so the level also has to hold across the loop's
    // seam.
    for (int i = 0; i < 64; ++i) bytes.insert(bytes.end(), c.frame.begin(), c.frame.end());
    const VoiceId v = m.Create(c.format, static_cast<uint32_t>(bytes.size()));
    Region r;
    ASSERT_TRUE(m.Lock(v, 0, 0, &r));
    std::memcpy(r.first, bytes.data(), bytes.size());
    m.Unlock(v);
    m.SetVolume(v, c.volume);
    m.SetPan(v, c.pan);
    m.Play(v, true);
    const std::vector<int16_t> out = Pull(m, 100);
    for (size_t f = 0; f < 100; ++f) {
      ASSERT_EQ(out[2 * f], c.left) << "frame " << f;
      ASSERT_EQ(out[2 * f + 1], c.right) << "frame " << f;
    }
  }
}

// Each output frame moves the cursor by half a source frame. At 2.5 there is no next frame to
// blend with, so 2000 is held; at 3.0 the voice has ended and silence follows.
TEST(MixerTest, HalfRateRampIsInterpolatedAndHoldsItsLastFrame) {
  Mixer m;
  const VoiceId v = Voice16(m, PcmFormat{22050, 1, 16}, {0, 1000, 2000});
  m.Play(v, false);
  const std::vector<int16_t> out = Pull(m, 8);
  const int16_t want[8] = {0, 500, 1000, 1500, 2000, 2000, 0, 0};
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(out[2 * f], want[f]) << f;
    EXPECT_EQ(out[2 * f + 1], want[f]) << f;
  }
  EXPECT_FALSE(m.Playing(v));
  EXPECT_EQ(m.Position(v), 0);  // a finished voice is rewound
}

TEST(MixerTest, FrequencyChangesTheRateAndBadValuesAreRefused) {
  Mixer m;
  const VoiceId v = Voice16(m, kStereo16, std::vector<int16_t>(2000, 100));  // 1000 frames
  // A refused value leaves the frequency as it was, which the reads after the refusals check.
  EXPECT_FALSE(m.SetFrequency(v, 99));
  EXPECT_FALSE(m.SetFrequency(v, 200001));
  EXPECT_EQ(m.Frequency(v), 44100u);
  ASSERT_TRUE(m.SetFrequency(v, 88200));
  EXPECT_FALSE(m.SetFrequency(v, 50));
  EXPECT_EQ(m.Frequency(v), 88200u);
  m.Play(v, false);
  // 499 frames at double rate bring the cursor to 998 of 1000; the next one reaches the end.
  Pull(m, 499);
  EXPECT_TRUE(m.Playing(v));
  Pull(m, 1);
  EXPECT_FALSE(m.Playing(v)) << "1000 frames at twice the rate end in 500";
  // 0 is not refused like 50: it restores the rate the voice was created with.
  ASSERT_TRUE(m.SetFrequency(v, 0));
  EXPECT_EQ(m.Frequency(v), 44100u);
}

// Left is 32767 + 32767, held at 32767, while right is 32767 - 32768 = -1, which no clamping
// touches. The second mix, b with c, adds -32768 twice on the right and is held at the lower
// limit.
TEST(MixerTest, FullScaleVoicesSaturateInsteadOfWrapping) {
  Mixer m;
  const VoiceId a = Voice16(m, kStereo16, std::vector<int16_t>(8, 32767));
  const VoiceId b = Voice16(m, kStereo16, {32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768});
  const VoiceId c = Voice16(m, kStereo16, std::vector<int16_t>(8, -32768));
  for (VoiceId v : {a, b, c}) m.Play(v, true);
  // Stopped before anything is mixed, so c adds nothing to the first pull.
  m.Stop(c);
  const std::vector<int16_t> out = Pull(m, 4);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -1);
  m.Play(c, true);
  m.Stop(a);
  const std::vector<int16_t> low = Pull(m, 4);
  EXPECT_EQ(low[1], -32768);
}

TEST(MixerTest, LoopingVoiceWrapsItsCursor) {
  Mixer m;
  const VoiceId v = Voice16(m, kStereo16, std::vector<int16_t>(2000, 7));
  m.Play(v, true);
  Pull(m, 2500);
  EXPECT_TRUE(m.Playing(v));
  // 2500 frames are two passes of 1000 and 500 more; the position is in bytes within the buffer,
  // not a running total.
  EXPECT_EQ(m.Position(v), 500 * 4);
}

TEST(MixerTest, NotificationsFireOncePerPassInTheCrossingFrame) {
  // Mixed whole and in odd slices: the events must not depend on how the
  // output pulls.
  for (uint32_t slice : {2500u, 7u, 1u}) {
    SCOPED_TRACE(slice);
    Mixer m;
    const VoiceId v = Voice16(m, kStereo16, std::vector<int16_t>(2000, 1));
    // Offsets are in bytes, and kStopOffset asks for an event on stopping instead of at a
    // position. An event's index is the place in this array.
    const uint32_t offsets[3] = {0, 500 * 4, kuv::sound::kStopOffset};
    ASSERT_TRUE(m.SetNotifications(v, offsets, 3, 42));
    m.Play(v, true);
    // The last slice is cut short so that each run mixes exactly 2500 frames: with 7 it is 357
    // slices and then a single frame.
    for (uint32_t done = 0; done < 2500; done += slice) Pull(m, std::min(slice, 2500 - done));
    m.Stop(v);
    const std::vector<MixEvent> got = Drain(m);
    // The frame counts the mixer's output and goes on across loops, so the second pass starts at
    // 1000. Frame 2500 would meet the offset at 500 again, but it is not mixed, so the stop comes
    // last.
    const std::pair<int, uint64_t> want[] = {{0, 0}, {1, 500}, {0, 1000}, {1, 1500}, {0, 2000}, {2, 2500}};
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].index, want[i].first) << i;
      EXPECT_EQ(got[i].frame, want[i].second) << i;
      EXPECT_EQ(got[i].cookie, 42u);
      EXPECT_EQ(got[i].voice, v);
      EXPECT_EQ(got[i].kind, i + 1 == got.size() ? MixEvent::kStop : MixEvent::kNotify);
    }
  }
}

// Stopping keeps the cursor, so playing again starts at frame 300 and does not pass offset 0 a
// second time. The stop offset stands first here, which makes the offset at 0 index 1.
TEST(MixerTest, AVoiceThatEndsRaisesStopInItsLastFrameAndPausingDoesNotRefire) {
  Mixer m;
  const VoiceId v = Voice16(m, kStereo16, std::vector<int16_t>(2000, 1));
  const uint32_t offsets[3] = {kuv::sound::kStopOffset, 0, 500 * 4};
  ASSERT_TRUE(m.SetNotifications(v, offsets, 3, 0));
  m.Play(v, false);
  Pull(m, 300);
  m.Stop(v);  // a pause: stop and play again from the same cursor
  m.Play(v, false);
  Pull(m, 900);
  const std::vector<MixEvent> got = Drain(m);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].index, 1);
  EXPECT_EQ(got[1].kind, MixEvent::kStop);
  EXPECT_EQ(got[1].frame, 300u);
  EXPECT_EQ(got[2].index, 2);
  EXPECT_EQ(got[2].frame, 500u);
  EXPECT_EQ(got[3].kind, MixEvent::kStop);
  // 300 frames before the pause and 700 after it reach the end; the other 200 of the second pull
  // come after the voice has finished.
  EXPECT_EQ(got[3].frame, 1000u);
  // The buffer holds 4000 bytes, so this offset is just past its end.
  const uint32_t beyond = 4000;
  EXPECT_FALSE(m.SetNotifications(v, &beyond, 1, 0));
}

TEST(MixerTest, DuplicateSharesDataButNotItsParameters) {
  Mixer m;
  const VoiceId a = Voice16(m, kStereo16, std::vector<int16_t>(200, 1000));
  const VoiceId b = m.Duplicate(a);
  ASSERT_NE(b, 0u);
  // With the original silenced, whatever is heard comes from the duplicate. Its cursor still
  // moves, as the positions below show.
  m.SetVolume(a, -10000);
  m.SetFrequency(b, 22050);
  m.Play(a, true);
  m.Play(b, true);
  Pull(m, 10);
  EXPECT_EQ(m.Position(a), 10 * 4);
  EXPECT_EQ(m.Position(b), 5 * 4);
  // A write through the original is heard through the duplicate.
  Region r;
  ASSERT_TRUE(m.Lock(a, 0, 0, &r));
  for (uint32_t i = 0; i < r.firstBytes / 2; ++i) reinterpret_cast<int16_t*>(r.first)[i] = 3000;
  m.Unlock(a);
  EXPECT_EQ(Pull(m, 1)[0], 3000);
  // The data outlives the original.
  m.Release(a);
  EXPECT_EQ(Pull(m, 1)[0], 3000);
  EXPECT_FALSE(m.Playing(a));
  // A released id is refused as a source, even though its data lives on in the duplicate.
  EXPECT_EQ(m.Duplicate(a), 0u);
}

TEST(MixerTest, LockReturnsTwoPartsWhenTheRegionWraps) {
  Mixer m;
  const VoiceId v = m.Create(kStereo16, 400);
  Region r;
  // 200 bytes from 300 pass the end at 400: the first part runs to the end and the second goes on
  // from the start.
  ASSERT_TRUE(m.Lock(v, 300, 200, &r));
  EXPECT_EQ(r.firstBytes, 100u);
  EXPECT_EQ(r.secondBytes, 100u);
  Region whole;
  // Locks the whole buffer to learn its base address, against which the two parts are compared.
  ASSERT_TRUE(m.Lock(v, 0, 0, &whole));
  EXPECT_EQ(r.first, whole.first + 300);
  EXPECT_EQ(r.second, whole.first);
  // A lock has to start inside the buffer and be no longer than it; an offset equal to the size is
  // already refused.
  EXPECT_FALSE(m.Lock(v, 400, 4, &r));
  EXPECT_FALSE(m.Lock(v, 0, 404, &r));
  // 3 bytes are not a whole 4-byte frame. The next two are refused for 24-bit samples and for a
  // rate of 99.
  EXPECT_EQ(m.Create(kStereo16, 3), 0u);
  EXPECT_EQ(m.Create(PcmFormat{44100, 2, 24}, 400), 0u);
  EXPECT_EQ(m.Create(PcmFormat{99, 2, 16}, 400), 0u);
}

TEST(MixerTest, WithoutGlobalFocusAnInactiveWindowMutesWhileTheCursorGoesOn) {
  Mixer m;
  // The last argument is the global focus: false mutes the voice while the window is inactive,
  // true lets it sound regardless.
  const VoiceId quiet = m.Create(kStereo16, 4000, false);
  const VoiceId heard = m.Create(kMono16, 2000, true);
  Region r;
  m.Lock(quiet, 0, 0, &r);
  // The same byte throughout makes every 16-bit sample 0x1111, and 0x2222 for the other voice, so
  // their sum shows that both are heard.
  std::memset(r.first, 0x11, r.firstBytes);
  m.Unlock(quiet);
  m.Play(quiet, true);
  m.SetFocus(false);
  const std::vector<int16_t> out = Pull(m, 100);
  EXPECT_EQ(out, std::vector<int16_t>(200, 0));
  EXPECT_EQ(m.Position(quiet), 100 * 4);
  m.Lock(heard, 0, 0, &r);
  std::memset(r.first, 0x22, r.firstBytes);
  m.Unlock(heard);
  m.Play(heard, true);
  EXPECT_EQ(Pull(m, 1)[0], 0x2222);
  m.SetFocus(true);
  EXPECT_EQ(Pull(m, 1)[0], 0x2222 + 0x1111);
}

TEST(MixerTest, ExternalStreamIsConsumedAtTheOutputRateWithItsVolume) {
  Mixer m;
  const VoiceId s = m.CreateStream(100);
  std::vector<int16_t> frames(2 * 150);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i + 1);
  // The ring holds 100 frames. A write takes what fits and returns that number, and the caller has
  // to offer the rest again.
  EXPECT_EQ(m.StreamWrite(s, frames.data(), 150), 100u);
  EXPECT_EQ(m.StreamSpace(s), 0u);
  m.Play(s, false);
  std::vector<int16_t> out = Pull(m, 60);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[119], 120);
  EXPECT_EQ(m.StreamConsumed(s), 60u);
  // The ring wraps: the rest of the first write, then the next.
  EXPECT_EQ(m.StreamWrite(s, frames.data() + 200, 50), 50u);
  m.SetVolume(s, -602);
  out = Pull(m, 100);
  EXPECT_EQ(out[0], static_cast<int16_t>(__builtin_lrintf(121 * kuv::sound::GainOf(-602))));
  EXPECT_EQ(out[2 * 40], static_cast<int16_t>(__builtin_lrintf(201 * kuv::sound::GainOf(-602))));
  EXPECT_EQ(out[2 * 90], 0) << "an empty ring plays silence";
  // 160 frames were pulled, but just the 60 + 90 that came from the ring count; the silence after
  // it ran empty does not.
  EXPECT_EQ(m.StreamConsumed(s), 150u);
}

}  // namespace
