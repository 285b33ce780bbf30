// INI and script data-file commands run by builder-made scripts, with their
// files in the test's save folder.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/sjis.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Runs the INI and data-file commands from scripts and compares their results with real files. A
// test builds a MainTask, puts input files into its temporary save folder with WriteFile, calls
// Frame() once, and then checks W results, string slots, T memory, traces or the bytes ReadFile
// returns. Input files must be written before Frame(), because the script opens them while it
// runs. Scripts spell file names in lower case while the files on disk are in upper case, so the
// tests also depend on the commands' change of case.
void WriteFile(const MainTask& t, const std::string& name, const std::string& bytes) {
  std::ofstream(t.folder.path() + "/" + name, std::ios::binary) << bytes;
}
// A file that cannot be opened gives an empty string, so a search in it simply fails.
std::string ReadFile(const MainTask& t, const std::string& name) {
  std::ifstream f(t.folder.path() + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(IniCommands, AStringWrittenQuotedReadsBackWithoutItsQuotes) {
  MainTask t(Lines({
      "strcpy $s0, \"conf.ini\", -1",
      "set_ini_string \"Sound\", \"name\", \"abc\", $s0 -> W1",
      "set_ini_int \"Sound\", \"bgm\", -75, $s0 -> W2",
      "get_private_profile_string \"Sound\", \"name\", \"def\", $s1, $s0 -> W3",
      "get_ini_int \"Sound\", \"bgm\", 9, $s0 -> W4",
      "get_private_profile_string \"Sound\", \"none\", \"def  \", $s2, $s0 -> W5",
      "get_private_profile_string \"Sound\", \"name\", \"def\", 4, $s0 -> W6",
  }));
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.W(2), 1);
  EXPECT_NE(ReadFile(t, "CONF.INI").find("name=\"abc\""), std::string::npos) << ReadFile(t, "CONF.INI");
  // The result is the length without the quotes.
  EXPECT_EQ(t.W(3), 3);
  EXPECT_EQ(Slot(t, 1), "abc");
  EXPECT_EQ(t.W(4), -75);
  // The default "def  " loses its trailing blanks, so 3 bytes remain of 5.
  EXPECT_EQ(t.W(5), 3);
  EXPECT_EQ(Slot(t, 2), "def");
  // The number 4 stands where a string variable is needed, which gives -1 and the trace below.
  EXPECT_EQ(t.W(6), -1);
  EXPECT_TRUE(HasTrace(t.kuv, 0, SJ("get_private_profile_string はstring型を指定していません。")));
}

TEST(IniCommands, OnlyValuesOfMoreThan4090BytesAreWrittenWithoutQuotes) {
  // The two lengths sit on both sides of the limit: 4090 bytes are still quoted, 4091 are not.
  const std::string at(4090, 'q'), over(4091, 'w');
  MainTask t(Lines({"strcpy $s0, \"long.ini\", -1", "set_ini_string \"S\", \"at\", \"" + at + "\", $s0",
                    "set_ini_string \"S\", \"over\", \"" + over + "\", $s0"}));
  t.Frame();
  const std::string ini = ReadFile(t, "LONG.INI");
  EXPECT_NE(ini.find("at=\"" + at + "\""), std::string::npos);
  // The line end right behind the value shows that no closing quote was written.
  EXPECT_NE(ini.find("over=" + over + "\r\n"), std::string::npos);
}

TEST(IniCommands, TheReaderFindsItsSectionWithCaseAndItsKeyAsAPartOfTheName) {
  MainTask t(Lines({
      "strcpy $s0, \"game.ini\", -1",
      "get_ini_int \"Sec\", \"vol\", -1 , $s0 -> W1",
      "get_ini_int \"Sec\", \"empty\", 9, $s0 -> W2",
      "get_ini_int \"Sec\", \"x\", 7, $s0 -> W3",
      "get_ini_int \"sec\", \"vol\", 6, $s0 -> W4",
      "get_private_profile_string \"Sec\", \"title\", \"\", $s1, $s0 -> W5",
      "strcpy $s2, \"missing.ini\", -1",
      "get_ini_int \"Sec\", \"vol\", 5, $s2 -> W6",
  }));
  // Holds the traps for the reader: a section name inside a comment, the same key in another
  // section, a commented-out key, and bgm_vol, which answers to "vol" because the key only has to
  // be part of the name.
  WriteFile(t, "GAME.INI",
            "; a [Sec] in a comment\r\n[Other]\r\nvol=1\r\n[Sec]\r\n\r\n;vol=2\r\nbgm_vol=  42  \r\nempty=\r\n"
            "title = \"\x82\xa0 b\"  \r\n[Next]\r\nx=5\r\n");
  t.Frame();
  EXPECT_EQ(t.W(1), 42);
  EXPECT_EQ(t.W(2), 9) << "an empty value keeps the default";
  EXPECT_EQ(t.W(3), 7) << "the next section ends the search";
  EXPECT_EQ(t.W(4), 6) << "sections compare with case";
  EXPECT_EQ(Slot(t, 1), "\x82\xa0 b");
  // Counted in bytes: two for the Shift-JIS character, one for the blank and one for b.
  EXPECT_EQ(t.W(5), 4);
  EXPECT_EQ(t.W(6), 5);
}

TEST(IniCommands, NamesOutsideTheSaveFolderAreRefused) {
  MainTask t(Lines({
      "strcpy $s0, \"..\\\\up.ini\", -1", "set_ini_int \"S\", \"k\", 1, $s0 -> W1",
      "strcpy $s1, \"/tmp/abs.ini\", -1", "set_ini_int \"S\", \"k\", 1, $s1 -> W2",
      "strcpy $s2, \"c:\\\\abs.ini\", -1", "set_ini_int \"S\", \"k\", 1, $s2 -> W3",
      "get_ini_int \"S\", \"k\", 4, $s0 -> W4",
      "strcpy $s3, \"a..b.ini\", -1", "set_ini_int \"S\", \"k\", 1, $s3 -> W5",
  }));
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_EQ(t.W(2), 0);
  EXPECT_EQ(t.W(3), 0);
  // A refused read returns the caller's default, while a refused write returns 0.
  EXPECT_EQ(t.W(4), 4);
  EXPECT_EQ(t.W(5), 1) << "two dots inside a name are no parent folder";
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(t.folder.path()).parent_path() / "UP.INI"));
  EXPECT_TRUE(HasTrace(t.kuv, 0, "set_ini_int : the file ..\\UP.INI is outside the save folder"));
}

