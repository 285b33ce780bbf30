// Button groups driven by injected mouse and key words, one update per
// frame, with a sound double that plays each sound for its length on the
// test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kuv/button/button_sound.h"
#include "kuv/core/debug/trace.h"
#include "kuv/core/system_core.h"
#include "kuv/sound/system/sound_system.h"
#include "tests/support/render_list_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint32_t kPrimary = 1u << 23;
constexpr int kCell = 10;

// Sounds with a length; playing one makes it play for that long on the clock.
struct FakeSounds {
  // One sound as the calls left it. The released mark is only recorded for the tests; it does not
  // stop a sound or remove it.
  struct Sound {
    uint32_t length = 0;
    bool started = false;
    uint32_t start = 0;
    bool released = false;
  };
  std::map<KuvHandle, Sound> sounds;
  std::map<std::string, uint32_t> files;  // name -> length
  std::vector<KuvHandle> played;
  std::vector<std::pair<std::string, int>> loads;
  std::vector<int> copyTypes;
  // Raised before use, so the first handle is 101. Handles are not reused and 0 stays free to mean
  // that a call failed.
  KuvHandle next = 100;

  KuvHandle Make(uint32_t length) {
    sounds[++next].length = length;
    return next;
  }
  // Worked out from the clock on each call, so nothing has to end a sound. Started at 1000 with a
  // length of 300 it plays through 1299 and has stopped at 1300; a length of 0 never counts as
  // playing.
  bool Playing(KuvHandle h) {
    auto it = sounds.find(h);
    return it != sounds.end() && it->second.started && host::NowMs() - it->second.start < it->second.length;
  }
  int PlayCount(KuvHandle h) const {
    int n = 0;
    for (KuvHandle p : played) n += p == h;
    return n;
  }
};
// The calls below are plain functions that cannot carry a fixture, so they reach the current
// test's sounds through this pointer. It is null outside a test.
FakeSounds* g_sounds = nullptr;

// Filled by position: load, copy, play, is playing, release. The order must match the fields of
// ButtonSoundOps. Load, copy, play and release return 0 for a name or handle the double does not
// know.
const kuv::ButtonSoundOps kFakeOps = {
    [](const char* name, int type) -> KuvHandle {
      g_sounds->loads.emplace_back(name, type);
      auto it = g_sounds->files.find(name);
      return it == g_sounds->files.end() ? 0 : g_sounds->Make(it->second);
    },
    [](KuvHandle h, int type) -> KuvHandle {
      g_sounds->copyTypes.push_back(type);
      // A copy is a new sound with the same length and its own start time, so it can overlap the
      // one it came from.
      return g_sounds->sounds.count(h) ? g_sounds->Make(g_sounds->sounds[h].length) : 0;
    },
    [](KuvHandle h, int) -> int {
      if (!g_sounds->sounds.count(h)) return 0;
      g_sounds->played.push_back(h);
      g_sounds->sounds[h].started = true;
      // Playing a sound that is already playing starts its length again from now.
      g_sounds->sounds[h].start = host::NowMs();
      return 1;
    },
    [](KuvHandle h) -> int { return g_sounds->Playing(h) ? 1 : 0; },
    [](KuvHandle h) -> int {
      if (!g_sounds->sounds.count(h)) return 0;
      // The entry stays in the map, so a test can still ask after the group is gone whether each
      // sound was released.
      g_sounds->sounds[h].released = true;
      return 1;
    },
};

class ButtonTest : public RenderListTest {
 protected:
  void SetUp() override {
    RenderListTest::SetUp();
    TestClock();
    g_sounds = &sounds_;
    kuv::test::SetButtonSound(&kFakeOps);
  }
  // The calls are taken out before the pointer they use is cleared, and the base fixture goes
  // last, the reverse of the set-up.
  void TearDown() override {
    kuv::test::SetButtonSound(nullptr);
    g_sounds = nullptr;
    RenderListTest::TearDown();
  }

