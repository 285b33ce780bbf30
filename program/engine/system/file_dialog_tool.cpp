/*
 * Finds a desktop file chooser on a search path, builds its command line from a request and runs
 * it as a child process whose standard output carries the chosen path. The steps are separate
 * calls: the tool that was found goes into the argument builder, and both go into the run. Request
 * strings are turned from Shift-JIS into UTF-8 for the child and its answer is turned back.
 * Nothing is kept between calls.
 */
#include "program/engine/system/file_dialog_tool.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "host/path.h"
#include "host/sjis.h"

extern char** environ;

namespace {

bool Executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The start: the folder and the initial file name in it.
std::string StartPath(const FileDialogRequest& r) {
  const std::string folder = r.folder.empty() ? std::string() : host::NativePath(r.folder);
  const std::string name = host::SjisToUtf8(r.initialName);
  if (folder.empty()) return name;
  // With a folder but no name the trailing slash stays, so "/home/u" is passed as "/home/u/": a
  // folder to open, not a file to preselect.
  return name.empty() ? folder + "/" : folder + "/" + name;
}

}  // namespace

std::string FileDialogToolFind(const std::string& pathVariable) {
  // The tool loop is the outer one, so zenity in the last folder still wins over kdialog in the
  // first.
  for (const char* tool : {"zenity", "kdialog"}) {
    std::stringstream folders(pathVariable);
    std::string folder;
    while (std::getline(folders, folder, ':'))
      if (!folder.empty() && Executable(folder + "/" + tool)) return folder + "/" + tool;
  }
  return "";
}

std::vector<std::string> FileDialogToolArguments(const std::string& tool, const FileDialogRequest& r) {
  const std::string ext = host::SjisToUtf8(r.extension), title = host::SjisToUtf8(r.title);
  // Without a slash rfind gives npos, and npos + 1 is 0, so a bare tool name is taken whole.
  const std::string name = tool.substr(tool.rfind('/') + 1);
  const std::string described = ext + "ファイル(*." + ext + ")", all = "全てのファイル(*.*)";
  std::vector<std::string> a{tool};
  if (name == "kdialog") {
    a.push_back("--title");
    a.push_back(title);
    a.push_back(r.save ? "--getsavefilename" : "--getopenfilename");
    a.push_back(StartPath(r));
    // For the extension "sav" the filter is "*.sav|savファイル(*.sav)", a line break, then the pattern
    // for all files.
    a.push_back(ext.empty() ? "*|" + all : "*." + ext + "|" + described + "\n*|" + all);
    return a;
  }
  a.push_back("--file-selection");
  a.push_back("--title=" + title);
  if (r.save) {
    a.push_back("--save");
    a.push_back("--confirm-overwrite");
  }
  const std::string start = StartPath(r);
  if (!start.empty()) a.push_back("--filename=" + start);
  if (!ext.empty()) a.push_back("--file-filter=" + described + " | *." + ext);
  a.push_back("--file-filter=" + all + " | *");
  return a;
}

int FileDialogToolRun(const std::string& tool, const std::vector<std::string>& arguments, std::string* path) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  // The argument vector needs writable pointers. They point into these copies, which must stay
  // unchanged and alive until the spawn returns.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before reading, or the read would never see the end of the
  // output.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return -1;
  }
  std::string answer;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      // Output beyond the limit is still read but dropped, so the child cannot block on a full
      // pipe. The size is tested before appending, so the answer can reach 8191 + 512 bytes.
      if (answer.size() < 8192) answer.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(out[0]);
  int status = 0;
  // Waiting also reaps the child; a wait broken by a signal is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return -1;
  if (WEXITSTATUS(status) != 0) return 0;  // cancelled
  const size_t end = answer.find('\n');
  if (end != std::string::npos) answer.resize(end);
  if (answer.empty()) return 0;
  bool lossless = true;
  std::string sjis = host::SjisPath(answer, &lossless);
  if (!lossless) return 0;
  *path = sjis;
  return 1;
}
