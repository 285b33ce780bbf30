// Where the game keeps everything it writes: the folder "save" beside the
// program, the user's documents when the program lies where a user cannot
// write, or the folder an installer named in an ini file.
//
// The Windows special folders map to these Linux folders:
//   application data  $XDG_DATA_HOME, else $HOME/.local/share
//   common app data   the first absolute entry of $XDG_DATA_DIRS, else /usr/local/share
//   documents         $XDG_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR of the user-dirs
//                     file ($XDG_CONFIG_HOME or $HOME/.config, "user-dirs.dirs"),
//                     else $HOME/Documents when it is a folder, else $HOME
//   system folder     /usr
//   program files     /opt
// A relative XDG value is ignored, as the XDG rules say. Drive types come
// from the file system that holds the path: ISO 9660 and UDF count as a disc,
// NFS and SMB as a network share, anything else as a fixed disk.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// Drive types, numbered as the system's drive-type query numbers them.
enum : int {
  kDriveUnknown = 0,
  kDriveNoRoot = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

enum class SpecialFolder { kAppData, kCommonAppData, kDocuments, kSystem, kProgramFiles };

// What the resolution asks of the system. The host form reads the given
// environment and the file systems; tests replace single answers.
class SaveFolderSystem {
 public:
  explicit SaveFolderSystem(std::map<std::string, std::string> environment) : env_(std::move(environment)) {}
  virtual ~SaveFolderSystem() = default;
  // The folder as a Shift-JIS path without a trailing separator; false when
  // it cannot be obtained.
  virtual bool Folder(SpecialFolder which, std::string* sjisOut) const;
  // The drive type of the file system that holds the path.
  virtual int DriveType(std::string_view sjisPath) const;

 protected:
  std::string Env(const char* name) const;

 private:
  std::map<std::string, std::string> env_;
};

struct SaveFolderParams {
  std::string programFolder;  // no trailing separator
  std::string companyName;
  std::string companySubName;
  std::string programFileName;
  std::string productName;
};

class CSaveFolder {
 public:
  enum Source { kProgramFolder = 0, kDocuments = 1, kIniEntry = 2 };

  CSaveFolder(const SaveFolderParams& params, const SaveFolderSystem& system);
  virtual ~CSaveFolder();

  const std::string& path() const { return path_; }
  int driveType() const { return driveType_; }
  int source() const { return source_; }

 private:
  void UseDocuments();
  bool InSystemFolder() const;

  std::unique_ptr<SaveFolderParams> params_;
  const SaveFolderSystem& system_;
  std::string path_;
  int driveType_ = -1;
  int source_ = kProgramFolder;
};

// Resolves the save folder for the program folder from the names in the
// start-up settings, stores it in their saveFolder and tells the user when the
// folder will be made outside the program's folder. A path that does not fit
// the field is not cut: saveFolder stays empty and the creation refuses it.
void AdvSaveFolderInit(std::string_view programFolder, const SaveFolderSystem& system);

// Makes the save folder of the start-up settings with every missing level.
// It must be absolute and at most 259 bytes long. False on failure.
bool AdvSaveFolderCreate();

// Deletes the save data: every file of the save folder whose name ends in
// ".dat" or ".jpg" (exact case); folders and other files stay. 0 when the
// folder cannot be listed or is empty, relative or the root, else 1.
int AdvSaveFolderClear();

// A name that is safe as one path component: separators become '_' and a
// name of only dots becomes "_" (a name from a data file must not climb out
// of the folder it is joined to).
std::string AdvSafePathComponent(std::string_view sjisName);