  // A 20 x 10 button at (x, 0) with rows 0-5 of looks.
  KuvHandle Button(int x, int priority = 100) {
    // The sheet is 20 x 60 with cells of 20 x 10, which gives the six rows. A lower priority lies
    // further in front.
    KuvHandle s = Sprite(20, 6 * kCell, 20, kCell, priority);
    KuvSpriteSetPos(s, static_cast<float>(x), 0, 0);
    return s;
  }
  static int Row(KuvHandle s) { return Rect(s).top / kCell; }

  // One frame's input words: the mouse and the primary button's state.
  enum Press { kUp, kPushed, kHeld, kRepeat };
  // A push sets only the pushed word and a repeat sets held as well as repeat, so a press that is
  // kept down has to be fed as kPushed and then kHeld.
  void Input(int x, int y, Press p) {
    kuv::InputWords& in = kuv::Core()->input;
    in.mouseX = x;
    in.mouseY = y;
    in.pushed = p == kPushed ? kPrimary : 0;
    in.held = p == kHeld || p == kRepeat ? kPrimary : 0;
    in.repeat = p == kRepeat ? kPrimary : 0;
  }
  // A frame: the input, then the update; returns the reaction.
  KuvHandle Update(KuvHandle group, int x, int y, Press p = kUp, uint32_t ms = 16) {
    // The order matters: the clock moves first, a real mixer plays the same span, the frame time
    // is stamped from the new clock, and only then does the update see its input.
    host::AdvanceTestClock(ms);
    if (playSound_) playSound_(ms);
    KuvUpdateTime();
    Input(x, y, p);
    // Filled with a value that no call should leave, so a slot that was not written shows up. Slot
    // 0 repeats the return value, 1 is the button under the point and 2 the pressed one.
    KuvHandle out[3] = {9, 9, 9};
    KuvHandle r = KuvButtonGetReaction(group, out);
    EXPECT_EQ(out[0], r);
    hover_ = out[1];
    pressed_ = out[2];
    return r;
  }

  FakeSounds sounds_;
  KuvHandle hover_ = 0, pressed_ = 0;
  void (*playSound_)(uint32_t ms) = nullptr;  // lets a real mixer play as the frames pass
};

// Resting on a button plays nothing more, and leaving one for empty space plays nothing either.
// The buttons cover x 0 to 19 and 30 to 49, so 25 lies in the gap.
TEST_F(ButtonTest, HoverSoundPlaysOnceForEachChangeOfButton) {
  KuvHandle hoverSound = sounds_.Make(50), click = sounds_.Make(300);
  KuvHandle g = KuvButtonCreateEx(hoverSound, click);
  KuvHandle a = Button(0), b = Button(30);
  KuvButtonEntry(g, a);
  KuvButtonEntry(g, b);
  for (int i = 0; i < 3; ++i) Update(g, 5, 5);
  EXPECT_EQ(hover_, a);
  EXPECT_EQ(Row(a), 1);
  EXPECT_EQ(sounds_.played.size(), 1u);
  for (int i = 0; i < 3; ++i) Update(g, 35, 5);
  EXPECT_EQ(hover_, b);
  EXPECT_EQ(Row(a), 0);
  EXPECT_EQ(Row(b), 1);
  EXPECT_EQ(sounds_.played.size(), 2u);
  Update(g, 25, 5);  // between the buttons
  EXPECT_EQ(hover_, 0u);
  EXPECT_EQ(Row(b), 0);
  EXPECT_EQ(sounds_.played.size(), 2u);
}

TEST_F(ButtonTest, FiveHoverInstancesOverlapThenTheFirstIsTakenAgain) {
  KuvHandle g = KuvButtonCreateEx(sounds_.Make(10000), 0);
  // The group makes four copies of type 5, which with the given sound are the five instances.
  EXPECT_EQ(sounds_.copyTypes, (std::vector<int>(4, 5)));
  KuvHandle a = Button(0), b = Button(30);
  KuvButtonEntry(g, a);
  KuvButtonEntry(g, b);
  // The point changes button in every update, so each one asks for a hover sound. Seven updates
  // take 112 ms and a sound lasts 10000, so none has ended when the sixth is wanted.
  for (int i = 0; i < 7; ++i) Update(g, i % 2 ? 35 : 5, 5);
  ASSERT_EQ(sounds_.played.size(), 7u);
  const std::vector<KuvHandle>& p = sounds_.played;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < i; ++j) EXPECT_NE(p[static_cast<size_t>(i)], p[static_cast<size_t>(j)]);
  EXPECT_EQ(p[5], p[0]);
  // With all five busy the first is taken each time. The choice does not move on to the second.
  EXPECT_EQ(p[6], p[0]);
}

