// Group 0x12, files and folders: tests, deletes and renames, the folder
// queries, text files written and appended, documents opened by the
// desktop's opener.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/file.h"
#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/commands/command_helpers.h"
#include "program/engine/state/script_vars.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/vm/command_table.h"

// Gives scripts access to files and folders: existence tests, delete and rename, folder queries,
// text output and opening a document. Names are read from operands, in many commands passed
// through CommandPath, and then handed to the host layer. text_file_save names its file in each
// call, while append_file writes to g_appendFile, which truncate_file or append_set_file must have
// set before. Both writers end in AppendBytes, so they add to an existing file and do not replace
// it.
extern char** environ;

namespace {

constexpr uint32_t kPathBytes = 260;
constexpr size_t kTextFileBytes = 4095;

// The file that append_file appends to.
std::string g_appendFile;

int32_t Pc(GameContext* ctx) { return int32_t(ctx->cursor.pc); }

// Existence is tested by opening the file, so one that is there but cannot be opened counts as
// missing. The handle is closed at once.
int FileExist(GameContext* ctx) {
  std::string name = CommandText(ctx, uint32_t(AdvArgPop(ctx)), kPathBytes + 5);
  FileWindow window{};
  KuvFile h = Kuv().KuvFileCreate(name.c_str(), &window);
  bool found = h != KUV_INVALID_FILE;
  if (found) host::CloseHandle(h);
  AdvSetResult(ctx, found ? 1 : 0);
  CommandTrace("[%d] file_exist %s", Pc(ctx), name.c_str());
  return 1;
}

// An entry matching the path (its last part may hold '*' and '?') that is a
// folder.
bool FolderMatches(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  // A '\' that is the second byte of a character is no separator.
  while (cut != std::string::npos && cut > 0 && host::IsSjisLead(uint8_t(path[cut - 1]))) {
    // Walks whole characters from the start of the path; lead ends on the first character boundary
    // at or after cut. For the bytes 61 83 5C with cut 2 the steps are 1 and 3, so 5C belongs to a
    // character. For 83 83 5C the step is 2, so 5C is a real separator although a lead byte value
    // stands before it.
    size_t lead = 0, at = 0;
    while (at < cut) at += host::IsSjisLead(uint8_t(path[at])) ? 2 : 1, lead = at;
    if (lead == cut) break;
    // The byte was half of a character, so the search goes on for an earlier separator.
    cut = cut == 0 ? std::string::npos : path.find_last_of("\\/", cut - 1);
  }
  // A path without a separator is looked up in the current folder.
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut);
  std::string pattern = cut == std::string::npos ? path : path.substr(cut + 1);
  // A path that ends in a separator names the folder itself, so there is no pattern to match.
  if (pattern.empty()) return host::IsDirectory(folder);
  // The pattern can match plain files too, so each match is tested; the first folder found settles
  // the answer.
  for (const std::string& name : host::FindFiles(folder, pattern))
    if (host::IsDirectory(folder + "\\" + name)) return true;
  return false;
}

int DirExist(GameContext* ctx) {
  // The limit passed here is 525 bytes, above the 260 tested below, so that an overlong path is
  // noticed and refused and not cut to a different, shorter one.
  std::string path = CommandText(ctx, uint32_t(AdvArgPop(ctx)), 2 * kPathBytes + 5);
  if (path.size() >= kPathBytes) {
    CommandTraceTo(0, "dir_exist: param size over");
    AdvSetResult(ctx, 0);
    return 0;
  }
  AdvSetResult(ctx, FolderMatches(path) ? 1 : 0);
  CommandTrace("[%d] dir_exist %s", Pc(ctx), path.c_str());
  return 1;
}

int DeleteFileEx(GameContext* ctx) {
  std::string name = CommandPath(CommandText(ctx, uint32_t(AdvArgPop(ctx)), kPathBytes + 5));
  // A folder is refused before the remove is tried; the result is then 0, as for a file that
  // cannot be removed.
  bool done = !host::IsDirectory(name) && host::RemoveFile(name);
  if (done)
    CommandTrace("Delete %s", name.c_str());
  else
    CommandTraceTo(0, "Can't Delete %s", name.c_str());
  AdvSetResult(ctx, done ? 1 : 0);
  return 1;
}

