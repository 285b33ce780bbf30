// The desktop's file dialog: zenity or kdialog found on the PATH, its
// argument vector, its answer read back as a Shift-JIS path; a name with
// spaces, quotes and ';' stays one argument and nothing runs in a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "host/sjis.h"
#include "program/engine/system/file_dialog_tool.h"
#include "tests/support/temp_folder.h"

namespace {

// A stand-in tool that writes its arguments a line each and answers as told.
std::string StandIn(const TempFolder& bin, const std::string& name, const std::string& answer, int status) {
  const std::string script = bin.path() + "/" + name;
  // The arguments go into the file "args" beside the tool, replaced on each run. The answer is
  // placed in single quotes, so it must not contain one itself; printf gets it as data, which
  // leaves a percent sign in it unchanged.
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << bin.path()
                        << "/args\"\nprintf '%s' '" << answer << "'\nexit " << status << "\n";
  // Without the execute permission the script could not be started as a program.
  chmod(script.c_str(), 0755);
  return script;
}

std::string Read(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

FileDialogRequest Request(bool save) {
  FileDialogRequest r;
  r.save = save;
  r.extension = "sav";
  r.title = host::Utf8ToSjis("セーブ");
  // Contains a blank, a quote, a semicolon and a command substitution, which a shell would split
  // or run.
  r.initialName = "a b\";$(touch x).sav";
  r.folder = "/tmp";
  return r;
}

TEST(FileDialogTool, ZenityIsFoundFirstAndKdialogAfterIt) {
  TempFolder a, b;
  StandIn(b, "kdialog", "", 0);
  EXPECT_EQ(FileDialogToolFind(a.path() + ":" + b.path()), b.path() + "/kdialog");
  StandIn(a, "zenity", "", 0);
  // The folder with kdialog now comes first on the path, yet zenity wins: the choice of tool goes
  // before the order of folders.
  EXPECT_EQ(FileDialogToolFind(b.path() + ":" + a.path()), a.path() + "/zenity");
  EXPECT_EQ(FileDialogToolFind(""), "");
}

TEST(FileDialogTool, ArgumentsOfBothToolsCarryTheFilterTitleAndStart) {
  // The title arrives in Shift-JIS and must leave as UTF-8. Folder and initial name are joined
  // into one argument.
  EXPECT_EQ(FileDialogToolArguments("/bin/zenity", Request(true)),
            (std::vector<std::string>{"/bin/zenity", "--file-selection", "--title=セーブ", "--save",
                                      "--confirm-overwrite", "--filename=/tmp/a b\";$(touch x).sav",
                                      "--file-filter=savファイル(*.sav) | *.sav", "--file-filter=全てのファイル(*.*) | *"}));
  // kdialog takes both filters as a single argument, parted by a newline, where zenity has an
  // option for each.
  EXPECT_EQ(FileDialogToolArguments("/usr/bin/kdialog", Request(false)),
            (std::vector<std::string>{"/usr/bin/kdialog", "--title", "セーブ", "--getopenfilename",
                                      "/tmp/a b\";$(touch x).sav", "*.sav|savファイル(*.sav)\n*|全てのファイル(*.*)"}));
}

TEST(FileDialogTool, TheAnswerComesBackInShiftJisAndEachArgumentWhole) {
  TempFolder bin;
  const std::string tool = StandIn(bin, "zenity", "/home/ユーザー/セーブ 1.sav\n", 0);
  std::string path;
  ASSERT_EQ(FileDialogToolRun(tool, FileDialogToolArguments(tool, Request(true)), &path), 1);
  // The newline that ends the tool's output is not part of the path.
  EXPECT_EQ(path, host::Utf8ToSjis("/home/ユーザー/セーブ 1.sav"));
  const std::string args = Read(bin.path() + "/args");
  EXPECT_NE(args.find("--filename=/tmp/a b\";$(touch x).sav\n"), std::string::npos) << args;
  EXPECT_FALSE(std::ifstream(bin.path() + "/x").good());
}

TEST(FileDialogTool, CancelAndAToolThatCannotRun) {
  TempFolder bin;
  // A preset value shows that none of the three failures writes to the path.
  std::string path = "kept";
  EXPECT_EQ(FileDialogToolRun(StandIn(bin, "zenity", "", 1), {"zenity"}, &path), 0);
  // The tool ends with status 0 here, but its answer is a character with no Shift-JIS code, so the
  // result is the same 0 as for a cancel.
  EXPECT_EQ(FileDialogToolRun(StandIn(bin, "kdialog", "\xF0\x9F\x98\x80.sav\n", 0), {"kdialog"}, &path), 0)
      << "a name Shift-JIS cannot hold is no answer";
  // A tool that cannot be started gives -1, which keeps it apart from a cancel.
  EXPECT_EQ(FileDialogToolRun(bin.path() + "/missing", {"missing"}, &path), -1);
  EXPECT_EQ(path, "kept");
}

}  // namespace
