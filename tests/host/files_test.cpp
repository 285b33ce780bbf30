#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/ini.h"
#include "host/path.h"
#include "host/sjis.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::string Sjis(const std::string& rel) const { return host::Utf8ToSjis(dir_ + "/" + rel); }
  static std::string Read(const std::string& native) {
    std::ifstream f(native, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  TempFolder folder_{"kuvhost"};
  const std::string& dir_ = folder_.path();
};

using PathPolicy = TempDir;

TEST_F(PathPolicy, ResolvesShiftJisNamesStoredInUtf8WithoutCase) {
  fs::create_directories(dir_ + "/Data/表示");
  std::ofstream(dir_ + "/Data/表示/Bg01.PNG") << "x";
  struct Case {
    std::string sjisRel;  // as the system writes it
    bool found;
  };
  const Case cases[] = {
      {"data\\\x95\x5C\x8E\xA6\\bg01.png", true},  // 表示 with '\'
      {"DATA/\x95\x5C\x8E\xA6/BG01.png", true},
      {"data\\\x95\x5C\x8E\xA6\\bg02.png", false},
      {"nothere\\\x95\x5C\x8E\xA6\\bg01.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sjisRel);
    std::string sjis = host::Utf8ToSjis(dir_) + "\\" + c.sjisRel;
    EXPECT_EQ(host::PathExists(sjis), c.found);
    if (c.found) {
      EXPECT_EQ(host::NativePath(sjis), dir_ + "/Data/表示/Bg01.PNG");
    }
  }
  // A missing name keeps its own spelling, so it can be created.
  EXPECT_EQ(host::NativePath(host::Utf8ToSjis(dir_) + "\\data\\New.txt"), dir_ + "/Data/New.txt");
  EXPECT_TRUE(host::IsDirectory(Sjis("DATA")));
  EXPECT_EQ(host::FindFiles(Sjis("data/表示"), "*.png"), std::vector<std::string>{"Bg01.PNG"});
}

// A kept listing answers only while its folder is unchanged: an entry added,
// removed or renamed is seen by the next lookup.
TEST_F(PathPolicy, AKeptFolderListingFollowsChangesToTheFolder) {
  host::SetFolderListingMargin(0);
  fs::create_directories(dir_ + "/Bg");
  std::ofstream(dir_ + "/Bg/One.png") << "x";
  const std::string bg = host::Utf8ToSjis(dir_) + "\\BG\\";
  auto settle = [] { usleep(30 * 1000); };  // past the file system's clock tick
  settle();
  EXPECT_EQ(host::NativePath(bg + "ONE.PNG"), dir_ + "/Bg/One.png");
  EXPECT_EQ(host::NativePath(bg + "one.png"), dir_ + "/Bg/One.png");  // from the kept listing
  settle();
  fs::rename(dir_ + "/Bg/One.png", dir_ + "/Bg/Two.png");
  EXPECT_FALSE(host::PathExists(bg + "ONE.PNG"));
  EXPECT_EQ(host::NativePath(bg + "TWO.PNG"), dir_ + "/Bg/Two.png");
  settle();
  std::ofstream(dir_ + "/Bg/Three.png") << "x";
  EXPECT_EQ(host::NativePath(bg + "three.PNG"), dir_ + "/Bg/Three.png");
  settle();
  fs::remove_all(dir_ + "/Bg");
  fs::create_directories(dir_ + "/BG");  // another folder under the same name
  EXPECT_FALSE(host::PathExists(bg + "Two.png"));
  host::SetFolderListingMargin(2);
}

using Ini = TempDir;

TEST_F(Ini, PrivateProfileSemantics) {
  std::string file = Sjis("setting.ini");
  // Reading a missing file gives the defaults.
  EXPECT_EQ(host::IniGetString(file, "Main", "x", "def  "), "def");
  EXPECT_EQ(host::IniGetInt(file, "Main", "x", -5), -5);

  // A write creates the file and the section.
  ASSERT_TRUE(host::IniWriteString(file, "MainWindow", "x", "100"));
  ASSERT_TRUE(host::IniWriteString(file, "MainWindow", "y", "-20"));
  ASSERT_TRUE(host::IniWriteString(file, "Other", "name", "\x95\x5C"));
  EXPECT_EQ(Read(dir_ + "/setting.ini"), "[MainWindow]\r\nx=100\r\ny=-20\r\n\r\n[Other]\r\nname=\x95\x5C\r\n");

  // Sections and keys without case; replacing keeps the key's place.
  EXPECT_EQ(host::IniGetInt(file, "mainwindow", "X", 0), 100);
  EXPECT_EQ(host::IniGetInt(file, "MAINWINDOW", "y", 0), -20);
  ASSERT_TRUE(host::IniWriteString(file, "mainWINDOW", "X", "7"));
  EXPECT_EQ(Read(dir_ + "/setting.ini"), "[MainWindow]\r\nX=7\r\ny=-20\r\n\r\n[Other]\r\nname=\x95\x5C\r\n");
  EXPECT_EQ(host::IniGetString(file, "other", "NAME", ""), "\x95\x5C");

  // A new key goes after the section's last key, not at the end of the file.
  ASSERT_TRUE(host::IniWriteString(file, "MainWindow", "w", "300"));
  EXPECT_EQ(host::IniKeyNames(file, "MainWindow"), (std::vector<std::string>{"X", "y", "w"}));

  // Null value deletes the key, null key the section.
  ASSERT_TRUE(host::IniWriteString(file, "MainWindow", "y", nullptr));
  EXPECT_EQ(host::IniGetString(file, "MainWindow", "y", "gone"), "gone");
  ASSERT_TRUE(host::IniWriteString(file, "Other", nullptr, nullptr));
  EXPECT_EQ(host::IniSectionNames(file), std::vector<std::string>{"MainWindow"});
}

TEST_F(Ini, ReadsHandWrittenFiles) {
  std::ofstream(dir_ + "/System.ini", std::ios::binary)
      << "; comment\n[initialize]\n  PRODUCT_NAME =  \"My Game\"  \nCOUNT=12abc\nHEX=0x1F\nEMPTY=\n";
  std::string file = Sjis("system.INI");
  EXPECT_EQ(host::IniGetString(file, "Initialize", "product_name", ""), "My Game");
  EXPECT_EQ(host::IniGetInt(file, "initialize", "count", 0), 12);
  EXPECT_EQ(host::IniGetInt(file, "initialize", "hex", 0), 31);
  EXPECT_EQ(host::IniGetString(file, "initialize", "empty", "d"), "");
  EXPECT_EQ(host::IniGetInt(file, "initialize", "empty", 3), 0);
}

}  // namespace
