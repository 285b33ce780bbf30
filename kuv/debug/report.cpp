/*
 * Works out where debug output goes, then formats, cuts and writes it. Both paths are built from
 * BaseFolder at each call, so a changed base affects later opens but not a file already open.
 * Trace and log text is bounded by FormatBounded before LogFile adds the line end and writes it.
 * TheLog takes lines only between a successful ReportOpen and ReportClose; outside that span
 * WriteLine returns false.
 */
#include "kuv/debug/report.h"

#include <cstdio>
#include <vector>

#include "host/error.h"
#include "host/format.h"
#include "host/path.h"
#include "host/sjis.h"
#include "kuv/core/system_core.h"
#include "kuv/include/kuv.h"

namespace kuv::debug {

namespace {

std::mutex g_baseMutex;
std::string g_testBase;

}  // namespace

void test::SetBaseFolder(std::string sjisFolder) {
  std::lock_guard<std::mutex> lock(g_baseMutex);
  g_testBase = std::move(sjisFolder);
}

// The first answer wins: the test folder, a non-empty KuvGetFilePath, the core's program folder,
// and the host's own when there is no core yet.
std::string BaseFolder() {
  {
    // The inner block frees the mutex before KuvGetFilePath and Core are called; the returned copy
    // is made while it is still held.
    std::lock_guard<std::mutex> lock(g_baseMutex);
    if (!g_testBase.empty()) return g_testBase;
  }
  const char* base = KuvGetFilePath();
  if (base && *base) return base;
  SystemCore* core = Core();
  return core ? core->programFolder : host::SjisPath(host::ProgramFolder());
}

std::string ReportFolder() { return BaseFolder() + "\\_KUV_DEBUG_REPORT_"; }
std::string SettingsPath() { return BaseFolder() + "\\setting.ini"; }

// Walks from the start because a byte seen alone may be either half of a character. With one
// single-byte and one double-byte character and max 2, the second would end at 3, so only 1 byte
// is kept.
std::string_view CutSjis(std::string_view text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = 0;
  while (end < max) {
    size_t step = host::IsSjisLead(static_cast<uint8_t>(text[end])) ? 2 : 1;
    if (end + step > max) break;
    end += step;
  }
  return text.substr(0, end);
}

// The limit counts a terminator and must be at least 1, as limit - 1 would wrap at 0. With 2048, a
// text of 2047 bytes passes whole and one of 2048 is cut to 2047, or 2046 if a character would be
// split.
std::string FormatBounded(size_t limit, const char* format, va_list ap, bool* over) {
  std::string out = host::FormatV(format, ap);
  bool cut = out.size() > limit - 1;
  if (over) *over = cut;
  if (cut) out.resize(CutSjis(out, limit - 1).size());
  return out;
}

bool LogFile::Open(std::string_view sjisPath) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Opening again first lets go of the earlier file, so its handle doesn't leak.
  if (file_ != host::kInvalidFile) host::CloseHandle(file_);
  file_ = host::CreateFile(sjisPath, host::kGenericRead | host::kGenericWrite,
                           host::kFileShareRead | host::kFileShareWrite, host::kCreateAlways, 0);
  return file_ != host::kInvalidFile;
}

void LogFile::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ != host::kInvalidFile) host::CloseHandle(file_);
  // Marks the handle as gone, so the Close in the destructor doesn't close it twice.
  file_ = host::kInvalidFile;
}

bool LogFile::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_ != host::kInvalidFile;
}

bool LogFile::WriteLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == host::kInvalidFile) return false;
  uint32_t written = 0;
  // A short write counts as a failure too.
  return host::WriteFile(file_, line.data(), static_cast<uint32_t>(line.size()), &written) &&
         written == line.size();
}

// Never destroyed, so its destructor doesn't run and ReportClose is what closes log.txt.
LogFile& TheLog() {
  static LogFile* log = new LogFile;  // lines may come from any thread late
  return *log;
}

bool ReportOpen() {
  // Every missing level is made, from the root down; a level that is
  // neither made nor found as a folder ends the walk.
  bool absolute = false;
  std::string folder = ReportFolder();
  std::vector<std::string> parts = host::SplitSjisPath(folder, &absolute);
  std::string path = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) path += '/';
    path += parts[i];
    // The second IsDirectory accepts a folder that someone else made between the first test and
    // MakeDirectory. The break reports nothing itself; the Open below decides the result.
    if (!host::IsDirectory(path) && !host::MakeDirectory(path) && !host::IsDirectory(path)) break;
  }
  return TheLog().Open(folder + "\\log.txt");
}

void ReportClose() { TheLog().Close(); }

std::string SafeFileName(std::string_view sjisTitle) {
  std::string out;
  out.reserve(sjisTitle.size());
  for (size_t i = 0; i < sjisTitle.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(sjisTitle[i]);
    // A lead byte at the very end has no partner and falls through to the single-byte test.
    if (host::IsSjisLead(c) && i + 1 < sjisTitle.size()) {
      out += sjisTitle.substr(i, 2);  // a 0x5C second byte is part of the character
      ++i;
      continue;
    }
    bool bad = c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
               c == '>' || c == '|';
    out += bad ? '_' : static_cast<char>(c);
  }
  // An empty title also matches and becomes "_", while ".." becomes "_..".
  if (out.find_first_not_of('.') == std::string::npos) out.insert(0, "_");
  return out;
}

std::string ErrorText(uint32_t code) {
  switch (code) {
    case host::kErrorSuccess: return "The operation completed successfully.";
    case host::kErrorFileNotFound: return "The system cannot find the file specified.";
    case host::kErrorPathNotFound: return "The system cannot find the path specified.";
    case host::kErrorAccessDenied: return "Access is denied.";
    case host::kErrorInvalidHandle: return "The handle is invalid.";
    case host::kErrorNotEnoughMemory: return "Not enough memory resources are available to process this command.";
    case host::kErrorInvalidData: return "The data is invalid.";
    case host::kErrorInvalidParameter: return "The parameter is incorrect.";
    case host::kErrorInsufficientBuffer: return "The data area passed to a system call is too small.";
    case host::kErrorAlreadyExists: return "Cannot create a file when that file already exists.";
    case host::kErrorTimeout: return "This operation returned because the timeout period expired.";
    default: return "error " + std::to_string(code);
  }
}

}  // namespace kuv::debug