// The old name is popped first, then the new one. A missing source, an existing target and a
// failed rename all give 0.
int RenameFile(GameContext* ctx) {
  std::string from = CommandPath(CommandText(ctx, uint32_t(AdvArgPop(ctx)), kPathBytes + 5));
  std::string to = CommandPath(CommandText(ctx, uint32_t(AdvArgPop(ctx)), kPathBytes + 5));
  // A move never replaces a file that is there already.
  bool done = host::PathExists(from) && !host::PathExists(to) && host::RenameFile(from, to);
  if (done)
    CommandTrace("Rename %s %s", from.c_str(), to.c_str());
  else
    CommandTraceTo(0, "Can't Rename %s %s", from.c_str(), to.c_str());
  AdvSetResult(ctx, done ? 1 : 0);
  return 1;
}

// The last remaining character is kept, so "/tmp//" becomes "/tmp" but the root "/" stays "/".
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR gives /tmp. Separators are stripped before the conversion, because in
  // Shift_JIS a trailing '\' byte may be the second half of a character.
  return host::SjisPath(WithoutTrailingSeparator(dir && *dir ? dir : "/tmp"));
}
std::string SaveFolder() { return WithoutTrailingSeparator(AdvStartupSettings().saveFolder); }
std::string ExeFolder() { return host::SjisPath(WithoutTrailingSeparator(host::ProgramFolder())); }

// A folder into a string variable; its traces begin with what.
int FolderQuery(GameContext* ctx, const char* what, std::string (*folder)()) {
  // The destination is resolved first; without one the folder function is not called and the
  // result is 0.
  char* slot = CommandStringSlot(ctx, what, uint32_t(AdvArgPop(ctx)));
  if (!slot) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  std::string path = folder();
  CommandStringStore(slot, path);
  CommandTrace("%s %s", what, path.c_str());
  AdvSetResult(ctx, 1);
  return 1;
}

int GetTempFolder(GameContext* ctx) { return FolderQuery(ctx, "Get Temp Folder", TempFolder); }
int GetSaveFolder(GameContext* ctx) { return FolderQuery(ctx, "Get Save Folder", SaveFolder); }
int GetExeFolder(GameContext* ctx) { return FolderQuery(ctx, "Get Exe Folder", ExeFolder); }

// The escapes of a saved text: \' a double quote, \n a line end (CR LF);
// another backslash stays. At most kTextFileBytes bytes.
std::string TextFileContent(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    std::string_view piece(text.data() + i, 1);
    size_t step = 1;
    // A two-byte character is copied whole. Its second byte may be 5C, which would otherwise be
    // read as a backslash and could form an escape with the n or ' after it.
    if (host::IsSjisLead(uint8_t(text[i])) && i + 1 < text.size()) {
      piece = std::string_view(text.data() + i, 2);
      step = 2;
    } else if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\'' || text[i + 1] == 'n')) {
      piece = text[i + 1] == 'n' ? std::string_view("\r\n") : std::string_view("\"");
      step = 2;
    }
    // The limit is checked for the whole piece, so neither a character nor a CR LF pair is split:
    // with 4094 bytes out, a line end would make 4096 and the copy stops there.
    if (out.size() + piece.size() > kTextFileBytes) break;
    out += piece;
    i += step;
  }
  return out;
}

// Appends bytes to a file made when missing; false when it cannot be opened.
bool AppendBytes(const std::string& name, const std::string& bytes, uint32_t* written) {
  // kOpenAlways keeps the contents of an existing file; kCreateAlways, as in TruncateFile, would
  // empty it.
  host::FileHandle h = host::CreateFile(name, host::kGenericWrite, 0, host::kOpenAlways, 0);
  if (h == host::kInvalidFile) return false;
  // Without the move to the end the write would start at byte 0 and overwrite what is there. A
  // failed move or write also gives false, and the handle is closed in either case.
  bool ok = host::SetFilePointer(h, 0, host::kFileEnd) >= 0 &&
            host::WriteFile(h, bytes.data(), uint32_t(bytes.size()), written);
  host::CloseHandle(h);
  return ok;
}

// The content is a string variable's text; a Text.dat text is taken as well.
int TextFileSave(GameContext* ctx) {
  std::string name = CommandPath(CommandText(ctx, uint32_t(AdvArgPop(ctx)), kPathBytes + 5));
  std::string content = TextFileContent(CommandText(ctx, uint32_t(AdvArgPop(ctx)), kStringVariableSize + 5));
  uint32_t written = 0;
  if (name.empty() || !AppendBytes(name, content, &written)) {
    CommandTraceTo(0, "Text File Save error [%s]", name.c_str());
    AdvSetResult(ctx, 0);
    return 1;
  }
  // The result counts the bytes after the escapes are replaced: a\nb, four characters in the
  // script, is written as a, CR, LF, b and gives 4. An empty text gives 0, the same as an error.
  AdvSetResult(ctx, int32_t(written));
  CommandTrace("Text File Save [%s][%s]", name.c_str(), content.c_str());
  return 1;
}

