// The path policy at the boundary to the file system. The system names files
// in Shift-JIS with '\' (or '/'); on disk names are UTF-8 and letter case may
// differ, so each component is matched case-insensitively against real names.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Splits at '\' and '/', never at the second byte of a double-byte character.
// Empty components (doubled separators) are dropped; a leading separator is
// reported through *absolute.
std::vector<std::string> SplitSjisPath(std::string_view sjisPath, bool* absolute = nullptr);

// ASCII letters compared without case; double-byte characters byte for byte.
bool SjisEqualNoCase(std::string_view a, std::string_view b);

// Native path (UTF-8, '/') of a Shift-JIS path. Components that exist are
// replaced by their real names; the rest are converted as written.
std::string NativePath(std::string_view sjisPath);

// Shift-JIS form of a native path ('/' kept). *lossless is false when the
// path holds characters that Shift-JIS cannot represent.
std::string SjisPath(std::string_view nativePath, bool* lossless = nullptr);

// What is read once and kept while a file or folder stays unchanged (folder
// listings used to match names without case, archive directories) is kept
// only once its change time lies this many seconds in the past (2 unless
// set; tests set 0): a change within the same clock tick as the reading
// would leave that time unmoved. Setting it drops the kept listings.
void SetFolderListingMargin(int seconds);
// Whether a change at this time (seconds of the real-time clock, as file
// times are) lies that margin in the past.
bool ChangeSettled(int64_t changeSeconds);

// Whether a native path names anything, as it is written (no case folding).
bool NativeExists(const std::string& nativePath);

// File-system helpers on Shift-JIS paths.
bool PathExists(std::string_view sjisPath);
bool IsDirectory(std::string_view sjisPath);
bool MakeDirectory(std::string_view sjisPath);
bool RemoveFile(std::string_view sjisPath);
// Renames a file, replacing an existing file of the new name.
bool RenameFile(std::string_view sjisFrom, std::string_view sjisTo);
// Names (Shift-JIS) of the entries of a folder that match a pattern with '*'
// and '?' (letters without case), as find-first/next lists them, sorted.
std::vector<std::string> FindFiles(std::string_view sjisFolder, std::string_view sjisPattern);
bool WildcardMatchNoCase(std::string_view pattern, std::string_view name);

// The running program's full path and folder (native).
std::string ProgramPath();
std::string ProgramFolder();

}  // namespace host