// Where the 300 ms click sound of the timing test comes from: the double
// above, or the mixer, whose sound plays as its frames are pulled.
struct ClickRig {
  // Names the rig both in the test name and in failure messages.
  const char* name;
  // Makes the click sound (and installs the sound calls); 0 skips the rig.
  KuvHandle (*click)(FakeSounds& fake);
  // Null for the double, whose sounds follow the clock by themselves.
  void (*play)(uint32_t ms);
};

// Found by the test library through the type's namespace; without it a failing case would print
// the struct as raw bytes.
void PrintTo(const ClickRig& rig, std::ostream* os) { *os << rig.name; }

KuvHandle FakeClick(FakeSounds& fake) { return fake.Make(300); }

// MixerClick puts the default sound calls (the sound exports) back, turns
// the mixer's output to manual, loads a 300 ms sound of type 5 through the
// calls and returns it; MixerPlay pulls ms of frames from the mixer.
KuvHandle MixerClick(FakeSounds&) {
  kuv::test::SetButtonSound(nullptr);
  // Static, so the folder is not destroyed on return while the system path still names it.
  static TempFolder folder("kuv_button_sound");
  // 44100 * 3 / 10 is 13230 frames, exactly 300 ms. At 4 bytes a frame the data chunk holds 52920
  // bytes.
  const uint32_t frames = 44100 * 3 / 10;
  std::string wav = "RIFF";
  // Appends the low bytes of v, lowest first, as the format wants them: put(16, 4) writes 10 00 00
  // 00 in hex.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += static_cast<char>(v >> (8 * i));
  };
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make the 36 before the samples.
  put(36 + frames * 4, 4);
  wav += "WAVEfmt ";
  // A fmt chunk of 16 bytes: PCM, two channels, 44100 frames a second, 176400 bytes a second, 4
  // bytes a frame, 16 bits a sample.
  put(16, 4), put(1, 2), put(2, 2), put(44100, 4), put(176400, 4), put(4, 2), put(16, 2);
  wav += "data";
  put(frames * 4, 4);
  wav.append(frames * 4, '\x10');
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before it is loaded.
  std::ofstream(folder / "click.wav", std::ios::binary) << wav;
  // In manual mode the frames are pulled by MixerPlay, which keeps the sound in step with the test
  // clock.
  kuv::sound::TheOutput()->Start(kuv::sound::TheMixer(), kuv::sound::OutputMode::kManual);
  KuvSystemPathSet(folder.path().c_str());
  return kuv::ButtonSound().load("click.wav", kuv::kButtonSoundType);
}
void MixerPlay(uint32_t ms) {
  static uint64_t pulledMs = 0, pulledFrames = 0;
  pulledMs += ms;
  // Taken from the running totals so that rounding cannot build up: 16 ms is 705.6 frames, so the
  // first call pulls 705 and the second 1411 - 705 = 706. Five calls come to exactly 3528.
  const uint32_t n = static_cast<uint32_t>(pulledMs * 44100 / 1000 - pulledFrames);
  std::vector<int16_t> out(static_cast<size_t>(n) * 2);
  kuv::sound::TheMixer()->Mix(out.data(), n);
  pulledFrames += n;
}

class ButtonClickTest : public ButtonTest, public testing::WithParamInterface<ClickRig> {};

