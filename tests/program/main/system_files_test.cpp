/*
 * Checks the code that keeps system.dat, access.dat and archive.dat, and the whole-file write that
 * replaces a file in one go. The fixture builds a temporary game folder with generated script
 * files beside an empty save folder, and points the engine's volume, effect, window and cursor
 * calls at recorders. A typical test lets one game state write a file, compares the bytes on disk,
 * then reads them into a second state and compares that with the first. The recorders live in
 * namespace variables that outlast a test, so they are cleared before the next one starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "program/engine/state/entry_file.h"
#include "program/engine/state/script_vars.h"
#include "tests/program/main/startup_fixture.h"

namespace {

// The defaulted comparison lets a test match a whole list of calls, so the order of the calls is
// checked along with their values.
struct VolumeCall {
  int volume, type;  // type -1: the primary volume
  bool operator==(const VolumeCall&) const = default;
};
// The recording lambdas capture nothing, so what they see has to go into variables at namespace
// level.
std::vector<VolumeCall> g_volumes;
// -1 means "not called": the values the tests expect here are 0 or more.
int g_windowMode = -1, g_effect = -1, g_cursor = -1;

class SystemFiles : public ::testing::Test {
 protected:
  // The members, kuv among them, are already built when this runs, so the table entries can be
  // replaced here before a test makes its first engine call.
  void SetUp() override {
    game = tmp.path() + "/game";
    save = tmp.path() + "/save";
    fs::create_directories(save);
    // The stamp, the text count and the file count decide the expected bytes: the stamp is the
    // first word after the two header bytes, and the counts set the lengths of the two bit maps.
    WriteScriptFiles(game, 0xA1B2C3D4u, 100000, 10);
    // The reset has to come before the two copies below, which fill in the settings the engine
    // will use.
    AdvStartupSettingsReset();
    AdvCopyField(AdvStartupSettings().saveFolder, kSaveFolderSize, host::SjisPath(save));
    AdvCopyField(AdvStartupSettings().productName, kStartupNameSize, "product");
    g_volumes.clear();
    g_windowMode = g_effect = g_cursor = -1;
    AdvSoundVolumeHooks() = SoundVolumeHooks{[](int v) { g_volumes.push_back({v, -1}); },
                                             [](int v, int t) { g_volumes.push_back({v, t}); }};
    kuv->kuv.table.KuvEffectEnable = [](int v) { g_effect = v; };
    kuv->kuv.table.KuvWindowChangeMode = [](int v) {
      g_windowMode = v;
      return 1;
    };
    kuv->kuv.table.KuvCursorSetAutoHideTime = [](uint32_t v) { g_cursor = int(v); };
  }
  // The volume hooks belong to the whole process, so they are put back for tests that run later in
  // it.
  void TearDown() override {
    AdvSoundVolumeHooksReset();
  }
  std::string SystemDat() const { return ReadBytes(save + "/system.dat"); }

  TempFolder tmp;
  std::string game, save;
  std::unique_ptr<StartupKuv> kuv = [this] {
    // Built after tmp, so the folder name is known.
    return std::make_unique<StartupKuv>(tmp.path() + "/game");
  }();
  BoxRecorder boxes;
};

// The expected default file, field by field.
std::string DefaultSystemDat(uint32_t stamp, int32_t windowMode, uint32_t textBytes, uint32_t fileBytes) {
  // The length 2 is given because the second byte is zero; without it the string would end after
  // one byte.
  std::string e = std::string("\x1B\x00", 2);
  // 204 words take 816 bytes, so with the two header bytes the sound block starts at offset 818.
  int32_t words[204] = {};
  words[0] = static_cast<int32_t>(stamp);
  words[2] = windowMode;
  words[4] = 1;
  words[5] = 1;
  words[6] = -1;
  words[7] = 50;
  words[8] = 50;
  words[10] = -1;
  words[11] = -1;
  for (int32_t w : words) e += Le32(uint32_t(w));
  // Sound block: master, BGM, BGV, voice, SE 0-2, system voice volumes; the
  // eight on-words; auto-volume switch, level, factor; voice cut; character
  // switch; 65 character entries; auto-pan switch and amplitude.
  for (uint32_t v : {5000u, 5000u, 0u, 5000u, 5000u, 5000u, 5000u, 5000u}) e += Le32(v);
  for (int i = 0; i < 8; ++i) e += Le32(1);
  e += Le32(0) + Le32(5000) + Le32(0) + Le32(0) + Le32(0);
  e += std::string(65 * 44, '\0');
  e += Le32(0) + Le32(0);
  e += std::string(4096, '\0');
  // A map is preceded by its own byte count, so the place of the second count depends on the
  // length of the first map.
  e += Le32(textBytes) + std::string(textBytes, '\0');
  e += Le32(fileBytes) + std::string(fileBytes, '\0');
  return e;
}

TEST_F(SystemFiles, DefaultFileIsByteExactAndAppliesTheDefaultVolumes) {
  // The 1 answered here must turn up in words[2] of the file, which is why the expected file is
  // built with window mode 1.
  kuv->kuv.table.KuvCheckWindowMode = [] { return 1; };
  auto gs = NewGameState();
  // No system.dat exists yet, so the load has to create it and still answer 1.
  ASSERT_EQ(AdvSystemFileLoad(gs.get()), 1);
  // 100,000 texts give 12,501 bytes of read bits; 10 files 3 bytes of seen bits.
  std::string expected = DefaultSystemDat(0xA1B2C3D4u, 1, 12501, 3);
  // 7866 is the fixed part: 2 + 816 for header and words, 32 + 32 + 20 for volumes, on-words and
  // the five words after them, 2860 for the characters, 8 for the pan, 4096 for the zero block.
  EXPECT_EQ(expected.size(), 7866u + 4 + 12501 + 4 + 3);
  EXPECT_EQ(SystemDat(), expected);
  EXPECT_EQ(g_volumes, (std::vector<VolumeCall>{{5000, -1}, {5000, 1}, {5000, 3}, {5000, 5}, {5000, 4}, {5000, 6},
                                                {5000, 7}}));
  EXPECT_EQ(kuv->kuv.errorLog.back(), SJ("システムファイルを作成。"));
  // A first start without a file is normal: it leaves a line in the log but must not show a box.
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SystemFiles, WrittenFileReadsBackAndIsApplied) {
  auto gs = NewGameState();
  // The create fills in the defaults and sizes both bit maps, so the indexes written below exist.
  ASSERT_EQ(AdvSystemFileCreate(gs.get()), 1);
  gs->system.words[4] = 0;
  gs->system.words[9] = 3000;
  gs->system.words[203] = 77;
  gs->ctx.vars.systemMemory[511] = 12345;
  // 12500 is the last byte of the 12,501, as 2 is the last of the 3 below; a map stored one byte
  // short would lose these values.
  gs->textReadBits[12500] = 0x81;
  gs->fileSeenBits[2] = 0x0C;
  // This is a copy of the settings. The changes below reach the game state only through the Put.
  SoundSettingsBlock sound = AdvSoundSettingsGet(&gs->ctx);
  sound.masterVolume = 8000;
  sound.masterOn = 0;
  sound.seVolume[1] = 1234;
  sound.bgvVolume = 4321;
  std::strcpy(sound.chars[63].prefix, "VO_A");
  sound.panAmplitude = 3000;
  AdvSoundSettingsPut(&gs->ctx, sound);
  // Set after the create, so the 1 that comes back below shows that the write asks for the current
  // window mode.
  kuv->kuv.table.KuvCheckWindowMode = [] { return 1; };
  ASSERT_EQ(AdvSystemFileWrite(gs.get()), 1);
  std::string written = SystemDat();
  // The master volume lies at file offset 818, the BGV volume before the voice volume.
  EXPECT_EQ(Le32At(written, 818), 8000u);
  // The BGM volume takes 822 to 825, so the third word starts at 826.
  EXPECT_EQ(Le32At(written, 818 + 8), 4321u);

  auto back = NewGameState();
  // Drops what the calls above recorded; from here on the list holds the calls of the read.
  g_volumes.clear();
  SystemFileStatus status{};
  ASSERT_EQ(AdvSystemFileRead(back.get(), &status), 1);
  EXPECT_EQ(status, SystemFileStatus::kOk);
  EXPECT_EQ(std::memcmp(&back->system, &gs->system, sizeof gs->system), 0);
  EXPECT_EQ(std::memcmp(back->ctx.sound.bytes, gs->ctx.sound.bytes, sizeof gs->ctx.sound), 0);
  EXPECT_EQ(back->ctx.vars.systemMemory[511], 12345);
  ASSERT_EQ(back->textReadBytes, 12501u);
  EXPECT_EQ(back->textReadBits[12500], 0x81);
  EXPECT_EQ(back->fileSeenBits[2], 0x0C);
  // These three values come from the file: the window mode from words[2], the effect switch from
  // words[4], set to 0 above, and the cursor's hide time from words[9].
  EXPECT_EQ(g_windowMode, 1);
  EXPECT_EQ(g_effect, 0);
  EXPECT_EQ(g_cursor, 3000);
  // Muted master: primary volume 0; then BGM, voice, SE 1, SE 2, SE 0, system voice.
  EXPECT_EQ(g_volumes, (std::vector<VolumeCall>{{0, -1}, {5000, 3}, {5000, 1}, {1234, 4}, {5000, 6}, {5000, 5},
                                                {5000, 7}}));
  // Written again, the same bytes.
  ASSERT_EQ(AdvSystemFileWrite(back.get()), 1);
  EXPECT_EQ(SystemDat(), written);
}

TEST_F(SystemFiles, BitMapsAreSizedFromTheTablesNotFromTheFile) {
  // Stored maps of 2 and 900 bytes; the tables ask for 12,501 and 3.
  std::string file = DefaultSystemDat(0xA1B2C3D4u, 0, 0, 0).substr(0, 7866);
  // Two bytes are stored where 12,501 are needed: they are kept at the front and the rest must be
  // zero.
  file += Le32(2) + std::string("\xFF\x7F", 2);
  file += Le32(900) + std::string(900, '\x55');
  WriteBytes(save + "/system.dat", file);
  auto gs = NewGameState();
  ASSERT_EQ(AdvSystemFileRead(gs.get()), 1);
  ASSERT_EQ(gs->textReadBytes, 12501u);
  EXPECT_EQ(gs->textReadBits[0], 0xFF);
  EXPECT_EQ(gs->textReadBits[1], 0x7F);
  EXPECT_EQ(gs->textReadBits[2], 0);
  ASSERT_EQ(gs->fileSeenBytes, 3u);
  // Of the 900 stored bytes the first 3 are taken; the surplus is dropped and does not count as
  // damage.
  EXPECT_EQ(gs->fileSeenBits[2], 0x55);
}

TEST_F(SystemFiles, DamagedFileIsKeptAsideAndReplacedByDefaults) {
  std::string good = DefaultSystemDat(0xA1B2C3D4u, 0, 12501, 3);
  // The third case guards the length check against overflow: in 32 bits, 7870 + 0xFFFFFFF0 wraps
  // round to 7854, which is less than the file's 7872 bytes and would pass.
  const std::string damaged[] = {
      good.substr(0, 100),                                  // cut inside the records
      good.substr(0, 7866),                                 // no bit-map sizes
      good.substr(0, 7866) + Le32(0xFFFFFFF0u) + "xx",      // a size beyond the file
      good.substr(0, 7866 + 4 + 12501) + Le32(4) + "abc",  // the second map cut short
  };
  // A round has two halves: the plain read must refuse the file and change nothing, then the load
  // must move it aside and write the defaults.
  for (const std::string& bad : damaged) {
    WriteBytes(save + "/system.dat", bad);
    auto gs = NewGameState();
    // A mark that no default has, to show whether a failed read wrote into the state.
    gs->system.words[100] = 9;
    SystemFileStatus status{};
    EXPECT_EQ(AdvSystemFileRead(gs.get(), &status), 0);
    EXPECT_EQ(status, SystemFileStatus::kDamaged);
    EXPECT_EQ(gs->system.words[100], 9) << "a failed read leaves the state";
    ASSERT_EQ(AdvSystemFileLoad(gs.get()), 1);
    // From the second round on a .damaged file is already there, so this also needs the newer one
    // to replace it.
    EXPECT_EQ(ReadBytes(save + "/system.dat.damaged"), bad);
    // The mark in words[100] is gone from the new file, so the load has reset the state before
    // writing.
    EXPECT_EQ(SystemDat(), good);
  }
}

TEST_F(SystemFiles, ReadWithoutTheTablesKeepsTheFile) {
  auto gs = NewGameState();
  ASSERT_EQ(AdvSystemFileCreate(gs.get()), 1);
  std::string before = SystemDat();
  // Without Text.dat the size of the read map is unknown, so the read cannot finish although
  // system.dat itself is intact.
  fs::remove(game + "/Text.dat");
  auto again = NewGameState();
  SystemFileStatus status{};
  EXPECT_EQ(AdvSystemFileRead(again.get(), &status), 0);
  // A status apart from kDamaged matters here: a damaged file is moved aside, while this one must
  // stay where it is.
  EXPECT_EQ(status, SystemFileStatus::kNoTables);
  EXPECT_EQ(AdvSystemFileLoad(again.get()), 0);  // the defaults need Text.dat too
  EXPECT_EQ(kuv->kuv.errorLog.back(), SJ("システムファイルの作成に失敗。[Text.dat]"));
  EXPECT_EQ(SystemDat(), before);
  EXPECT_FALSE(fs::exists(save + "/system.dat.damaged"));
}

TEST_F(SystemFiles, CreateReportsMissingScriptFilesAndLargeCounts) {
  auto gs = NewGameState();
  fs::remove(game + "/Script.src");
  EXPECT_EQ(AdvSystemFileCreate(gs.get()), 0);
  EXPECT_EQ(kuv->kuv.errorLog.back(), SJ("システムファイルの作成に失敗。[Script.rc]"));
  EXPECT_FALSE(fs::exists(save + "/system.dat"));

  WriteScriptFiles(game, 7, 200001, 65536);
  // Counts over the norm bring up a warning but do not stop the create, which still answers 1.
  ASSERT_EQ(AdvSystemFileCreate(gs.get()), 1);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, SJ("テキストワード数が基準値をオーバーしました。\n管理者に報告してください。"));
  EXPECT_EQ(boxes.boxes[1].text, SJ("画像ファイル数が基準値をオーバーしました。\n管理者に報告してください。"));
  EXPECT_EQ(boxes.Count("警告"), 2);
  // One bit per text and two bits per file. The + 1 covers a remainder and leaves a spare byte
  // when there is none: 200001 gives 25,001 bytes, 65536 gives 16,385.
  EXPECT_EQ(gs->textReadBytes, 200001u / 8 + 1);
  EXPECT_EQ(gs->fileSeenBytes, 65536u / 4 + 1);
}

TEST_F(SystemFiles, StampCheck) {
  EXPECT_EQ(AdvSystemFileStampCheck(), 1) << "no system.dat: no test";
  // Six bytes are enough, since the check needs nothing beyond header and stamp.
  WriteBytes(save + "/system.dat", std::string("\x1B\x00", 2) + Le32(0xA1B2C3D4u));
  EXPECT_EQ(AdvSystemFileStampCheck(), 1);
  WriteBytes(save + "/system.dat", std::string("\x1B\x00", 2) + Le32(0xA1B2C3D5u));
  EXPECT_EQ(AdvSystemFileStampCheck(), 0);
  WriteBytes(save + "/system.dat", std::string("\x1B\x00\xD4", 3));
  EXPECT_EQ(AdvSystemFileStampCheck(), 1) << "too short for a stamp: left to the read";
  // The matching stamp is written back first, so the 0 below can come only from the missing
  // script.
  WriteBytes(save + "/system.dat", std::string("\x1B\x00", 2) + Le32(0xA1B2C3D4u));
  fs::remove(game + "/Script.src");
  EXPECT_EQ(AdvSystemFileStampCheck(), 0) << "a missing script counts as changed";
}

// --- access.dat ------------------------------------------------------------

std::string Record(const std::string& name, uint8_t state) {
  // 32 bytes of name padded with zeros, then the state byte. A name of 32 bytes fills its field
  // and has no terminator.
  std::string r(33, '\0');
  std::memcpy(r.data(), name.data(), name.size());
  r[32] = char(state);
  return r;
}

TEST_F(SystemFiles, EntryFileRoundTripsThroughItsScrambling) {
  auto gs = NewGameState();
  AdvEntryFileRead(gs.get());  // no file: an empty list
  ASSERT_NE(gs->entryFileList, nullptr);
  AdvEntryFileMark(gs.get(), "BG01");
  // Marking a name again must not add a second record; the expected file below holds BG01 once.
  AdvEntryFileMark(gs.get(), "BG01");
  AdvEntryFileMark(gs.get(), std::string(32, 'N').c_str());
  // 33 bytes do not fit the name field, so the entry is refused rather than cut.
  EXPECT_EQ(AdvEntryFileAdd(gs.get(), std::string(33, 'L').c_str(), 3), 0);
  AdvEntryFileMark(gs.get(), std::string(33, 'L').c_str());
  EXPECT_EQ(kuv->kuv.TraceTexts(10), std::vector<std::string>{"entry filename buffer over '" + std::string(33, 'L') + "'"});
  AdvEntryFileAdd(gs.get(), "SE\x83\x5C", 5);
  // Clearing keeps the record and sets its state to 0, so BG01 is still written.
  ASSERT_NE(AdvEntryFileClear(gs.get(), "BG01"), nullptr);
  EXPECT_EQ(AdvEntryFileClear(gs.get(), "BG02"), nullptr);
  ASSERT_EQ(AdvEntryFileWrite(gs.get()), 1);

  // Newest first; whole words scrambled, the last 99 mod 4 = 3 bytes plain.
  std::string plain = Record("SE\x83\x5C", 5) + Record(std::string(32, 'N'), 3) + Record("BG01", 0);
  std::string stored = ReadBytes(save + "/access.dat");
  ASSERT_EQ(stored.size(), 99u);
  EXPECT_NE(stored.substr(0, 96), plain.substr(0, 96));
  EXPECT_EQ(stored.substr(96), plain.substr(96));
  std::string unscrambled = stored;
  // Unscrambling needs the same length as the scrambling, as the length decides which bytes at the
  // end stay plain.
  AdvDataUnscramble(reinterpret_cast<uint8_t*>(unscrambled.data()), 99);
  EXPECT_EQ(unscrambled, plain);

  auto back = NewGameState();
  AdvEntryFileRead(back.get());
  EXPECT_EQ(AdvEntryFileFind(back.get(), "BG01")->state, 0);
  EXPECT_EQ(AdvEntryFileFind(back.get(), std::string(32, 'N').c_str())->state, 3);
  ASSERT_EQ(AdvEntryFileWrite(back.get()), 1);
  // Equal bytes mean that the read keeps the order of the file, although new entries go to the
  // front.
  EXPECT_EQ(ReadBytes(save + "/access.dat"), stored);
  AdvEntryFileRelease(gs.get());
  AdvEntryFileRelease(back.get());
  // Both lists have to be released before the count of live blocks can reach 0.
  EXPECT_EQ(kuv->kuv.liveBlocks, 0);
}

TEST_F(SystemFiles, EntryFileUsesWholeRecordsOnly) {
  std::string bytes = Record("ONE", 3) + "x";  // 34 bytes
  AdvDataScramble(reinterpret_cast<uint8_t*>(bytes.data()), 34);
  WriteBytes(save + "/access.dat", bytes);
  auto gs = NewGameState();
  AdvEntryFileRead(gs.get());
  EXPECT_EQ(AdvEntryFileImage(gs.get()).size(), 33u);
  EXPECT_NE(AdvEntryFileFind(gs.get(), "ONE"), nullptr);
  AdvEntryFileRelease(gs.get());

  fs::remove(save + "/access.dat");
  auto empty = NewGameState();
  AdvEntryFileRead(empty.get());
  // An empty list still writes a file, of length 0.
  ASSERT_EQ(AdvEntryFileWrite(empty.get()), 1);
  EXPECT_TRUE(fs::exists(save + "/access.dat"));
  EXPECT_EQ(fs::file_size(save + "/access.dat"), 0u);
  AdvEntryFileRelease(empty.get());
}

// --- archive.dat -----------------------------------------------------------

TEST_F(SystemFiles, ArchiveDataRegistersTheListedArchives) {
  struct Case {
    std::string folder, text;
    std::vector<std::string> registered;
  };
  // In the first case the blanks around the names go and nothing from the line break on is used;
  // in the second the empty name between the two bars is skipped. The folder "data" is expected
  // first whatever the text lists.
  const Case cases[] = {
      {"data", "a | b\r\n,ignored", {"data", "a", "b"}},
      {"csv", "bg||\tvoice", {"data", "bg", "voice"}},
      // Names that would leave the game folder are not registered.
      {"data", "../up|/abs|ok|x/../../y", {"data", "ok"}},
      // A '|' byte inside a double-byte character is no separator.
      {"data", "\x83\x7C|z", {"data", "\x83\x7C", "z"}},
  };
  for (const Case& c : cases) {
    // Both folders go, or the archive.dat of the case before could be found instead.
    fs::remove_all(game + "/data");
    fs::remove_all(game + "/csv");
    WriteBytes(game + "/" + c.folder + "/archive.dat", c.text);
    kuv->searchFolders.clear();
    EXPECT_EQ(AdvArchiveDataLoad(), 1);
    EXPECT_EQ(kuv->searchFolders, c.registered) << c.text;
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SystemFiles, MissingArchiveDataShowsItsBox) {
  EXPECT_EQ(AdvArchiveDataLoad(), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "ArchiveData Fail");
  EXPECT_EQ(boxes.boxes[0].caption, "error");
  // "data" is registered even though the list is missing.
  EXPECT_EQ(kuv->searchFolders, std::vector<std::string>{"data"});
}

}  // namespace

namespace {

TEST(AtomicWrite, ReplacesTheWholeFileOrLeavesIt) {
  TempFolder tmp;
  std::string path = tmp.path() + "/system.dat";
  WriteBytes(path, "old contents");
  EXPECT_EQ(host::WriteWholeFileAtomic(path, "new"), host::AtomicWrite::kOk);
  EXPECT_EQ(ReadBytes(path), "new");
  // The target's folder does not exist, so the temporary file cannot be made; this has a result of
  // its own, apart from a failed replacement.
  EXPECT_EQ(host::WriteWholeFileAtomic(tmp.path() + "/missing/system.dat", "x"), host::AtomicWrite::kCreateFailed);
  // A folder in the way: the rename fails, the temporary file is gone.
  fs::create_directories(tmp.path() + "/config.dat/inner");
  EXPECT_EQ(host::WriteWholeFileAtomic(tmp.path() + "/config.dat", "x"), host::AtomicWrite::kWriteFailed);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"config.dat", "system.dat"}));
}

}  // namespace
