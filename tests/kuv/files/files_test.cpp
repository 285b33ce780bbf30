// Lookup order, search folders, the base folder and the file calls.
#include <unistd.h>

#include <cstring>

#include "tests/kuv/files/files_fixture.h"
#include "host/path.h"
#include "host/sjis.h"

namespace {

// Two search folders A then B (B is searched first), each with loose files
// and an archive beside it.
class LookupOrder : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    WriteNative(root / "A" / "Both.Txt", "A loose");
    WriteNative(root / "A" / "inA.TXT", "A loose inA");
    WriteNative(root / "A" / "shadow.txt", "A loose shadow");
    WriteNative(root / "A.pac", MakePac({{"both.txt", "A pac both"},
                                          {"ina.txt", "A pac inA"},
                                          {"apac.txt", "A pac only"},
                                          {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "32 bytes"}}));
    WriteNative(root / "B" / "BOTH.txt", "B loose");
    WriteNative(root / "B.pac", MakePac({{"shadow.txt", "B pac shadow"}, {"both.txt", "B pac both"}}));
    ASSERT_EQ(KuvSystemPathSet(Folder("A").c_str()), 1);
    ASSERT_EQ(KuvSystemPathSet(Folder("B").c_str()), 1);
  }
};

TEST_F(LookupOrder, NewestFolderFirstLooseBeforeArchiveAnyCase) {
  const std::string abs = root.string();
  struct Case {
    std::string name;
    std::string expect;
    bool fromArchive;
  } cases[] = {
      {"both.txt", "B loose", false},            // B over A, loose over B's archive
      {"BOTH.TXT", "B loose", false},
      {"shadow.txt", "B pac shadow", true},      // B's archive before A's loose file
      {"ina.txt", "A loose inA", false},         // loose over archive in the same folder
      {"apac.txt", "A pac only", true},
      {"ApAc.TxT", "A pac only", true},
      {"Mask\\apac.txt", "A pac only", true},    // the folder part plays no part
      {"other/dir\\APAC.txt", "A pac only", true},
      {"missing.txt", "<none>", false},
      {"", "<none>", false},
      {"A\\", "<none>", false},
      {"abcdefghijklmnopqrstuvwxyz012345", "32 bytes", true},
      {"abcdefghijklmnopqrstuvwxyz012345.x", "<none>", false},  // longer: no prefix match
      // Absolute names are looked up in their own folder only.
      {abs + "/A/both.txt", "A loose", false},
      {abs + "/A\\APAC.TXT", "A pac only", true},
      {abs + "/B/apac.txt", "<none>", false},
  };
  for (const Case& c : cases) {
    FileWindow w{};
    EXPECT_EQ(Open(c.name, &w), c.expect) << c.name;
    if (c.expect == "<none>") continue;
    EXPECT_EQ(w.size, c.expect.size()) << c.name;
    EXPECT_EQ(w.end, w.start + w.size) << c.name;
    if (c.fromArchive) {
      EXPECT_GE(w.start, 2052u) << c.name;
    } else {
      EXPECT_EQ(w.start, 0u) << c.name;
    }
  }
}

TEST_F(LookupOrder, ALongListOfMissingFoldersChangesNoResult) {
  // Folders named in another case and many that are not there, in front of
  // and between the two that are: a long list is searched another way.
  ASSERT_EQ(KuvSystemPathInit(), 1);
  ASSERT_EQ(KuvSystemPathSet(Folder("a").c_str()), 1);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(KuvSystemPathSet(Folder("gone" + std::to_string(i)).c_str()), 1);
  ASSERT_EQ(KuvSystemPathSet(Folder("b").c_str()), 1);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(KuvSystemPathSet(Folder("Gone" + std::to_string(i)).c_str()), 1);
  const std::pair<const char*, const char*> cases[] = {
      {"both.txt", "B loose"},     {"shadow.txt", "B pac shadow"}, {"ina.txt", "A loose inA"},
      {"apac.txt", "A pac only"}, {"missing.txt", "<none>"},
  };
  for (const auto& [name, expect] : cases) EXPECT_EQ(Open(name), expect) << name;
  // Only what is there is found: an archive beside a missing folder still is.
  WriteNative(root / "gone7.pac", MakePac({{"late.txt", "late"}}));
  EXPECT_EQ(Open("late.txt"), "late");
}