// The press starts the click sound and the button is reported once that sound has ended, even
// though the point has left it by then. Forty updates of 16 ms cover 640 ms, which leaves room to
// catch a second report.
TEST_P(ButtonClickTest, ClickIsReportedOnceInTheFirstUpdateAfterItsSoundStops) {
  KuvHandle click = GetParam().click(sounds_);
  if (!click) GTEST_SKIP() << "the click sound did not load";
  playSound_ = GetParam().play;
  KuvHandle g = KuvButtonCreateEx(0, click);
  KuvHandle a = Button(0);
  KuvButtonEntry(g, a);
  Update(g, 5, 5);
  EXPECT_EQ(Update(g, 5, 5, kPushed), 0u);
  EXPECT_EQ(pressed_, a);
  EXPECT_EQ(Row(a), 2);
  uint32_t pressedAt = host::NowMs();
  std::vector<uint32_t> reportedAt;
  for (int i = 0; i < 40; ++i) {
    // Asked before the update, so it still reads 1 in the pass that reports the click and 0 in
    // each pass after it.
    EXPECT_EQ(KuvButtonIsProcessing(g), reportedAt.empty() ? 1 : 0);
    if (Update(g, 200, 200) == a) reportedAt.push_back(host::NowMs() - pressedAt);
  }
  ASSERT_EQ(reportedAt.size(), 1u);
  EXPECT_GE(reportedAt[0], 300u);
  EXPECT_LT(reportedAt[0], 316u + 16u);  // a mixer may end the sound a period late
  KuvButtonRelease(g);
}

INSTANTIATE_TEST_SUITE_P(Sounds, ButtonClickTest,
                         testing::Values(ClickRig{"Double", FakeClick, nullptr},
                                         ClickRig{"Mixer", MixerClick, MixerPlay}),
                         [](const testing::TestParamInfo<ClickRig>& i) { return i.param.name; });

TEST_F(ButtonTest, FlagsChooseThePressTheLooksAndTheSounds) {
  // Seen from the cases, bit 0 reacts to a push, bit 1 to a push or a repeat, bit 2 keeps the look
  // as it is and bit 3 silences both sounds. With neither bit 0 nor bit 1 the button only hovers.
  // The looks count from row 2, so hover is row 3 and pressed is row 4; the count is one hover
  // sound plus one click when it reacts.
  struct Case {
    uint32_t flags;
    Press press;
    bool reacts;
    int hoverRow, pressedRow, sounds;
  };
  const Case cases[] = {
      {1, kPushed, true, 3, 4, 2},      {1, kRepeat, false, 3, 3, 1},     {2, kRepeat, true, 3, 4, 2},
      {2, kPushed, true, 3, 4, 2},      {0, kPushed, false, 3, 3, 1},     {1 | 4, kPushed, true, 2, 2, 2},
      {1 | 8, kPushed, true, 3, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " press " << c.press);
    sounds_.played.clear();
    // The click has no length, so it never holds the reaction back and the update after the press
    // can report it.
    KuvHandle g = KuvButtonCreateEx(sounds_.Make(20), sounds_.Make(0));
    KuvHandle a = Button(0);
    KuvButtonEntryEx(g, a, c.flags);
    EXPECT_EQ(KuvButtonSetPos(g, a, 2), 1);  // the looks start at row 2, shown at once
    EXPECT_EQ(Row(a), 2);
    EXPECT_EQ(KuvButtonGetPos(g, a), 2);
    Update(g, 5, 5);
    EXPECT_EQ(Row(a), c.hoverRow);
    Update(g, 5, 5, c.press);
    EXPECT_EQ(Row(a), c.pressedRow);
    EXPECT_EQ(Update(g, 5, 5), c.reacts ? a : 0u);  // a click sound of 0 ms
    EXPECT_EQ(sounds_.played.size(), static_cast<size_t>(c.sounds));
    KuvButtonRelease(g);
    KuvSpriteRelease(list_, a);
  }
}

