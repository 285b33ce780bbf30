/*
 * Puts the choice, creation and clearing of the save folder to the test on a scratch tree. The
 * fixture resets the process-wide start-up settings and fills in the names, and a test then
 * supplies an environment and a drive type in place of the machine's own. CSaveFolder works out a
 * folder from its parameters, while AdvSaveFolderInit takes the names from the settings, stores
 * the path in saveFolder and may show a notice. AdvSaveFolderCreate and AdvSaveFolderClear take no
 * path and work on that field, so it must be set before they are called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "host/ini.h"
#include "program/engine/system/save_folder.h"
#include "tests/program/main/startup_fixture.h"

namespace {

// The host's folders with a chosen drive type.
class TestSystem : public SaveFolderSystem {
 public:
  TestSystem(std::map<std::string, std::string> env, int drive) : SaveFolderSystem(std::move(env)), drive_(drive) {}
  // The path is ignored, so whatever folder is asked about appears to lie on the chosen drive.
  int DriveType(std::string_view) const override { return drive_; }

 private:
  int drive_;
};

class SaveFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    home = tmp.path() + "/home";
    // Without this folder the documents lookup falls back to the home folder itself, and the
    // expected paths below would lose their "Documents" part.
    fs::create_directories(home + "/Documents");
    // The settings outlive a test, so they are reset before the names go in.
    AdvStartupSettingsReset();
    StartupSettings& s = AdvStartupSettings();
    AdvCopyField(s.companyName, kStartupNameSize, "maker");
    AdvCopyField(s.productName, kStartupNameSize, "story");
    AdvCopyField(s.programFileName, kStartupNameSize, "Game");
  }
  // With HOME alone, the folder rules fall back to their defaults below the scratch home.
  std::map<std::string, std::string> Env() const { return {{"HOME", home}}; }

  TempFolder tmp;
  std::string home;
  // Hooks the message boxes for as long as the fixture lives; with no answers queued, a box gets
  // the default answer of its style.
  BoxRecorder boxes;
};

// A program folder on a fixed or network drive keeps its saves beside the program, unless it lies
// in a system folder or on a disc. Then they go to the documents folder: "/usr/games/story" gives
// Documents + "/maker/story/save", and the sub-name "label" slips in between maker and story. An
// unknown or missing drive leaves even "/usr/story" where it is. System folders match by whole
// path parts, so "/optimus" is not under "/opt".
TEST_F(SaveFolder, DecisionTable) {
  struct Case {
    const char* name;
    std::string programFolder;
    int drive;
    const char* subName;
    std::string folder;  // expected, relative to tmp unless absolute
    // In these rows 0 stands for the folder beside the program and 1 for the one in the documents.
    int source;
    const char* notice;  // caption, or null
  };
  const std::string t = tmp.path();
  const Case cases[] = {
      {"fixed disk", t + "/games/story", kDriveFixed, "", t + "/games/story/save", 0, nullptr},
      {"system folder", "/usr/games/story", kDriveFixed, "", t + "/home/Documents/maker/story/save", 1,
       "システムフォルダからの起動"},
      {"program files with a sub-name", "/opt/story", kDriveFixed, "label",
       t + "/home/Documents/maker/label/story/save", 1, "システムフォルダからの起動"},
      {"disc", t + "/cdrom/story", kDriveCdRom, "", t + "/home/Documents/maker/story/save", 1,
       "ディスクメディアドライブからの起動"},
      {"network share", t + "/net/story", kDriveRemote, "", t + "/net/story/save", 0, nullptr},
      {"network share in a system folder", "/opt/net/story", kDriveRemote, "", t + "/home/Documents/maker/story/save",
       1, "システムフォルダからの起動"},
      {"unknown drive", "/usr/story", kDriveUnknown, "", "/usr/story/save", 0, nullptr},
      {"no root", "/usr/story", kDriveNoRoot, "", "/usr/story/save", 0, nullptr},
      {"a folder that only begins like a system one", "/optimus/story", kDriveFixed, "", "/optimus/story/save", 0,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // AdvSaveFolderInit has no parameter for the sub-name, so the row's value must also be in the
    // settings for both ways to agree.
    AdvCopyField(AdvStartupSettings().companySubName, kStartupNameSize, c.subName);
    // The recorder spans all rows; without this the count of one box would include earlier
    // notices.
    boxes.boxes.clear();
    TestSystem system(Env(), c.drive);
    CSaveFolder resolved(SaveFolderParams{c.programFolder, "maker", c.subName, "Game", "story"}, system);
    EXPECT_EQ(resolved.path(), c.folder);
    EXPECT_EQ(resolved.source(), c.source);
    // Called after the plain resolution but before the boxes are counted, so a count of one also
    // shows that the two calls do not both put up a notice.
    AdvSaveFolderInit(c.programFolder, system);
    EXPECT_EQ(std::string(AdvStartupSettings().saveFolder), c.folder);
    if (c.notice) {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].caption, host::Utf8ToSjis(c.notice));
      EXPECT_EQ(boxes.boxes[0].text, SJ("セーブフォルダを ") + c.folder + SJ(" に作成します。"));
    } else {
      EXPECT_TRUE(boxes.boxes.empty());
    }
  }
}

// Same program folder and drive as the "system folder" row of the table. The one difference is
// that the save folder already exists, and that alone silences the notice.
TEST_F(SaveFolder, SecondStartInTheDocumentsShowsNoNotice) {
  fs::create_directories(home + "/Documents/maker/story/save");
  TestSystem system(Env(), kDriveFixed);
  AdvSaveFolderInit("/usr/games/story", system);
  EXPECT_EQ(std::string(AdvStartupSettings().saveFolder), home + "/Documents/maker/story/save");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SaveFolder, InstallerIniNamesTheFolder) {
  // The ini sits in the application data folder, which without XDG_DATA_HOME is ".local/share"
  // under home, then under the company name and the program's file name.
  std::string ini = home + "/.local/share/maker/Game.ini";
  fs::create_directories(home + "/.local/share/maker");
  ASSERT_TRUE(host::IniWriteString(ini, "INSTALL", "SaveFold", (tmp.path() + "/chosen/save").c_str()));
  // Both the disc drive and the "/usr" program folder would send the saves to the documents; the
  // ini entry has to win over both.
  TestSystem system(Env(), kDriveCdRom);
  CSaveFolder resolved(SaveFolderParams{"/usr/games/story", "maker", "", "Game", "story"}, system);
  EXPECT_EQ(resolved.path(), tmp.path() + "/chosen/save");
  EXPECT_EQ(resolved.source(), CSaveFolder::kIniEntry);
  AdvSaveFolderInit("/usr/games/story", system);
  EXPECT_TRUE(boxes.boxes.empty()) << "no notice for the ini entry";
  EXPECT_TRUE(AdvSaveFolderCreate());
  // Neither "chosen" nor "save" existed before, so both levels were made.
  EXPECT_TRUE(fs::is_directory(tmp.path() + "/chosen/save"));

  // An empty entry gives an empty folder, which the creation refuses.
  ASSERT_TRUE(host::IniWriteString(ini, "INSTALL", "SaveFold", ""));
  // The ini is read again here. The empty value replaces the path stored before and does not fall
  // back to the documents folder.
  AdvSaveFolderInit("/usr/games/story", system);
  EXPECT_EQ(std::string(AdvStartupSettings().saveFolder), "");
  EXPECT_FALSE(AdvSaveFolderCreate());
}

// A trailing slash is dropped, a relative XDG_DATA_HOME is ignored, and a list yields its first
// absolute entry: "rel:/srv/share:/usr/share" gives "/srv/share". A documents path that has no
// Shift-JIS form counts as unobtainable, since the program keeps its paths in that encoding.
TEST_F(SaveFolder, SpecialFoldersFollowTheXdgRules) {
  const std::string t = tmp.path();
  struct Case {
    std::map<std::string, std::string> env;
    SpecialFolder folder;
    std::string expected;  // empty: unobtainable
  };
  fs::create_directories(t + "/cfg");
  // "$HOME" is written literally and has to be expanded on reading, giving home + "/Papers"; the
  // comment line must be skipped.
  WriteBytes(t + "/cfg/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  const Case cases[] = {
      {{{"HOME", home}}, SpecialFolder::kAppData, home + "/.local/share"},
      {{{"HOME", home}, {"XDG_DATA_HOME", t + "/data/"}}, SpecialFolder::kAppData, t + "/data"},
      {{{"HOME", home}, {"XDG_DATA_HOME", "relative"}}, SpecialFolder::kAppData, home + "/.local/share"},
      {{}, SpecialFolder::kAppData, ""},
      {{{"XDG_DATA_DIRS", "rel:/srv/share:/usr/share"}}, SpecialFolder::kCommonAppData, "/srv/share"},
      {{}, SpecialFolder::kCommonAppData, "/usr/local/share"},
      {{{"HOME", home}, {"XDG_DOCUMENTS_DIR", t + "/docs"}}, SpecialFolder::kDocuments, t + "/docs"},
      {{{"HOME", home}, {"XDG_CONFIG_HOME", t + "/cfg"}}, SpecialFolder::kDocuments, home + "/Papers"},
      {{{"HOME", home}}, SpecialFolder::kDocuments, home + "/Documents"},
      {{{"HOME", t}}, SpecialFolder::kDocuments, t},  // no Documents folder: home itself
      {{{"HOME", home}, {"XDG_DOCUMENTS_DIR", "/tmp/\xED\x95\x9C"}}, SpecialFolder::kDocuments, ""},
      {{}, SpecialFolder::kSystem, "/usr"},
      {{}, SpecialFolder::kProgramFiles, "/opt"},
  };
  for (const Case& c : cases) {
    SaveFolderSystem system(c.env);
    std::string got;
    bool ok = system.Folder(c.folder, &got);
    // An empty expectation stands for failure, so the returned path is compared just when the
    // lookup succeeds.
    EXPECT_EQ(ok, !c.expected.empty()) << c.expected;
    if (ok) {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST_F(SaveFolder, CreationMakesEveryLevelAndRefusesBadPaths) {
  StartupSettings& s = AdvStartupSettings();
  std::string deep = tmp.path() + "/a/b\x83\x5C/c";
  // The bytes 83 5C form one Shift-JIS character whose second byte equals a backslash. Code that
  // split the path byte by byte would cut the name in two there.
  AdvCopyField(s.saveFolder, kSaveFolderSize, host::SjisPath(tmp.path()) + "/a/b\x83\x5C/c");
  EXPECT_TRUE(AdvSaveFolderCreate());
  EXPECT_TRUE(host::IsDirectory(s.saveFolder));
  EXPECT_TRUE(AdvSaveFolderCreate()) << "an existing folder is fine";

  // The last path is a slash and 259 letters, 260 bytes in all.
  for (std::string bad : {std::string("relative/save"), std::string(""), "/" + std::string(259, 'x')}) {
    AdvCopyField(s.saveFolder, kSaveFolderSize, bad);
    EXPECT_FALSE(AdvSaveFolderCreate()) << bad;
  }
  // A plain file stands where a parent folder is needed, so the level below it cannot be made.
  WriteBytes(tmp.path() + "/file", "x");
  AdvCopyField(s.saveFolder, kSaveFolderSize, tmp.path() + "/file/save");
  EXPECT_FALSE(AdvSaveFolderCreate());
}

// What goes are plain files whose names end in lower-case ".dat" or ".jpg". The match respects
// case and needs the dot and the end of the name, so "SAVE.DAT", "dat" and "system.dat.damaged"
// stay.
TEST_F(SaveFolder, ClearDeletesOnlyTheSaveData) {
  std::string save = tmp.path() + "/save";
  for (const char* f : {"system.dat", "config.dat", "access.dat", "save001.dat", "hist0000000a.dat", "thumb.jpg",
                        "keep.txt", "SAVE.DAT", "pic.JPG", "dat", "system.dat.damaged"})
    WriteBytes(save + "/" + f, "x");
  // A folder with a matching name must survive, whatever it may hold.
  fs::create_directories(save + "/folder.dat");
  AdvCopyField(AdvStartupSettings().saveFolder, kSaveFolderSize, save);
  EXPECT_EQ(AdvSaveFolderClear(), 1);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(save)) left.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted; in byte order capitals come first,
  // hence "SAVE.DAT" at the head.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"SAVE.DAT", "dat", "folder.dat", "keep.txt", "pic.JPG",
                                            "system.dat.damaged"}));

  // These are real calls, "/" included: the refusal has to come before anything is deleted, or
  // running the test would touch the machine's root folder.
  for (std::string bad : {std::string(""), std::string("save"), std::string("/"), std::string("//"),
                          tmp.path() + "/missing"}) {
    AdvCopyField(AdvStartupSettings().saveFolder, kSaveFolderSize, bad);
    EXPECT_EQ(AdvSaveFolderClear(), 0) << bad;
  }
}

}  // namespace
