// The report folder of debug mode, its log.txt and the log files of list
// windows, and the bounded formatting that every trace and log line goes
// through.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "host/file.h"

namespace kuv::debug {

constexpr size_t kPrintBuffer = 2048;  // KuvDebugPrintf's text, terminator included
constexpr size_t kLogBuffer = 1043;    // a log line, terminator included

// Base folder (KuvGetFilePath once set, else the program folder), the report
// folder inside it and setting.ini beside it; Shift-JIS.
std::string BaseFolder();
std::string ReportFolder();
std::string SettingsPath();

// The text cut to at most max bytes, never inside a double-byte character.
std::string_view CutSjis(std::string_view text, size_t max);
// Formats in full; the result is cut to limit - 1 bytes as above, and *over
// tells whether it had to be.
std::string FormatBounded(size_t limit, const char* format, va_list ap, bool* over = nullptr);

// A text file written one whole line at a time: each line and its CRLF in
// one write under the file's lock, so lines of several threads never mix.
class LogFile {
 public:
  ~LogFile() { Close(); }
  bool Open(std::string_view sjisPath);  // created anew
  void Close();
  bool IsOpen() const;
  bool WriteLine(std::string_view text);

 private:
  mutable std::mutex mutex_;
  host::FileHandle file_ = host::kInvalidFile;
};

// Makes every missing level of the report folder and opens log.txt anew.
bool ReportOpen();
void ReportClose();
LogFile& TheLog();

// A name made safe as one file name in the report folder: separators, drive
// colons and other characters a file name cannot hold become '_', and a
// name of dots alone gets an underscore in front.
std::string SafeFileName(std::string_view sjisTitle);

// The system's message text of an error code of the host layer, else
// "error %d".
std::string ErrorText(uint32_t code);

namespace test {
// Puts the base folder elsewhere (a test's own folder); empty: the default.
void SetBaseFolder(std::string sjisFolder);
}  // namespace test

}  // namespace kuv::debug
