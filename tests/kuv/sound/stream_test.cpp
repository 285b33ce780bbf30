// Sources and stream filling through the real library: WAV chunks, Ogg
// made by the ffmpeg tool, packed voice streams, loops and ends of the
// streams byte for byte in the pulled mix, and loads from archives.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kuv/sound/channel/volume_law.h"
#include "kuv/sound/mixer/mixer.h"
#include "tests/kuv/sound/sound_fixture.h"

namespace sound_test {
namespace {

// Plays small generated sounds through the library and compares the pulled mix, and the values the
// library reports, with results worked out by hand. A typical test writes a file into the
// fixture's folder or packs it into the archive, loads it, starts it, pulls frames and builds the
// expected samples from the same source with Slice and Append. Stream output is expected in halves
// of kHalfFrames frames, one second at 44.1 kHz, after a short silent start. Streams are started
// through Play, which moves the clock before anything is pulled; static sounds are started
// directly.
constexpr uint32_t kHalfFrames = 44100;
// The silence replaces the first source frames and does not delay them: pulled frame 32 is source
// frame 32. Expected mixes therefore begin with 64 zero samples and go on with Slice(src, 32,
// ...).
constexpr uint32_t kPrimeFrames = 32;  // 128 bytes

// Frames [from, to) of interleaved stereo samples.
std::vector<int16_t> Slice(const std::vector<int16_t>& s, uint32_t from, uint32_t to) {
  // Frame f starts at sample 2 * f, so [4000, 25000) covers samples 8000 to 49999. The caller
  // keeps from <= to and to within the source; nothing here checks it.
  return std::vector<int16_t>(s.begin() + 2 * from, s.begin() + 2 * to);
}
// The two vectors must be different objects, since a vector cannot insert a range of itself.
void Append(std::vector<int16_t>& to, const std::vector<int16_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

class StreamTest : public SoundTest {
 protected:
  // Starts a sound and lets a stream's 10 ms fade-in pass.
  void Play(SoundHandle h, int loop) {
    ASSERT_EQ(KuvSoundPlay(h, loop), 1);
    // Pull does not move the test clock, so the fade has to be passed here or the samples could
    // not be compared at full level. A failed assertion above leaves only this helper, and the
    // calling test goes on.
    Frame(20);
  }
  // Makes an Ogg file with the ffmpeg tool from a WAV; false when it cannot.
  bool Ogg(const std::string& wavName, const std::string& oggName) {
    const std::string in = (root_ / "snd" / wavName).string(), out = (root_ / "snd" / oggName).string();
    // The single quotes keep spaces in the folder's path from splitting the arguments; a path with
    // a single quote in it would break the command.
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -i '" + in + "' -c:a libvorbis -q:a 4 '" + out + "'";
    return std::system(cmd.c_str()) == 0 && fs::exists(out);
  }
};

TEST_F(StreamTest, WavHeadersAreWalkedAndBadOnesRefusedWithTheirFileClosed) {
  const std::string pcm = Pcm16(Ramp(300));
  struct Case {
    const char* what;
    std::string file;
    bool loads;
  };
  // All three copies are taken before the first byte is changed, so each file ends up with just
  // one fault.
  std::string noRiff = Wav(44100, 2, 16, pcm), noWave = noRiff, noFmt = noRiff;
  noRiff[0] = 'X';
  noWave[8] = 'X';
  noFmt[12] = 'X';
  std::string adpcm = Wav(44100, 2, 16, pcm);
  // Offset 20 is the low byte of the format tag: 12 bytes of RIFF header, then 8 of chunk name and
  // size.
  adpcm[20] = 2;
  const Case cases[] = {
      {"plain", Wav(44100, 2, 16, pcm), true},
      {"LIST chunk and 18-byte fmt", Wav(44100, 2, 16, pcm, {18, true, false}), true},
      {"fact chunk", Wav(44100, 2, 16, pcm, {16, false, true}), true},
      {"data size past the file", Wav(44100, 2, 16, pcm, {16, false, false, 4000}), true},
      {"no RIFF", noRiff, false},
      {"no WAVE", noWave, false},
      {"no fmt", noFmt, false},
      {"not PCM", adpcm, false},
      {"24-bit", Wav(44100, 2, 24, pcm), false},
      {"short", std::string("RIFF\0\0\0\0WAVE", 12), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("t.wav", c.file);
    // Counted after Write has closed its file. The descriptor used for the counting itself is in
    // both counts and cancels out.
    const int before = OpenDescriptors();
    const SoundHandle h = KuvSoundLoad("t.wav", 1, nullptr);
    EXPECT_EQ(h != 0, c.loads);
    if (!h) {
      EXPECT_EQ(OpenDescriptors(), before) << "the file is closed";
      continue;
    }
    SoundWaveFormat f{};
    ASSERT_EQ(KuvGetSoundBufferFormat(h, &f), 1);
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 44100u);
    EXPECT_EQ(f.blockAlign, 4);
    // 300 frames of 4 bytes. The case that claims 4000 bytes more must also give 1200, so the size
    // is cut to what the file holds.
    EXPECT_EQ(KuvSoundGetParamByType(1, 0, 4), 1200) << "exactly the PCM bytes";
    KuvSoundPlay(h, 0);
    const std::vector<int16_t> out = Pull(300);
    EXPECT_EQ(out, Ramp(300)) << "no header bytes played";
    KuvSoundRelease(h);
    EXPECT_EQ(OpenDescriptors(), before) << "released with its file";
  }
}

TEST_F(StreamTest, EightBitMonoAtHalfRateStaticAndAsMusic) {
  std::string pcm;
  for (int i = 0; i < 22050; ++i) pcm += static_cast<char>(i % 2 ? 255 : 128);
  Write("m8.wav", Wav(22050, 1, 8, pcm));
  // Static: the buffer keeps its format and the mixer resamples.
  const SoundHandle s = KuvSoundLoad("m8.wav", 1, nullptr);
  SoundWaveFormat f{};
  ASSERT_EQ(KuvGetSoundBufferFormat(s, &f), 1);
  EXPECT_EQ(f.samplesPerSec, 22050u);
  EXPECT_EQ(f.bitsPerSample, 8);
  KuvSoundPlay(s, 0);
  const std::vector<int16_t> heard = Pull(4);
  // 128 is silence and 255 gives 127 * 256 = 32512. Doubling the rate puts the midpoint 16256
  // between neighbours, and mono goes to both sides.
  const std::vector<int16_t> want = {0, 0, 16256, 16256, 32512, 32512, 16256, 16256};
  EXPECT_EQ(heard, want);
  KuvSoundRelease(s);
  // Music: one second of source is 176,400 bytes of the stream.
  const SoundHandle m = KuvSoundLoad("m8.wav", 3, nullptr);
  EXPECT_EQ(KuvSoundGetParam(0, 2), 176400);
  Play(m, 1);
  const std::vector<int16_t> streamed = Pull(kPrimeFrames + 4);
  // The pattern repeats after four output frames and 32 is a multiple of four, so the stream is at
  // the same phase here as at its start.
  EXPECT_EQ(Slice(streamed, kPrimeFrames, kPrimeFrames + 4),
            Slice(std::vector<int16_t>{0, 0, 16256, 16256, 32512, 32512, 16256, 16256, 0, 0, 16256, 16256}, 0, 4));
}

TEST_F(StreamTest, LoopingMusicContinuesFromItsLoopStartInTheSameHalf) {
  // The ramp's values do not repeat within 30000 frames, so a wrong sample shows which source
  // frame was played.
  const std::vector<int16_t> src = Ramp(30000);
  Write("loop.wav", Wav(44100, 2, 16, Pcm16(src)));
  const SoundLoopRecord loop{1, 0, 4000 * 4, 25000 * 4};
  const SoundHandle h = KuvSoundLoad("loop.wav", 3, &loop);
  ASSERT_NE(h, 0u);
  Play(h, 1);
  const uint32_t frames = 3 * kHalfFrames + 500;
  const std::vector<int16_t> got = Pull(frames);
  std::vector<int16_t> want(kPrimeFrames * 2, 0);
  // The first pass ends at frame 25000 and later ones every 21000 frames, at 46000, 67000 and so
  // on, so the seams fall inside the halves and not on their borders.
  Append(want, Slice(src, kPrimeFrames, 25000));
  while (want.size() < got.size()) Append(want, Slice(src, 4000, 25000));
  want.resize(got.size());
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "frame " << i / 2;
}

TEST_F(StreamTest, ALoopRecordWithEndZeroPlaysToTheEnd) {
  Write("a.wav", Wav(44100, 2, 16, Pcm16(Ramp(1000))));
  const SoundLoopRecord loop{1, 400, 400, 0};
  const SoundHandle h = KuvSoundLoad("a.wav", 3, &loop);
  EXPECT_EQ(KuvSoundGetParam(0, 0), 400);
  // End 0 becomes the size of the data, 1000 frames of 4 bytes.
  EXPECT_EQ(KuvSoundGetParam(0, 2), 4000);
  EXPECT_EQ(KuvSoundGetParam(0, 3), 400);
  KuvSoundRelease(h);
}

TEST_F(StreamTest, VoiceStreamEndsInSilenceForTheHalfThenGoesOnAtItsLoopStart) {
  const std::vector<int16_t> src = Ramp(20000);
  // Ten units of 2000 frames: loop from unit 2 to unit 8. Also from an
  // archive, where the positions lie behind the archive's header.
  const std::string stream = VoiceStream(Pcm16(src), 10, 2, 8);
  Write("v.bin", stream);
  // The name vp.bin exists only in the archive, and in capitals, so loading it also shows that the
  // lookup ignores case.
  Pack({{"PAD.BIN", std::string(1000, 'x')}, {"VP.BIN", stream}});
  KuvSoundSetVolume(10000, 0);
  for (const char* name : {"v.bin", "vp.bin"}) {
    SCOPED_TRACE(name);
    const SoundHandle h = KuvSoundLoadVerEpeg(name);
    ASSERT_EQ(h, 1u << 28);
    Play(h, 0);
    const std::vector<int16_t> got = Pull(2 * kHalfFrames + 16000);
    std::vector<int16_t> want(kPrimeFrames * 2, 0);
    Append(want, Slice(src, kPrimeFrames, 16000));
    // The loop end, unit 8, is frame 16000. The rest of the half stays silent, and the next half
    // begins at unit 2, frame 4000, although the sound was started with loop 0.
    want.resize(kHalfFrames * 2, 0);
    Append(want, Slice(src, 4000, 16000));
    want.resize(2 * kHalfFrames * 2, 0);
    Append(want, Slice(src, 4000, 16000));
    want.resize(got.size(), 0);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "frame " << i / 2;
    KuvSoundRelease(h);
  }

  // Bad headers are refused.
  for (const std::string& bad :
       {VoiceStream(Pcm16(src), 0, 0, 0), VoiceStream(Pcm16(src), 10, 8, 2), VoiceStream(Pcm16(src), 10, 2, 11),
        VoiceStream(Pcm16(src), 10, 0, 10).substr(0, 200)}) {
    // In turn: no units, a loop start behind its end, a loop end past the last unit, and a stream
    // cut to 200 bytes, which leaves 62 bytes of PCM behind the 138 of header.
    Write("bad.bin", bad);
    EXPECT_EQ(KuvSoundLoadVerEpeg("bad.bin"), 0u);
  }
}

TEST_F(StreamTest, NonLoopingMusicPlaysOutAndIsReleasedByTheThread) {
  const std::vector<int16_t> src = Ramp(22050);
  Write("short.wav", Wav(44100, 2, 16, Pcm16(src)));
  const SoundHandle h = KuvSoundLoad("short.wav", 3, nullptr);
  Play(h, 0);
  const std::vector<int16_t> got = Pull(kHalfFrames);
  EXPECT_EQ(KuvSoundGetParam(0, 11), 1) << "end reached";
  std::vector<int16_t> want(kPrimeFrames * 2, 0);
  Append(want, Slice(src, kPrimeFrames, 22050));
  want.resize(got.size(), 0);
  EXPECT_EQ(got, want);
  // The handle is still valid after the half in which the source ended; two more halves must pass
  // before the thread releases it, with no release call here.
  EXPECT_EQ(KuvSoundGetState(h), 0);
  Pull(2 * kHalfFrames);
  EXPECT_EQ(KuvSoundGetState(h), -1);
  EXPECT_EQ(KuvSoundGetNowChannel(), -1);
}

TEST_F(StreamTest, OggMonoAndStereoStaticAndStreamedAlsoFromAnArchive) {
  std::vector<int16_t> mono;
  for (int i = 0; i < 22050; ++i) mono.push_back(static_cast<int16_t>(8000 * ((i / 50) % 2 ? 1 : -1)));
  Write("mono.wav", Wav(22050, 1, 16, Pcm16(mono)));
  Write("stereo.wav", Wav(44100, 2, 16, Pcm16(Ramp(44100))));
  // Skipping leaves the whole test, including the checks further down that need no ffmpeg.
  if (!Ogg("mono.wav", "mono.ogg") || !Ogg("stereo.wav", "stereo.ogg")) GTEST_SKIP() << "no ffmpeg with libvorbis";
  const std::string monoOgg = [&] {
    std::ifstream in(root_ / "snd" / "mono.ogg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  Pack({{"PACKED.OGG", monoOgg}});
  struct Case {
    const char* name;
    uint16_t channels;
    uint32_t rate;
  };
  // STEREO.OGG is stereo.ogg on disk, so loose files too are found whatever their case.
  for (const Case& c : {Case{"mono.ogg", 1, 22050}, Case{"STEREO.OGG", 2, 44100}, Case{"packed.ogg", 1, 22050}}) {
    SCOPED_TRACE(c.name);
    const SoundHandle s = KuvSoundLoad(c.name, 1, nullptr);
    ASSERT_NE(s, 0u);
    SoundWaveFormat f{};
    ASSERT_EQ(KuvGetSoundBufferFormat(s, &f), 1);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.samplesPerSec, c.rate);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(KuvSoundGetParamByType(1, 0, 10), 1) << "is Ogg";
    const uint32_t bytes = static_cast<uint32_t>(KuvSoundGetParamByType(1, 0, 4));
    EXPECT_NEAR(bytes, c.rate * c.channels * 2, c.rate / 10) << "about a second";
    KuvSoundPlay(s, 0);
    const std::vector<int16_t> heard = Pull(4000);
    // Vorbis is lossy, so the test asks only for a clearly audible level and not for exact
    // samples.
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t v) { return std::abs(v) > 1000; }));
    KuvSoundRelease(s);

    const SoundHandle m = KuvSoundLoad(c.name, 3, nullptr);
    ASSERT_NE(m, 0u);
    EXPECT_NEAR(KuvSoundGetParam(0, 2), 176400, 17640) << "a second of the stream";
    Play(m, 1);
    const std::vector<int16_t> streamed = Pull(8000);
    EXPECT_TRUE(std::any_of(streamed.begin(), streamed.end(), [](int16_t v) { return std::abs(v) > 1000; }));
    KuvSoundRelease(m);
  }
  // Into a reserved music channel.
  const SoundHandle reserved = KuvSoundLoadSetReserved(0, 3);
  ASSERT_EQ(KuvSoundOggCreate("mono.ogg", reserved, nullptr), 1);
  EXPECT_EQ(KuvSoundGetParam(0, 7), 1);
  EXPECT_EQ(KuvSoundGetParam(0, 10), 1);
  EXPECT_EQ(KuvSoundGetParam(0, 14), 3);
  EXPECT_EQ(KuvSoundOggCreate("mono.ogg", reserved, nullptr), 0) << "already loaded";
  KuvSoundRelease(reserved);

