// Files and folders, text files and seen flags.
#include <filesystem>

#include "host/sjis.h"
#include "tests/program/engine/commands/command_fixture.h"

namespace {

// Runs the file, folder and seen-flag commands on a temporary folder, then checks the registers,
// the trace and what lies on disk. Paths are put into string slots before the frame, since the
// folder is only known at run time. Within a script each step sets up the next: truncate_file
// names the file that append_file then writes to, a rename makes the file that is deleted later,
// and the flags are read after each change. Failures give 0 or -1 and, in several cases, a trace
// line.
TEST(FileCommands, TextFileSaveAppendsAndAppendFileNeedsANameFirst) {
  CommandScript t(R"(
    append_file "first" -> W1
    text_file_save $s0, $s1 -> W2
    text_file_save $s0, $s1 -> W3
    truncate_file $s2
    append_file "a\nb" -> W4
    append_file "c" -> W5
    append_set_file 7 -> W6
    text_file_save $s3, $s1 -> W7
    wait_yield
  )");
  t.SetString(0, t.Path("out.txt"));
  // The slot holds backslash sequences and not real control characters. text_file_save turns the n
  // form into CR LF and the quote form into a double quote, and leaves the unknown q form with its
  // backslash.
  t.SetString(1, "x\\ny\\'z\\q");
  t.SetString(2, t.Path("app.txt"));
  t.SetString(3, t.Path("missing/out.txt"));
  t.Frame();
  EXPECT_EQ(t.W(1), 0);
  EXPECT_TRUE(t.Traced(0, "append_file open error ")) << "no append file named yet";
  // The result is the number of bytes written by this call: x, CR, LF, y, a quote, z, a backslash
  // and q. The second save gives 8 again although the file has then grown to 16.
  EXPECT_EQ(t.W(2), 8);
  EXPECT_EQ(t.W(3), 8);
  EXPECT_EQ(t.Read("out.txt"), "x\r\ny\"z\\qx\r\ny\"z\\q") << "the second save appends";
  EXPECT_EQ(t.W(4), 1);
  EXPECT_EQ(t.W(5), 1);
  // append_file ends each text with CR LF, which text_file_save does not, and it writes the line
  // feed inside the text as CR LF too.
  EXPECT_EQ(t.Read("app.txt"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(t.W(6), 0);
  EXPECT_TRUE(t.Traced(0, SJ("append_set_file 引数がstring型ではありません")));
  // The folder missing is not created for the file.
  EXPECT_EQ(t.W(7), 0);
  EXPECT_TRUE(t.Traced(0, "Text File Save error [" + t.Path("missing/out.txt") + "]"));
}

TEST(FileCommands, FoldersRenamesAndDeletes) {
  CommandScript t(R"(
    dir_exist $s0 -> W1
    dir_exist $s1 -> W2
    dir_exist $s2 -> W3
    dir_exist $s3 -> W4
    rename_file $s4, $s5 -> W5
    rename_file $s4, $s5 -> W6
    rename_file $s5, $s6 -> W7
    delete_file_ex $s5 -> W8
    delete_file_ex $s5 -> W9
    delete_file_ex $s0 -> W10
    file_exist "keep.txt" -> W11
    file_exist "gone.txt" -> W12
    wait_yield
  )");
  std::filesystem::create_directory(t.Path("Sub"));
  std::ofstream(t.Path("a.txt")) << "a";
  std::ofstream(t.Path("keep.txt")) << "k";
  // Windows separators and the wrong letter case are used on purpose: the commands have to find
  // Sub and a.txt whatever the file system of the host makes of them.
  t.SetString(0, t.folder.path() + "\\SUB");
  t.SetString(1, t.folder.path() + "\\s*");
  t.SetString(2, t.folder.path() + "\\a.txt");
  t.SetString(3, t.folder.path() + "\\" + std::string(300, 'x'));
  t.SetString(4, t.folder.path() + "\\A.TXT");
  t.SetString(5, t.folder.path() + "\\b.txt");
  t.SetString(6, t.folder.path() + "\\keep.txt");
  // Both 0 and 1 are expected results, so -1 shows a command that stored nothing.
  for (int r = 1; r <= 12; ++r) t.W(r) = -1;
  t.Frame();
  EXPECT_EQ(t.W(1), 1) << "a folder, letter case aside";
  EXPECT_EQ(t.W(2), 1) << "a pattern that matches a folder";
  EXPECT_EQ(t.W(3), 0) << "a file is no folder";
  EXPECT_EQ(t.W(4), 0);
  EXPECT_TRUE(t.Traced(0, "dir_exist: param size over"));
  // After the first rename b.txt exists and a.txt does not. The second call therefore fails on its
  // source, and the third fails on its target keep.txt.
  EXPECT_EQ(t.W(5), 1);
  EXPECT_EQ(t.W(6), 0) << "the old name is gone";
  EXPECT_EQ(t.W(7), 0) << "a rename never replaces a file";
  EXPECT_EQ(t.Read("keep.txt"), "k");
  // The refused rename has left b.txt in place, so the first delete finds it and the second does
  // not.
  EXPECT_EQ(t.W(8), 1);
  EXPECT_EQ(t.W(9), 0);
  EXPECT_EQ(t.W(10), 0) << "a folder is not deleted";
  EXPECT_TRUE(std::filesystem::is_directory(t.Path("Sub")));
  EXPECT_EQ(t.W(11), 1);
  EXPECT_EQ(t.W(12), 0);
}

TEST(FileCommands, FolderQueriesAndDownloadText) {
  CommandScript t(R"(
    get_save_folder $s1 -> W1
    get_temp_folder $s2 -> W2
    get_exe_folder $s3 -> W3
    get_save_folder 4 -> W4
    download_text "http://example.invalid/x", $s5 -> W5
    download_text "http://example.invalid/x", 6 -> W6
    wait_yield
  )");
  t.SetString(5, "old");
  t.Frame();
  EXPECT_EQ(t.W(1), 1);
  EXPECT_EQ(t.String(1), t.folder.path());
  EXPECT_EQ(t.W(2), 1);
  EXPECT_FALSE(t.String(2).empty());
  EXPECT_NE(t.String(2).back(), '/');
  EXPECT_EQ(t.W(3), 1);
  EXPECT_EQ(t.W(4), 0);
  EXPECT_TRUE(t.Traced(0, SJ("Get Save Folder : string型以外の型を指定しました。")));
  EXPECT_EQ(t.W(5), -1);
  // The old text is cleared although the download failed, so a script cannot take it for a result.
  EXPECT_EQ(t.String(5), "");
  EXPECT_EQ(t.W(6), -1);
  EXPECT_TRUE(t.Traced(0, "download_text dest not str type error"));
}

TEST(SeenFlags, FileDatNamesAndOtherNames) {
  CommandScript t(R"(
    .file BG01
    .file BG02
    set_file_seen file(BG01)
    set_file_seen file(BG01)
    get_file_flag file(BG01), none, none, none, none, none, none, none -> W1
    update_access file(BG01)
    get_file_flag file(BG01), none, none, none, none, none, none, none -> W2
    set_file_seen $s0
    get_file_flag none, $s0, none, none, none, none, none, none -> W3
    update_access $s0
    get_file_flag $s0, none, none, none, none, none, none, none -> W4
    update_access $s1
    clear_file_seen $s0
    clear_file_seen file(BG01)
    get_file_flag file(BG01), $s0, file(BG02), none, none, none, none, none -> W5
    get_file_flag none, none, none, none, none, none, none, none -> W6
    debug_mark_all_seen
    get_file_flag file(BG02), none, none, none, none, none, none, none -> W7
    wait_yield
  )");
  // The seen state is set up before the frame, in which the whole script runs.
  t.SeenState();
  t.SetString(0, "extra");
  t.SetString(1, "nope");
  for (int r = 1; r <= 7; ++r) t.W(r) = -1;
  t.Frame();
  // Seen is 1 and new is 2. Setting them again does not change the sum, and update_access removes
  // only the 2.
  EXPECT_EQ(t.W(1), 3) << "seen and new, twice over";
  EXPECT_EQ(t.W(2), 1) << "update_access leaves only seen";
  // A name from File.dat is traced by its record number, any other by its quoted name in upper
  // case.
  EXPECT_TRUE(t.Traced(10, "update_access " + std::to_string(t.image.fileRecords.at("BG01"))));
  EXPECT_EQ(t.W(3), 3) << "a name File.dat does not know keeps its bits in its record";
  EXPECT_EQ(t.W(4), 1);
  EXPECT_TRUE(t.Traced(10, "update_access 'EXTRA'"));
  EXPECT_TRUE(t.Traced(10, "update_access entry not file 'NOPE'"));
  // Three names are asked at once: both cleared ones and BG02, which has not been marked yet, so
  // no bit is left in the answer.
  EXPECT_EQ(t.W(5), 0);
  EXPECT_EQ(t.W(6), 0);
  // debug_mark_all_seen sets both bits, so BG02 goes from 0 to 3 without a set_file_seen of its
  // own.
  EXPECT_EQ(t.W(7), 3);
}

}  // namespace