// An archive's directory is kept once read; a lookup after the archive is
// rewritten, replaced or cut short reads it afresh.
TEST_F(LookupOrder, AKeptArchiveDirectoryFollowsTheArchive) {
  host::SetFolderListingMargin(0);
  auto settle = [] { usleep(30 * 1000); };  // past the file system's clock tick
  settle();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Open("apac.txt"), "A pac only");
    EXPECT_EQ(Open("ina.txt"), "A loose inA");
    EXPECT_EQ(Open("late.txt"), "<none>");
  }
  settle();
  WriteNative(root / "A.pac", MakePac({{"apac.txt", "rewritten"}, {"late.txt", "late"}}));
  EXPECT_EQ(Open("apac.txt"), "rewritten");
  EXPECT_EQ(Open("late.txt"), "late");
  settle();
  WriteNative(root / "next.pac", MakePac({{"apac.txt", "replaced"}}));
  ASSERT_EQ(::rename((root / "next.pac").c_str(), (root / "A.pac").c_str()), 0);
  EXPECT_EQ(Open("apac.txt"), "replaced");
  EXPECT_EQ(Open("late.txt"), "<none>");
  settle();
  ASSERT_EQ(::truncate((root / "A.pac").c_str(), 2052 + 20), 0);  // half an entry
  EXPECT_EQ(Open("apac.txt"), "<none>");
  host::SetFolderListingMargin(2);
}

TEST_F(LookupOrder, FullPathNamesTheFolderOfTheHit) {
  char out[512];
  ASSERT_EQ(KuvFileGetFullPath(out, sizeof out, "both.txt"), 1);
  EXPECT_EQ(std::string(out), Folder("B") + "\\both.txt");
  ASSERT_EQ(KuvFileGetFullPath(out, sizeof out, "apac.txt"), 1);
  EXPECT_EQ(std::string(out), Folder("A") + "\\apac.txt");
  ASSERT_EQ(KuvFileGetFullPath(out, sizeof out, "Mask\\inA.txt"), 1);
  EXPECT_EQ(std::string(out), Folder("A") + "\\inA.txt");
  const std::string abs = Folder("A") + "/Both.Txt";
  ASSERT_EQ(KuvFileGetFullPath(out, sizeof out, abs.c_str()), 1);
  EXPECT_EQ(std::string(out), abs);

  // Not found, or no room for the path and its terminator: 0, out cleared.
  const std::string expect = Folder("B") + "\\both.txt";
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(KuvFileGetFullPath(out, sizeof out, "missing.txt"), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[sizeof out - 1], 0);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(KuvFileGetFullPath(out, static_cast<uint32_t>(expect.size()), "both.txt"), 0);
  EXPECT_EQ(std::string(out, expect.size()), std::string(expect.size(), '\0'));
  EXPECT_EQ(out[expect.size()], 'x');
  EXPECT_EQ(KuvFileGetFullPath(out, static_cast<uint32_t>(expect.size() + 1), "both.txt"), 1);
  EXPECT_EQ(std::string(out), expect);
}

TEST_F(LookupOrder, EntryHandleIsTheArchiveFile) {
  FileWindow w{};
  KuvFile h = KuvFileCreate("apac.txt", &w);
  ASSERT_NE(h, KUV_INVALID_FILE);
  char buf[16] = {};
  uint32_t got = 0;
  // Offset 0 is the start of the archive, not of the entry.
  EXPECT_EQ(KuvFileSetFilePointer(h, 0, 0, 0, host::kFileBegin), 1);
  ASSERT_TRUE(host::ReadFile(h, buf, 4, &got));
  EXPECT_EQ(std::string(buf, 4), "KPAC");
  // low and high form one signed 64-bit distance: -4 from the current position.
  EXPECT_EQ(KuvFileSetFilePointer(h, static_cast<int32_t>(w.start + 4), 0, 0, host::kFileBegin), 1);
  EXPECT_EQ(KuvFileSetFilePointer(h, -4, -1, 0, host::kFileCurrent), 1);
  ASSERT_TRUE(host::ReadFile(h, buf, w.size, &got));
  EXPECT_EQ(std::string(buf, got), "A pac only");
  // Archives are read-only whatever the caller asks for.
  EXPECT_FALSE(host::WriteFile(h, "x", 1, &got));
  host::CloseHandle(h);

  KuvFile e = KuvFileCreateEx("apac.txt", host::kGenericRead | host::kGenericWrite, 0, host::kOpenExisting, 0, &w);
  ASSERT_NE(e, KUV_INVALID_FILE);
  EXPECT_FALSE(host::WriteFile(e, "x", 1, &got));
  host::CloseHandle(e);
  // Loose files get the caller's arguments.
  KuvFile l = KuvFileCreateEx("ina.txt", host::kGenericRead | host::kGenericWrite, 0, host::kOpenExisting, 0, &w);
  ASSERT_NE(l, KUV_INVALID_FILE);
  EXPECT_TRUE(host::WriteFile(l, "a", 1, &got));
  host::CloseHandle(l);
  EXPECT_EQ(ReadNative(root / "A" / "inA.TXT"), "a loose inA");
}