  Write("broken.ogg", "OggS not really");
  EXPECT_EQ(KuvSoundLoad("broken.ogg", 1, nullptr), 0u);
  EXPECT_EQ(KuvSoundLoad("missing.ogg", 1, nullptr), 0u);
}

TEST_F(StreamTest, WavFromAnArchiveAndTheGainOfLoadEx) {
  std::string pcm8;
  for (int v : {128, 192, 64, 255}) pcm8 += static_cast<char>(v);
  Pack({{"G16.WAV", Wav(44100, 1, 16, Pcm16({1000, -1000, 30000, -30000}))}, {"G8.WAV", Wav(44100, 1, 8, pcm8)}});
  KuvSoundSetVolume(10000, 4);
  const SoundHandle a = KuvSoundLoadEx("g16.wav", 4, nullptr, 2.0f);
  const SoundHandle b = KuvSoundLoadEx("g8.wav", 4, nullptr, 2.0f);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  KuvSoundPlay(a, 0);
  std::vector<int16_t> out = Pull(4);
  EXPECT_EQ(out, (std::vector<int16_t>{2000, 2000, -2000, -2000, 32767, 32767, -32768, -32768}));
  // Without the stop, the first sound could still add to the mix compared below.
  KuvSoundStop(a);
  Frame(1);
  KuvSoundPlay(b, 0);
  out = Pull(4);
  // Around 128: 192 -> 255, 64 -> 0 (both saturated), 255 -> 255.
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 32512, 32512, -32768, -32768, 32512, 32512}));
}

}  // namespace
}  // namespace sound_test
