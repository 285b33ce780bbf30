/*
 * Runs the complete start of the game, AdvGameMain, inside the test process with a platform
 * double, and judges it by what it leaves behind. A test lays out script files, config.dat,
 * system.dat or an ini in a scratch folder, and Run starts the game with the given switches and
 * version comments. The platform hooks capture nothing, so they pass the start-up record and the
 * live values through file-level variables, which SetUp prepares for each test. Checks then look
 * at the exit code, the recorded boxes, the platform calls and the files. Several runs in one test
 * act as successive starts on the same save folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "program/main/config_file.h"
#include "host/instance_lock.h"
#include "program/main/startup.h"
#include "tests/program/main/startup_fixture.h"

namespace {

// Copy of the record at the latest KuvInit. A run that ends before KuvInit leaves the earlier copy
// in place, so g_initCalls has to tell whether it is fresh.
StartupParams g_init;
// What the doubled KuvInit returns: 1 for a started platform, 0 for a failed one.
int g_initResult = 0;
int g_initCalls = 0;
// The values KuvGetSystemParameters reports, once g_liveSet is true; until then that call leaves
// the caller's record as it was.
StartupParams g_live;
bool g_liveSet = false;
std::string g_configPath;    // config.dat of the game under test
// Taken inside KuvInit because config.dat is written again when the run ends, which would hide
// what the start itself had stored.
std::string g_configAtInit;  // its bytes when KuvInit ran

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    game = tmp.path() + "/game";
    save = game + "/save";
    fs::create_directories(tmp.path() + "/home");
    fs::create_directories(tmp.path() + "/run");
    // Stamp 2, 16 texts and 4 files. A system.dat in these tests matches the script when it
    // carries stamp 2 too.
    WriteScriptFiles(game, 2, 16, 4);
    WriteBytes(game + "/data/archive.dat", "");
    g_init = StartupParams{};
    g_initResult = 1;
    g_liveSet = false;
    g_configPath = save + "/config.dat";
    kuv.kuv.table.KuvInit = [](StartupParams* p) {
      ++g_initCalls;
      g_init = *p;
      // Reads an empty string if config.dat does not exist at this moment.
      g_configAtInit = ReadBytes(g_configPath);
      return g_initResult;
    };
    kuv.kuv.table.KuvGetSystemParameters = [](StartupParams* p) {
      if (g_liveSet) *p = g_live;
    };
  }

  // The message box handler refers to this fixture, so the environment must not outlive the test.
  StartupEnvironment Env(std::vector<std::string> args = {}, std::string comments = "") {
    StartupEnvironment e;
    e.args = std::move(args);
    e.programFolder = game;
    e.programFileName = "Game";
    e.env = {{"HOME", tmp.path() + "/home"}, {"XDG_RUNTIME_DIR", tmp.path() + "/run"}};
    // The company field carries two names: the part before the slash becomes the company, the part
    // after it the sub-name.
    e.version = VersionInfo{"maker/label", "story", "Game.exe", std::move(comments)};
    e.messageBox = [this](const host::MessageBoxRequest& r) {
      boxes.push_back(r);
      // With the queue empty, a box gets the default answer of its style, which for the window
      // mode question means windowed.
      if (answers.empty()) return host::DefaultAnswer(r.style);
      int a = answers.front();
      answers.pop_front();
      return a;
    };
    e.loadPlatform = [] { return true; };
    return e;
  }
  // Clears what the last run recorded, but not the queued answers, the files or the replaced
  // hooks. Save data carries over to the next run, and so would an answer nobody asked for.
  int Run(std::vector<std::string> args = {}, std::string comments = "") {
    boxes.clear();
    kuv.kuv.calls.clear();
    g_initCalls = 0;
    return AdvGameMain(Env(std::move(args), std::move(comments)));
  }
  int BoxesWithCaption(const char* utf8) const {
    int n = 0;
    for (const auto& b : boxes) n += b.caption == host::Utf8ToSjis(utf8);
    return n;
  }

  TempFolder tmp;
  std::string game, save;
  // Built before SetUp assigns game, so it spells out the path itself; tmp has to stay declared
  // above it.
  StartupKuv kuv{tmp.path() + "/game"};
  std::vector<host::MessageBoxRequest> boxes;
  std::deque<int> answers;
};

// Switches are found by case-sensitive substring search: "/DIBX" and "x/VS/" count, "/dib" does
// not. "/DIB" clears bit 0x08 (0x441B becomes 0x4413), a "/DX" beside it leaves the bit set, and
// "/NA" clears bit 0x01 (0x441A). "/VS" sets the pacing to 0. When the comments hold both VGA and
// SVGA, the result is SVGA.
TEST_F(Startup, SwitchesAndCommentsWordsShapeTheStartupRecord) {
  using Check = std::function<void(const StartupParams&, const StartupSettings&)>;
  // For 640 x 480 the expected position is (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300. The
  // sizes are captured by value because the check runs long after this call has returned.
  auto size = [](int w, int h) {
    return Check([=](const StartupParams& p, const StartupSettings& s) {
      EXPECT_EQ(p.width, w);
      EXPECT_EQ(p.height, h);
      EXPECT_EQ(p.virtualWidth, w);
      EXPECT_EQ(p.virtualHeight, h);
      EXPECT_EQ(s.screenWidth, w);
      EXPECT_EQ(s.screenHeight, h);
      // A fresh config.dat centred the window on the 1920 x 1080 desktop.
      EXPECT_EQ(p.x, (1920 - w) / 2);
      EXPECT_EQ(p.y, (1080 - h) / 2);
    });
  };
  // The pacing of 2 is the platform double's own default, so it means that no switch touched it.
  auto flags = [](uint32_t f, int pacing = 2) {
    return Check([=](const StartupParams& p, const StartupSettings&) {
      EXPECT_EQ(p.flags, f);
      EXPECT_EQ(p.pacing, pacing);
    });
  };
  struct Case {
    std::vector<std::string> args;
    std::string comments;
    Check check;
  };
  const Case cases[] = {
      {{}, "", size(1280, 720)},
      {{}, "", flags(0x441B)},
      {{"/DIB"}, "", flags(0x4413)},
      {{"/DIB/VS"}, "", flags(0x4413, 0)},
      {{"/dib"}, "", flags(0x441B)},
      {{"/DIBX"}, "", flags(0x4413)},
      {{"/NA"}, "", flags(0x441A)},
      {{"/DIB", "/DX"}, "", flags(0x441B)},
      {{"x/VS/"}, "", flags(0x441B, 0)},
      {{"/MOVIESKIP/NA"}, "",
       [](const StartupParams& p, const StartupSettings& s) {
         EXPECT_EQ(s.movieSkip, 1);
         EXPECT_EQ(p.flags, 0x441Au);
       }},
      {{}, "game VGA", size(640, 480)},
      {{}, "game SVGA", size(800, 600)},
      {{}, "game VGA SVGA", size(800, 600)},
      {{}, "game W600P", size(960, 600)},
      {{}, "VGA", size(1280, 720)},  // the words begin with a blank
      {{}, "game FHD",
       [](const StartupParams& p, const StartupSettings&) {
         EXPECT_EQ(p.width, 1920);
         EXPECT_EQ(p.fullScreen, 1) << "the window does not fit the desktop";
       }},
      {{}, "",
       [](const StartupParams&, const StartupSettings& s) {
         EXPECT_EQ(s.rubyEnabled, 1u);
         EXPECT_EQ(s.positionAdjust, 1u);
         EXPECT_EQ(s.skipSingleInstance, 0);
         EXPECT_EQ(s.fixedDesktop, 0);
       }},
      {{}, "x -RUBY -GRPOS -BOOT2SKIP",
       [](const StartupParams&, const StartupSettings& s) {
         EXPECT_EQ(s.rubyEnabled, 0u);
         EXPECT_EQ(s.positionAdjust, 0u);
         EXPECT_EQ(s.skipSingleInstance, 1);
       }},
      {{}, "-DISWND",
       [](const StartupParams& p, const StartupSettings& s) {
         // Unlike the size words, this one is also recognised at the very start of the comments.
         EXPECT_EQ(s.fixedDesktop, 1);
         EXPECT_EQ(p.fullScreen, 1);
         EXPECT_EQ(p.x, 0);  // centred on the fixed 1280 x 720 desktop
         EXPECT_EQ(p.y, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comments + " / " + (c.args.empty() ? "" : c.args[0]));
    // The config.dat of the row before would otherwise supply its own size and position and mask
    // the effect of this row's words.
    fs::remove_all(save);
    // "-DISWND" fixes the double's desktop at the game's size; back to 1920 x 1080 for the next
    // row.
    kuv.desktopFixed = false;
    EXPECT_EQ(Run(c.args, c.comments), 0);
    c.check(g_init, AdvStartupSettings());
    EXPECT_EQ(g_init.fps, 60);
    // The double proposes 256 and 512 for these two, and "WindowTitle" and "CLASS" for the names
    // below, so the values show that start-up replaced them.
    EXPECT_EQ(g_init.surfaceCount, 1535);
    EXPECT_EQ(g_init.reserved, 1535);
    EXPECT_EQ(g_init.icon, 101u);
    EXPECT_EQ(g_init.debug, 0);
    EXPECT_STREQ(g_init.title, "story");
    EXPECT_STREQ(g_init.className, "story");
    EXPECT_EQ(g_init.startCallback, &AdvStartCallback);
    EXPECT_EQ(AdvStartupSettings().started, 1u);
    EXPECT_EQ(kuv.CallCount("KuvDisableChangeWindowMode"), c.comments == "-DISWND" ? 1 : 0);
  }
}

TEST_F(Startup, VersionBlockAndSystemIniNames) {
  EXPECT_EQ(Run(), 0);
  // Refers to the process-wide settings, so after the second run the same reference shows the new
  // values.
  const StartupSettings& s = AdvStartupSettings();
  EXPECT_STREQ(s.companyName, "maker");
  EXPECT_STREQ(s.companySubName, "label");
  EXPECT_STREQ(s.programFileName, "Game") << "the running program's own name wins";
  EXPECT_EQ(std::string(s.saveFolder), save);

  // The ini wins over the version block. Quotes are removed along with blanks and tabs inside and
  // around them, and "firm / branch" is split at the slash with both halves trimmed.
  WriteBytes(game + "/System.ini",
             "[initialize]\r\nPRODUCT_NAME = \" other \"\r\nCOMPANY_NAME=\tfirm / branch\t\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_STREQ(s.productName, "other");
  EXPECT_STREQ(s.companyName, "firm");
  EXPECT_STREQ(s.companySubName, "branch");
  EXPECT_STREQ(g_init.title, "other");
}

TEST_F(Startup, FirstStartAsksForTheWindowModeOnlyWithoutSystemDat) {
  answers = {host::kIdYes};
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "story");
  EXPECT_NE(boxes[0].text.find(SJ("フルスクリーンでゲームを開始する。")), std::string::npos);
  EXPECT_EQ(g_init.fullScreen, 1);

  // The question comes again because the doubled run leaves no system.dat behind. The earlier yes
  // is not remembered either: config.dat holds no full-screen value.
  EXPECT_EQ(Run(), 0);  // nobody answers: windowed
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(g_init.fullScreen, 0);

  // The length 2 is needed because the second byte is zero. Stamp 2 equals the script's, which
  // keeps the question about a changed script away.
  WriteBytes(save + "/system.dat", std::string("\x1B\x00", 2) + Le32(2));
  // This answer must stay unused; were the question asked, the game would start in full screen.
  answers = {host::kIdYes};
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(g_init.fullScreen, 0);
}

TEST_F(Startup, ConfigDatIsUsedOnlyWhenAll36BytesAreThere) {
  // Nine values of four bytes each make the 36 bytes.
  ConfigRecord stored{11, 22, 1000, 700, 0x4003, 1, 2, 1, 0};
  std::string bytes = AdvConfigBytes(stored);
  ASSERT_EQ(bytes.size(), 36u);

  // One byte short, so the whole file is ignored, not just its last field: x is (1920 - 1280) / 2
  // = 320 and not the stored 11.
  WriteBytes(save + "/config.dat", bytes.substr(0, 35));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(g_init.x, 320);
  EXPECT_EQ(g_init.y, 180);
  EXPECT_EQ(g_init.width, 1280);
  EXPECT_EQ(g_init.flags, 0x441Bu);
  // Replaced by a fresh one: centred, the window-video flag 1.
  EXPECT_EQ(g_configAtInit, AdvConfigBytes(ConfigRecord{320, 180, 1280, 720, 0x441B, 0, 1, 2, 1}));

  WriteBytes(save + "/config.dat", bytes);
  // The stored pacing is 1. The switch changes it in the start-up record alone, and the file still
  // holds 1 when KuvInit runs.
  EXPECT_EQ(Run({"/VS"}), 0);
  EXPECT_EQ(AdvConfigFromParams(g_init).x, 11);
  EXPECT_EQ(g_init.y, 22);
  EXPECT_EQ(g_init.width, 1000);
  EXPECT_EQ(g_init.height, 700);
  EXPECT_EQ(g_init.flags, 0x4003u);
  EXPECT_EQ(g_init.deviceOption, 1);
  EXPECT_EQ(g_init.aspect, 2);
  EXPECT_EQ(g_init.pacing, 0) << "the switch wins over config.dat";
  EXPECT_EQ(g_init.wmvFromFile, 0);
  EXPECT_EQ(g_configAtInit, bytes) << "a usable file is not rewritten before the run";

  // A window smaller than a window can be, or larger than the desktop
  // (1920 x 1080 here), falls back to the screen size.
  struct Size {
    int32_t width, height, wantWidth, wantHeight;
  };
  // Width and height are judged separately: 1921 x 1080 becomes 1280 x 1080, and 1920 x 1081
  // becomes 1920 x 720. A value equal to the desktop's is still accepted, and a negative one
  // counts as too small.
  for (const Size& z : {Size{20, 10, 1280, 720}, Size{100000, 100000, 1280, 720}, Size{1921, 1080, 1280, 1080},
                        Size{1920, 1081, 1920, 720}, Size{-5, 700, 1280, 700}}) {
    SCOPED_TRACE(std::to_string(z.width) + "x" + std::to_string(z.height));
    WriteBytes(save + "/config.dat", AdvConfigBytes(ConfigRecord{0, 0, z.width, z.height, 0x441B, 0, 1, 2, 1}));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(g_init.width, z.wantWidth);
    EXPECT_EQ(g_init.height, z.wantHeight);
  }
}

TEST_F(Startup, ConfigDatIsWrittenFromTheLiveValuesAtTheEnd) {
  g_initResult = 1;
  g_live = StartupParams{};
  g_live.x = 5;
  g_live.y = 6;
  g_live.width = 1600;
  g_live.height = 900;
  g_live.flags = 0x4413;  // the run had the DIB device
  g_live.deviceOption = 0;
  g_live.aspect = 3;
  g_live.pacing = 0;
  g_live.wmvFromFile = 1;
  g_liveSet = true;
  EXPECT_EQ(Run({"/DIB"}), 0);
  EXPECT_EQ(kuv.CallCount("KuvRun"), 1);
  EXPECT_EQ(kuv.CallCount("KuvUninit"), 1);
  // The live flags are 0x4413, yet 0x441B is stored: the bit that "/DIB" cleared is put back, so
  // the switch does not stick for later starts. The other fields are taken over as they are.
  EXPECT_EQ(ReadBytes(save + "/config.dat"), AdvConfigBytes(ConfigRecord{5, 6, 1600, 900, 0x441B, 0, 3, 0, 1}));
  // If the file is written by way of a temporary one, that must be gone by now.
  for (const auto& entry : fs::directory_iterator(save))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(Startup, SecondInstanceEndsQuietlyWithOne) {
  // The lock is the save folder itself, wherever the runtime folder points.
  fs::create_directories(save);
  // Held by this same process, so the lock has to keep out a second holder even within one
  // process.
  host::InstanceLock other;
  ASSERT_EQ(other.Acquire(save), host::InstanceLock::Result::kAcquired);
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(boxes.empty());
  // The lock is tested before the platform starts, so the loser never opens a window.
  EXPECT_EQ(g_initCalls, 0);
  // "-BOOT2SKIP" starts anyway.
  EXPECT_EQ(Run({}, "-BOOT2SKIP"), 0);
  EXPECT_EQ(g_initCalls, 1);
  other.Release();
  // Released, the folder can be locked again, and the ordinary start works without the skip word.
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(g_initCalls, 1);
}

TEST_F(Startup, ChangedScriptAsksAndDeletesExactlyTheSaveData) {
  // Restores the same mix of save data and foreign files before a scenario, since a yes deletes
  // part of it.
  auto fill = [&] {
    for (const char* f : {"system.dat", "save001.dat", "hist00000001.dat", "thumb.jpg", "note.txt", "Photo.JPG"})
      WriteBytes(save + "/" + f, "data");
    // Overwrites the dummy text from the loop; without a readable stamp there would be no mismatch
    // to ask about.
    WriteBytes(save + "/system.dat", std::string("\x1B\x00", 2) + Le32(1));  // stamp 1, the script has 2
    // A folder that ends in ".dat" must outlast the deletion.
    fs::create_directories(save + "/keep.dat");
  };
  auto left = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(save)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };

  fill();
  // No is a regular way out: the exit code is 0 and the game does not run, but the platform was
  // already started and so has to be shut down.
  answers = {host::kIdNo};
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(BoxesWithCaption("検証結果"), 1);
  EXPECT_EQ(boxes.back().text, SJ("スクリプトファイルが更新されています。\nシステムデータ/セーブデータを削除しますか？"));
  // The low four bits of a message box style select the buttons; the mask drops icon and
  // default-button bits.
  EXPECT_EQ(boxes.back().style & 0xF, host::kMbYesNo);
  EXPECT_EQ(kuv.CallCount("KuvRun"), 0);
  EXPECT_EQ(kuv.CallCount("KuvUninit"), 1);
  EXPECT_TRUE(fs::exists(save + "/save001.dat"));

  answers = {host::kIdYes};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(BoxesWithCaption("検証結果"), 1);
  EXPECT_EQ(kuv.CallCount("KuvRun"), 1) << "after the deletion the game starts";
  auto names = left();
  for (const char* gone : {"system.dat", "save001.dat", "hist00000001.dat", "thumb.jpg"})
    EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;
  for (const char* kept : {"note.txt", "Photo.JPG", "keep.dat"})
    EXPECT_EQ(std::count(names.begin(), names.end(), kept), 1) << kept;

  // A question that nobody can answer keeps the data and ends the start.
  fill();
  // Zero is neither yes nor no. It keeps the files as no does, but the exit code is 1 instead of
  // 0.
  answers = {0};
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(BoxesWithCaption("検証結果"), 1);
  EXPECT_EQ(kuv.CallCount("KuvRun"), 0);
  EXPECT_TRUE(fs::exists(save + "/save001.dat"));

  // "-DISWND" deletes without asking.
  EXPECT_EQ(Run({}, "-DISWND"), 0);
  EXPECT_EQ(BoxesWithCaption("検証結果"), 0);
  EXPECT_FALSE(fs::exists(save + "/save001.dat"));
  EXPECT_TRUE(fs::exists(save + "/note.txt"));
  EXPECT_EQ(kuv.CallCount("KuvRun"), 1);
}

// Each row spoils one file of a good set. The script image is 12 bytes long, so an entry of 40
// lies outside it. File.dat claims 4294967295 records but holds 4, and Text.dat claims 17 texts
// but holds the 80 bytes of 16.
TEST_F(Startup, ScriptDataThatWouldNotLoadEndsTheStartWithItsErrorAndDeletesNothing) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* error;
  };
  const Case cases[] = {
      {"no Script.src", [&] { fs::remove(game + "/Script.src"); }, "script load error"},
      {"damaged stamp word is still a script", [&] { WriteBytes(game + "/Script.src", "Qx2"); }, "script load error"},
      {"entry beyond the image", [&] { WriteBytes(game + "/Script.src", ScriptSrc(2).replace(8, 4, Le32(40))); },
       "script load error"},
      {"File.dat count beyond its records", [&] { WriteBytes(game + "/File.dat", DataTable(4, 32).replace(12, 4, Le32(0xFFFFFFFFu))); },
       "filelist load error"},
      {"Text.dat count beyond its texts", [&] { WriteBytes(game + "/Text.dat", DataTable(17, 5).substr(0, 16 + 16 * 5)); },
       "textlist load error"},
      {"no Point.dat", [&] { fs::remove(game + "/Point.dat"); }, "pointlist load error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The save folder lies inside the game folder, so this also removes the saves and config.dat
    // of the row before.
    fs::remove_all(game);
    WriteScriptFiles(game, 2, 16, 4);
    WriteBytes(game + "/data/archive.dat", "");
    // The stamp differs on purpose: if loading were not checked first, the player would be asked
    // to delete saves because of a broken script.
    WriteBytes(save + "/system.dat", std::string("\x1B\x00", 2) + Le32(1));  // another script's stamp
    WriteBytes(save + "/save001.dat", "data");
    c.damage();
    EXPECT_EQ(Run(), 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, c.error);
    EXPECT_EQ(BoxesWithCaption("検証結果"), 0) << "not taken for a changed script";
    EXPECT_EQ(kuv.CallCount("KuvRun"), 0);
    EXPECT_EQ(kuv.CallCount("KuvUninit"), 1);
    EXPECT_TRUE(fs::exists(save + "/save001.dat"));
    // Still the two leading bytes and the four-byte stamp, so the failed start did not rewrite the
    // file.
    EXPECT_EQ(ReadBytes(save + "/system.dat").size(), 6u);
  }
}

TEST_F(Startup, AFailedPlatformStartEndsWithOne) {
  g_initResult = 0;  // no window: the platform has shown its box
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(kuv.CallCount("KuvRun"), 0);

  g_initResult = 1;  // no threads: KuvRun showed its box and gave up
  // KuvInit succeeded this time, so KuvUninit must follow even though the run itself failed.
  kuv.kuv.table.KuvRun = [] { return -1; };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(kuv.CallCount("KuvUninit"), 1);
}

// A row alters one part of an otherwise good environment and expects exactly one box. An empty
// original file name is refused even though the running program's name is known.
TEST_F(Startup, RefusedStartsEndWithOne) {
  struct Case {
    const char* name;
    std::function<void(StartupEnvironment&)> change;
    const char* caption;
  };
  const Case cases[] = {
      {"long path", [](StartupEnvironment& e) { e.programFolder = "/" + std::string(260, 'g'); },
       "エラー フォルダー名"},
      {"folder outside Shift-JIS", [](StartupEnvironment& e) { e.programFolder += "/\xED\x95\x9C"; },
       "エラー フォルダー名"},
      {"no platform library", [](StartupEnvironment& e) { e.loadPlatform = [] { return false; }; }, "DLL NOT FOUND"},
      {"no company", [](StartupEnvironment& e) { e.version.companyName.clear(); }, "起動エラー"},
      {"no product", [](StartupEnvironment& e) { e.version.productName.clear(); }, "起動エラー"},
      {"no file name", [](StartupEnvironment& e) { e.version.originalFilename.clear(); }, "起動エラー"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    // Run builds its own environment, so this test makes one to alter and has to clear the boxes
    // itself.
    StartupEnvironment e = Env();
    c.change(e);
    EXPECT_EQ(AdvGameMain(e), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, host::Utf8ToSjis(c.caption));
  }
  // The path limit is measured in Shift-JIS bytes: 2 per kana, 3 in UTF-8.
  StartupEnvironment e = Env();
  e.programFolder = tmp.path() + "/";
  // Two bytes are added at a time, so the loop stops at 258 or 259 and the next one pads with
  // single letters to exactly 259. The slash at every fiftieth step keeps a name to at most 49
  // kana, 147 bytes in UTF-8, within the usual 255-byte limit for a file name.
  for (int n = 1; host::SjisPath(e.programFolder + "/Game").size() < 258; ++n)
    e.programFolder += n % 50 ? "\xE3\x81\x82" : "/";  // "あ", a new folder now and then
  while (host::SjisPath(e.programFolder + "/Game").size() < 259) e.programFolder += "x";
  // Over 300 bytes in UTF-8, so a check that counted those would refuse this path.
  ASSERT_GT(e.programFolder.size(), 300u);
  boxes.clear();
  EXPECT_EQ(AdvGameMain(e), 0) << "259 bytes pass";
  // "/save" is as long as "/Game", so the save folder is 259 bytes too and must arrive uncut.
  EXPECT_EQ(std::string(AdvStartupSettings().saveFolder), host::SjisPath(e.programFolder + "/save"));
  // One more byte makes 260, the first length that is refused.
  e.programFolder += "x";
  EXPECT_EQ(AdvGameMain(e), 1);
  EXPECT_EQ(boxes.back().caption, SJ("エラー フォルダー名"));
}

TEST_F(Startup, UncreatableSaveFolderIsRefused) {
  // An installer ini that names a relative folder.
  std::string ini = tmp.path() + "/home/.local/share/maker/Game.ini";
  // The entry is taken over as written, backslash included, so the message below can show the
  // player the very text from the ini.
  WriteBytes(ini, "[INSTALL]\r\nSaveFold=relative\\save\r\n");
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(BoxesWithCaption("起動エラー"), 1);
  EXPECT_EQ(boxes.back().text,
            SJ("セーブフォルダの作成に失敗しました。\nフォルダの指定先を確認してください。\n") + "relative\\save");
  // The refusal comes before the platform is started, so there is nothing to shut down.
  EXPECT_EQ(g_initCalls, 0);
}

}  // namespace