// In this mode the press itself decides nothing: what counts is the button under the point when
// the primary button comes up. The report follows one update after the release.
TEST_F(ButtonTest, ButtonModeReactsOnReleaseOverTheButtonThatIsUnderThePoint) {
  KuvHandle g = KuvButtonCreateEx(0, 0);
  KuvHandle a = Button(0), b = Button(30);
  KuvButtonEntry(g, a);
  KuvButtonEntry(g, b);
  KuvButtonMode(1);
  std::vector<KuvHandle> reactions;
  auto frame = [&](int x, Press p) { reactions.push_back(Update(g, x, 5, p)); };

  // Press on a, move off every button, release there: nothing.
  frame(5, kPushed);
  frame(5, kHeld);
  EXPECT_EQ(Row(a), 2);
  frame(100, kHeld);
  frame(100, kUp);
  frame(100, kUp);
  EXPECT_EQ(Row(a), 0);
  EXPECT_EQ(reactions, std::vector<KuvHandle>(5, 0));
  // Press on a, move onto b, release there: b.
  reactions.clear();
  frame(5, kPushed);
  frame(5, kHeld);
  frame(35, kHeld);
  // The pressed look goes with the point while the button is held, even onto a button where the
  // press did not begin.
  EXPECT_EQ(Row(b), 2);
  frame(35, kUp);
  // The release frame only marks b as pressed and still returns 0; the next update returns b.
  EXPECT_EQ(pressed_, b);
  frame(35, kUp);
  EXPECT_EQ(reactions, (std::vector<KuvHandle>{0, 0, 0, 0, b}));
  EXPECT_EQ(Row(a), 0);
  // The mode is set without naming a group, so it is put back for the tests that follow.
  KuvButtonMode(0);
}

TEST_F(ButtonTest, FrontMostHitDecidesAndAnInactiveButtonInFrontBlocks) {
  KuvHandle g = KuvButtonCreateEx(0, 0);
  // They overlap from x 10 to 19. At 15 the one with priority 50 wins although the other was
  // entered later; at 5 there is only the one behind.
  KuvHandle back = Button(0, 200), front = Button(10, 50);
  KuvButtonEntry(g, front);
  KuvButtonEntry(g, back);  // newer, but behind
  EXPECT_EQ(KuvButtonGetHitSprite(g, 15, 5), front);
  EXPECT_EQ(KuvButtonGetHitSprite(g, 5, 5), back);
  EXPECT_EQ(KuvButtonGetHitSprite(g, -1, 5), 0u);
  EXPECT_EQ(KuvButtonCtrl(g, front, 0), 1);
  EXPECT_EQ(KuvButtonGetCtrl(g, front), 0);
  // Switching the front button off does not open the way to the one behind it: the overlap now
  // hits nothing, and a press there is swallowed too.
  EXPECT_EQ(KuvButtonGetHitSprite(g, 15, 5), 0u);
  EXPECT_EQ(KuvButtonHitTest(g, 15, 5), 0);
  EXPECT_EQ(KuvButtonHitTest(g, 5, 5), 1);
  EXPECT_EQ(Update(g, 15, 5, kPushed), 0u);
  EXPECT_EQ(pressed_, 0u);
  // Inactive entries keep their look through updates.
  KuvSpriteRectSetPos(front, 0, 5);
  Update(g, 100, 100);
  EXPECT_EQ(Row(front), 5);
}

TEST_F(ButtonTest, EntriesAreFoundByTheirSpriteOnly) {
  KuvHandle g = KuvButtonCreateEx(0, 0);
  KuvHandle a = Button(0), foreign = Button(50);
  KuvButtonEntry(g, a);
  // -1 means no such entry, which has to differ from 0, the start row of an entry that was never
  // given one.
  EXPECT_EQ(KuvButtonGetPos(g, foreign), -1);
  EXPECT_EQ(KuvButtonGetPos(g, 0), -1);
  EXPECT_EQ(KuvButtonGetPos(g, a), 0);
  EXPECT_EQ(KuvButtonCtrl(g, foreign, 0), 0);
  EXPECT_EQ(KuvButtonCtrl(g, 0, 0), 0);
  EXPECT_EQ(KuvButtonGetCtrl(g, a), 1);
  EXPECT_EQ(KuvButtonSetPos(g, foreign, 1), 0);
  EXPECT_EQ(KuvButtonDelete(g, foreign), 0);
  EXPECT_EQ(KuvButtonDelete(g, a), 1);
  EXPECT_EQ(KuvButtonGetPos(g, a), -1);
  EXPECT_EQ(KuvButtonHitTest(g, 5, 5), 0);
  // A null or released group is refused everywhere.
  EXPECT_EQ(KuvButtonRelease(g), 1);
  // The handle of a released group must behave exactly like 0.
  for (KuvHandle none : {KuvHandle{0}, g}) {
    EXPECT_EQ(KuvButtonRelease(none), 0);
    EXPECT_EQ(KuvButtonEntry(none, a), 0);
    EXPECT_EQ(KuvButtonGetReaction(none, nullptr), 0u);
    EXPECT_EQ(KuvButtonGetReactionEx(none, 5, 5, 1, nullptr), 0u);
    EXPECT_EQ(KuvButtonIsProcessing(none), 0);
    EXPECT_EQ(KuvButtonReset(none, a), 0);
  }
}