TEST(DataFiles, TheThreeLineFileGivesTwoNumbersAndOneString) {
  MainTask t(Lines({
      "strcpy $s0, \"data.txt\", -1",
      "open_file $s0 -> W1",
      "read_file W1, 250, 8 -> W2",
      "read_file W1, -1, 1 -> W3",
      "read_file W1, 0, 4 -> W4",
      "read_file W1, 0, 3 -> W5",
      "file_string W1, T[W10], $s1",
      "set_file_pointer W1, -1, 2",
      "read_file W1, 20, 1 -> W6",
      "set_file_pointer W1, 1, 0",
      "read_file W1, 10, 2 -> W7",
      "set_file_pointer W1, -1, 1",
      "read_file W1, 12, 1 -> W8",
  }));
  // The 99 stands behind the comment mark and is no value of its own, so three values remain for
  // read_file.
  WriteFile(t, "DATA.TXT", "10, -3\r\n  \"ab\"  // a note, 99\r\n7\r\n");
  // Makes T[W10] mean T[2], where the read of three values puts the string's value.
  t.W(10) = 2;
  // Marks the slot right below the refused range 250 to 257, to show that the refusal writes
  // nothing there.
  t.ctx->vars.tempMemory[249] = 55;
  t.Frame();
  ASSERT_NE(t.W(1), 0);
  EXPECT_EQ(t.W(2), 0) << "250 + 8 is past 256";
  EXPECT_EQ(t.W(3), 0);
  EXPECT_EQ(t.ctx->vars.tempMemory[249], 55);
  EXPECT_EQ(t.W(4), 0) << "three values only";
  // The failed read of four did not move the pointer: this one still gets the values from the
  // first on.
  EXPECT_EQ(t.W(5), 1);
  const int32_t* m = t.ctx->vars.tempMemory;
  EXPECT_EQ(m[0], 10);
  EXPECT_EQ(m[1], -3);
  // A string is handed over as a number with the top bit set and its offset in the string area
  // below it, here offset 0; file_string turns it back into text.
  EXPECT_EQ(uint32_t(m[2]), 0x80000000u) << "the 7 joined the string's token";
  EXPECT_EQ(Slot(t, 1), "ab");
  EXPECT_EQ(t.W(6), 0) << "4 bytes before the end of the string area lie past the values";
  // The pointer was set to value 1, so the two values read are -3 and the string.
  EXPECT_EQ(t.W(7), 1);
  EXPECT_EQ(m[10], -3);
  EXPECT_EQ(uint32_t(m[11]), 0x80000000u);
  // That read left the pointer at 3; one step back from there is value 2, the string again.
  EXPECT_EQ(t.W(8), 1);
  EXPECT_EQ(uint32_t(m[12]), 0x80000000u);
  EXPECT_TRUE(HasTrace(t.kuv, 10, "read_file eof"));
}