// The name in a string variable becomes the append file; false for another
// operand (traced as what).
bool AppendNameSet(GameContext* ctx, const std::string& what) {
  char* slot = CommandStringVarSlot(ctx, uint32_t(AdvArgPop(ctx)));
  // A wrong operand leaves the earlier append file in place.
  if (!slot) {
    CommandTraceTo(0, "%s", what.c_str());
    AdvSetResult(ctx, 0);
    return false;
  }
  g_appendFile = CommandPath(CommandStringOf(slot));
  return true;
}

// Makes the file or empties it, and leaves it as the target for the append_file calls that follow.
int TruncateFile(GameContext* ctx) {
  if (!AppendNameSet(ctx, SJ("truncate_file 引数がstring型ではありません"))) return 0;
  host::FileHandle h = host::CreateFile(g_appendFile, host::kGenericWrite, 0, host::kCreateAlways, 0);
  if (h != host::kInvalidFile) host::CloseHandle(h);
  return 1;
}

// Only remembers the name; the file is not touched until append_file runs.
int AppendSetFile(GameContext* ctx) { return AppendNameSet(ctx, SJ("append_set_file 引数がstring型ではありません")) ? 1 : 0; }

int AppendFile(GameContext* ctx) {
  std::string text = CommandText(ctx, uint32_t(AdvArgPop(ctx)), kStringVariableSize + 5);
  std::string bytes;
  // Going byte by byte is enough here, since a line feed value cannot be the second byte of a
  // Shift_JIS character. With the closing line end, "a\nb" becomes 6 bytes: a, CR, LF, b, CR, LF.
  for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  bytes += "\r\n";
  uint32_t written = 0;
  if (g_appendFile.empty() || !AppendBytes(g_appendFile, bytes, &written)) {
    CommandTraceTo(0, "append_file open error %s", g_appendFile.c_str());
    AdvSetResult(ctx, 0);
    return 0;
  }
  CommandTrace("[%d]append_file %s", Pc(ctx), text.c_str());
  AdvSetResult(ctx, 1);
  return 1;
}

// The desktop's opener, started with the name as one argument, from the
// program folder; nothing waits for it but a reaper.
bool OpenWithDesktop(const std::string& target) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string folder = host::ProgramFolder();
  // The folder change applies to the child alone; the engine's own working folder stays as it is.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::string program = "xdg-open", argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns an error number directly, 0 for success. No shell is
  // involved, so blanks and quotes in the target arrive unchanged.
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // An ended child stays a zombie until it is waited for. The detached thread does that without
  // holding up the script, and takes pid by value because this function has returned by then.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

int AppExec(GameContext* ctx) {
  std::string name = CommandText(ctx, uint32_t(AdvArgPop(ctx)), kPathBytes + 5);
  CommandTrace("app_exec  %s", name.c_str());
  // A name holding "://" goes out as a URL in UTF-8. Other names are taken relative to the program
  // folder, so manual.pdf is looked for beside the program.
  bool url = name.find("://") != std::string::npos;
  std::string target = url ? host::SjisToUtf8(name) : host::NativePath(host::SjisPath(host::ProgramFolder()) + "/" + name);
  if (!OpenWithDesktop(target)) CommandTraceTo(0, "app_exec : xdg-open not found");
  return 1;
}

// Nothing is downloaded.
int DownloadText(GameContext* ctx) {
  // The first operand is not used but must still be popped, so that the next pop yields the
  // destination.
  AdvArgPop(ctx);
  if (char* slot = CommandStringVarSlot(ctx, uint32_t(AdvArgPop(ctx))))
    CommandStringStore(slot, "");
  else
    CommandTraceTo(0, "download_text dest not str type error");
  AdvSetResult(ctx, -1);
  return 1;
}

}  // namespace

void RegisterUtilityFileCommands(CommandTable& table) {
  table.Set(CMD_file_exist, FileExist);
  table.Set(CMD_dir_exist, DirExist);
  table.Set(CMD_delete_file_ex, DeleteFileEx);
  table.Set(CMD_rename_file, RenameFile);
  table.Set(CMD_get_temp_folder, GetTempFolder);
  table.Set(CMD_get_save_folder, GetSaveFolder);
  table.Set(CMD_get_exe_folder, GetExeFolder);
  table.Set(CMD_text_file_save, TextFileSave);
  table.Set(CMD_truncate_file, TruncateFile);
  table.Set(CMD_append_set_file, AppendSetFile);
  table.Set(CMD_append_file, AppendFile);
  table.Set(CMD_app_exec, AppExec);
  table.Set(CMD_download_text, DownloadText);
}