// A forced reaction waits for the next update, which starts the click, and is reported when that
// sound has ended. The button need not be an entry: the empty group reports it as well.
TEST_F(ButtonTest, ForcedReactionPlaysTheClickUnlessTheFirstEntryIsSilent) {
  struct Case {
    const char* name;
    int entryFlags;  // -1: no entry
    int clicks;
  };
  for (Case c : {Case{"empty group", -1, 1}, Case{"loud first entry", 1, 1}, Case{"silent first entry", 9, 0}}) {
    SCOPED_TRACE(c.name);
    KuvHandle click = sounds_.Make(100);
    KuvHandle g = KuvButtonCreateEx(0, click);
    KuvHandle a = Button(0);
    if (c.entryFlags >= 0) KuvButtonEntryEx(g, a, static_cast<uint32_t>(c.entryFlags));
    // Returns 0 although the reaction is taken, as the processing state shows.
    EXPECT_EQ(KuvButtonSetReaction(g, a), 0);
    EXPECT_EQ(KuvButtonIsProcessing(g), 1);
    // The press lies on the button itself, yet the count must not go above one click.
    EXPECT_EQ(Update(g, 5, 5, kPushed), 0u);  // the forced click sound starts
    EXPECT_EQ(sounds_.PlayCount(click), c.clicks);
    // 150 ms outlasts the click of 100. In the silent case there is nothing to wait for, so an
    // ordinary frame is enough.
    EXPECT_EQ(Update(g, 5, 5, kUp, c.clicks ? 150 : 16), a);
    EXPECT_EQ(Update(g, 200, 200), 0u);
    KuvButtonRelease(g);
  }
  KuvHandle g = KuvButtonCreateEx(0, 0);
  KuvButtonSetReaction(g, 0);  // nothing to force
  EXPECT_EQ(KuvButtonIsProcessing(g), 0);
}

TEST_F(ButtonTest, ResetForgetsTheStateAndDisablesTheEntry) {
  KuvHandle click = sounds_.Make(1000);
  KuvHandle g = KuvButtonCreateEx(0, click);
  KuvHandle a = Button(0);
  KuvButtonEntry(g, a);
  Update(g, 5, 5, kPushed);
  EXPECT_EQ(KuvButtonIsProcessing(g), 1);
  EXPECT_EQ(KuvButtonReset(g, a), 1);
  EXPECT_EQ(KuvButtonIsProcessing(g), 0);
  EXPECT_EQ(KuvButtonGetCtrl(g, a), 0);
  // 2000 ms is well past the end of the click, so a click that had survived the reset would be
  // reported here. The entry is also off, so this new press and the hover find nothing.
  EXPECT_EQ(Update(g, 5, 5, kPushed, 2000), 0u);
  EXPECT_EQ(hover_, 0u);
}