TEST(DataFiles, HandlesAreIdsAndBadOnesAreNullHandles) {
  // The slots are filled with "keep" first, so an error text written by file_string can be told
  // from a slot it left alone.
  MainTask t(Lines({
      "strcpy $s0, \"d.txt\", -1", "strcpy $s5, \"nope.txt\", -1",
      "open_file $s0 -> W1", "open_file $s0 -> W2", "open_file $s5 -> W3",
      "strcpy $s1, \"keep\", -1", "strcpy $s2, \"keep\", -1", "strcpy $s3, \"keep\", -1",
      "strcpy $s4, \"keep\", -1",
      "file_string W1, 0x80000005, $s1", "file_string W1, -1, $s2", "file_string 12345, 0, $s3",
      "file_string W1, 0, -1", "file_string W1, 0x80000000, $s4",
      "close_file W1", "read_file W1, 0, 1 -> W4", "close_file W1", "set_file_pointer W1, 0, 0",
      "read_file W2, 0, 2 -> W5",
  }));
  WriteFile(t, "D.TXT", "\"a,b\",5\n");
  // Preset so that the 0 expected later must come from the read on the closed handle.
  t.W(4) = -1;
  t.Frame();
  EXPECT_GT(t.W(1), 0);
  // Opening one file twice gives two independent handles; W2 can still be read after W1 is closed.
  EXPECT_NE(t.W(1), t.W(2));
  EXPECT_EQ(t.W(3), 0);
  EXPECT_EQ(Slot(t, 1), "--ERR--") << "a value outside the string area";
  EXPECT_EQ(Slot(t, 2), "--ERR--");
  EXPECT_EQ(Slot(t, 3), "--ERR--");
  EXPECT_EQ(Slot(t, 4), "a,b") << "a quoted comma does not cut";
  EXPECT_EQ(t.W(4), 0);
  EXPECT_EQ(t.W(5), 1);
  EXPECT_EQ(t.ctx->vars.tempMemory[1], 5);
  for (const char* e : {"open_file error : NOPE.TXT", "*** ERROR file_string(*, -2147483643, *)",
                        "*** ERROR file_string(*, -1, *)", "*** ERROR file_string not handle",
                        "*** ERROR file_string(*, *, ?)", "read_file not handle", "close_file not handle",
                        "set_file_pointer not handle"})
    EXPECT_TRUE(HasTrace(t.kuv, 0, e)) << e;
}

}  // namespace