TEST_F(FilesTest, ListLifeCycle) {
  WriteNative(root / "A" / "a.txt", "a");
  EXPECT_EQ(KuvSystemPathUninit(), 1);
  EXPECT_EQ(KuvSystemPathUninit(), 0);
  EXPECT_EQ(KuvSystemPathClear(), 0);
  EXPECT_EQ(KuvSystemPathSet(Folder("A").c_str()), 0);
  ASSERT_EQ(KuvSystemPathInit(), 1);
  EXPECT_EQ(KuvSystemPathSet(Folder("A").c_str()), 1);
  EXPECT_EQ(Open("a.txt"), "a");
  // A second Init starts an empty list and keeps the base folder.
  const std::string base = KuvGetFilePath();
  ASSERT_EQ(KuvSystemPathInit(), 1);
  EXPECT_EQ(std::string(KuvGetFilePath()), base);
  EXPECT_EQ(Open("a.txt"), "<none>");
  EXPECT_EQ(KuvSystemPathSet(Folder("A").c_str()), 1);
  EXPECT_EQ(KuvSystemPathClear(), 1);
  EXPECT_EQ(Open("a.txt"), "<none>");
  EXPECT_EQ(KuvSystemPathSet(Folder("A").c_str()), 1);  // the list stays after Clear
  EXPECT_EQ(Open("a.txt"), "a");
}

// The base folder is the program's folder; these tests put uniquely named
// files there and remove them again.
class BaseFolder : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    tag = "kuvfiles" + std::to_string(getpid());
    program = host::ProgramFolder();
  }
  void TearDown() override {
    fs::remove(fs::path(program) / (tag + ".txt"));
    fs::remove_all(fs::path(program) / tag);
    FilesTest::TearDown();
  }
  std::string tag, program;
};

TEST_F(BaseFolder, ClearLeavesTheBaseFolder) {
  EXPECT_EQ(std::string(KuvGetFilePath()), host::SjisPath(program));
  WriteNative(fs::path(program) / (tag + ".txt"), "base");
  WriteNative(root / "A" / (tag + ".txt"), "search");
  ASSERT_EQ(KuvSystemPathSet(Folder("A").c_str()), 1);
  EXPECT_EQ(Open(tag + ".txt"), "search");
  EXPECT_EQ(KuvSystemPathClear(), 1);
  EXPECT_EQ(std::string(KuvGetFilePath()), host::SjisPath(program));
  EXPECT_EQ(Open(tag + ".txt"), "base");
  char out[600];
  ASSERT_EQ(KuvFileGetFullPath(out, sizeof out, (tag + ".txt").c_str()), 1);
  EXPECT_EQ(std::string(out), host::SjisPath(program) + "\\" + tag + ".txt");
}

TEST_F(BaseFolder, RelativeSearchFolderJoinsTheBaseFolder) {
  WriteNative(fs::path(program) / tag / "Data.bin", "in base/tag");
  // A trailing separator is dropped, so the archive would be "<tag>.pac".
  ASSERT_EQ(KuvSystemPathSet((tag + "\\").c_str()), 1);
  EXPECT_EQ(Open("data.bin"), "in base/tag");
  char out[600];
  ASSERT_EQ(KuvFileGetFullPath(out, sizeof out, "data.bin"), 1);
  EXPECT_EQ(std::string(out), host::SjisPath(program) + "\\" + tag + "\\data.bin");
}

}  // namespace
