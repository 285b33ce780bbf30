// Writes .pac archives (layout in kuv/core/pac_format.h).
#pragma once
#include <string>
#include <vector>

namespace kuvpack {

struct PacFile {
  std::string name;  // Shift-JIS; a folder part is dropped, letters are upper-cased
  std::string data;
};

// Lays out an archive of the files. False, with a reason in *error, when a
// name cannot be stored: empty, longer than 32 bytes, or twice the same
// after upper-casing.
bool BuildPac(const std::vector<PacFile>& files, std::string* archive, std::string* error);

// Reads files by native (UTF-8) path; each entry is named by its file name
// converted to Shift-JIS.
bool CollectFiles(const std::vector<std::string>& paths, std::vector<PacFile>* files, std::string* error);
// Every regular file directly inside a native folder, in name order.
bool CollectFolder(const std::string& folder, std::vector<PacFile>* files, std::string* error);

bool WriteBytes(const std::string& nativePath, const std::string& bytes, std::string* error);

}  // namespace kuvpack