// Here the point and press come as arguments and the input words play no part. The entries have
// neither bit 0 nor bit 1, yet the press reacts, and bit 3 does not silence the sounds.
TEST_F(ButtonTest, ExplicitPointAndPressIgnoreTheSilentFlag) {
  KuvHandle hoverSound = sounds_.Make(10), click = sounds_.Make(0);
  KuvHandle g = KuvButtonCreateEx(hoverSound, click);
  KuvHandle a = Button(0), b = Button(30);
  KuvButtonEntryEx(g, a, 8);
  KuvButtonEntryEx(g, b, 8 | 4);
  KuvHandle out[3] = {};
  EXPECT_EQ(KuvButtonGetReactionEx(g, 5, 5, 0, out), 0u);
  EXPECT_EQ(out[1], a);
  EXPECT_EQ(Row(a), 1);
  EXPECT_EQ(sounds_.played.size(), 1u);
  EXPECT_EQ(KuvButtonGetReactionEx(g, 5, 5, 1, out), 0u);
  EXPECT_EQ(out[2], a);
  EXPECT_EQ(Row(a), 2);
  EXPECT_EQ(sounds_.PlayCount(click), 1);
  // The click has length 0, so the very next call reports it, with no time passing on the clock.
  // The out array may be null.
  EXPECT_EQ(KuvButtonGetReactionEx(g, 5, 5, 0, nullptr), a);
  // Row 4 is set by hand so that a hover that changed the look would be seen.
  KuvSpriteRectSetPos(b, 0, 4);
  KuvButtonGetReactionEx(g, 35, 5, 0, out);
  EXPECT_EQ(out[1], b);
  EXPECT_EQ(Row(b), 4);  // bit 2: the look stays
  EXPECT_EQ(Row(a), 0);
}

TEST_F(ButtonTest, ReleasedSpriteInAGroupReadsAsAbsent) {
  KuvHandle g = KuvButtonCreateEx(0, 0);
  KuvHandle a = Button(0);
  KuvButtonEntry(g, a);
  KuvSpriteRelease(list_, a);
  // It lies in the same place, so a group that reached it through the old handle would hit it, and
  // would change the row 3 set below.
  KuvHandle b = Button(0);  // may take the released sprite's record
  EXPECT_EQ(KuvButtonHitTest(g, 5, 5), 0);
  KuvSpriteRectSetPos(b, 0, 3);
  EXPECT_EQ(Update(g, 5, 5, kPushed), 0u);
  EXPECT_EQ(Update(g, 5, 5), 0u);
  EXPECT_EQ(Row(b), 3);
  EXPECT_EQ(KuvButtonSetPos(g, a, 1), 1);  // still an entry, but no sprite to show
  EXPECT_EQ(Row(b), 3);
}

TEST_F(ButtonTest, CreateLoadsTheSoundsAndReleaseGivesEverythingBack) {
  sounds_.files = {{"hover.ogg", 40}, {"click.wav", 300}};
  KuvHandle a = Button(0), b = Button(30);
  // Taken after the sprites are made, so the difference is what the group and its entries hold.
  int blocks = KuvGetAllocCount();
  KuvHandle g = KuvButtonCreate("hover.ogg", "click.wav");
  ASSERT_NE(g, 0u);
  EXPECT_EQ(sounds_.loads, (std::vector<std::pair<std::string, int>>{{"hover.ogg", 5}, {"click.wav", 5}}));
  EXPECT_EQ(sounds_.sounds.size(), 6u);  // the hover sound, its four copies, the click
  KuvButtonEntry(g, a);
  KuvButtonEntry(g, b);
  EXPECT_EQ(KuvButtonRelease(g), 1);
  for (auto& [h, s] : sounds_.sounds) EXPECT_TRUE(s.released) << h;
  EXPECT_EQ(KuvGetAllocCount(), blocks);

  // A null name leaves its sound out.
  sounds_.loads.clear();
  KuvHandle quiet = KuvButtonCreate(nullptr, "click.wav");
  EXPECT_EQ(sounds_.loads.size(), 1u);
  // The double keeps released sounds, so the six from the first group are still there and the
  // click is the seventh.
  EXPECT_EQ(sounds_.sounds.size(), 7u);
  KuvButtonRelease(quiet);
}

// Without its sound files nothing plays: a click reports in the next update.
TEST_F(ButtonTest, WithoutSoundFilesAClickReportsInTheNextUpdate) {
  kuv::test::SetButtonSound(nullptr);
  KuvHandle g = KuvButtonCreate("hover.ogg", "click.wav");
  EXPECT_NE(g, 0u);
  KuvHandle a = Button(0);
  KuvButtonEntry(g, a);
  EXPECT_EQ(Update(g, 5, 5, kPushed), 0u);
  EXPECT_EQ(Update(g, 5, 5), a);
}

}  // namespace
