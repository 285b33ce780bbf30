/*
 * Chooses the save folder, creates it and empties it. CSaveFolder starts from "save" beside the
 * program, lets an ini entry replace it, and otherwise moves it to the user's documents when the
 * program lies on a disc or in a system folder. AdvSaveFolderInit stores the result in the
 * start-up settings; AdvSaveFolderCreate and AdvSaveFolderClear work from that stored path, so it
 * must be set first. Paths are Shift-JIS here, and a trail byte can equal a backslash, so scans
 * for separators step over double-byte characters whole.
 */
#include "program/engine/system/save_folder.h"

#include <sys/vfs.h>

#include <fstream>
#include <initializer_list>
#include <sstream>

#include "host/ini.h"
#include "host/msgbox.h"
#include "host/path.h"
#include "host/sjis.h"
#include "program/engine/system/startup_settings.h"

namespace {

// File-system magic numbers of statfs.
constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb2Magic = 0xFE534D42;

bool IsAbsoluteNative(const std::string& p) { return !p.empty() && p[0] == '/'; }

std::string StripTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The Shift-JIS form of a native folder; a folder whose name Shift-JIS cannot
// represent is treated as unobtainable, since its "?" form names another folder.
bool ToSjisFolder(const std::string& native, std::string* out) {
  bool lossless = true;
  std::string sjis = host::SjisPath(StripTrailingSlash(native), &lossless);
  if (!lossless) return false;
  *out = std::move(sjis);
  return true;
}

// XDG_DOCUMENTS_DIR of the user-dirs file: a quoted absolute path or one that
// begins with "$HOME/". The home folder itself means "not set".
std::string UserDirsDocuments(const std::string& configHome, const std::string& home) {
  // A missing file needs no test: the first getline fails and the empty result means "not set".
  std::ifstream f(configHome + "/user-dirs.dirs");
  std::string line;
  while (std::getline(f, line)) {
    size_t start = line.find_first_not_of(" \t");
    // 18 is the length of the key with its "=". A line commented out with "#" fails the comparison
    // and is passed over.
    if (start == std::string::npos || line.compare(start, 18, "XDG_DOCUMENTS_DIR=") != 0) continue;
    std::string value = line.substr(start + 18);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) value.pop_back();
    // The first line with the key decides; a value without both quotes ends the search instead of
    // trying later lines.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) {
      std::string rest = value.substr(5);
      if (rest.empty() || rest == "/" || home.empty()) return {};
      // With the home "/home/u", "$HOME/Docs" becomes "/home/u/Docs".
      value = home + rest;
    }
    return IsAbsoluteNative(value) ? value : std::string();
  }
  return {};
}

// Separator-aware prefix test: folder must be the whole path or one of its
// ancestors. Letters compare without case, double-byte characters whole.
bool LiesIn(std::string_view path, std::string_view folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
  if (folder.empty() || path.size() < folder.size()) return false;
  if (!host::SjisEqualNoCase(path.substr(0, folder.size()), folder)) return false;
  // The cut must not split a double-byte character.
  for (size_t i = 0; i < folder.size(); ++i)
    if (host::IsSjisLead(static_cast<uint8_t>(path[i]))) {
      // A lead byte in the last place of the prefix has its trail byte beyond the cut, so the
      // match ends inside a character and does not count.
      if (++i == folder.size()) return false;
    }
  // The root is a special case because its own slash is the separator; the byte after it is
  // already the first of a name.
  if (path.size() == folder.size() || folder == "/") return true;
  // "/usr" therefore holds "/usr/games" but not "/usrdata".
  char next = path[folder.size()];
  return next == '/' || next == '\\';
}

// "game.exe" gives "game.ini" and "game" gives "game.ini"; a leading dot is no extension, so
// ".game" gives ".game.ini". A dot is never a Shift-JIS trail byte, so the plain search is enough.
std::string ChangeExtensionToIni(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  return (dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot)) + ".ini";
}

}  // namespace

// An unset variable reads as empty, which the absolute-path tests in Folder then treat like an
// unusable value.
std::string SaveFolderSystem::Env(const char* name) const {
  auto it = env_.find(name);
  return it == env_.end() ? std::string() : it->second;
}

// Each case leaves a native path or an empty string in native. Empty means unobtainable, as
// happens for application data when neither XDG_DATA_HOME nor HOME is absolute; the conversion at
// the end can still refuse a name.
bool SaveFolderSystem::Folder(SpecialFolder which, std::string* sjisOut) const {
  std::string home = Env("HOME");
  if (!IsAbsoluteNative(home)) home.clear();
  home = home.empty() ? home : StripTrailingSlash(home);
  std::string native;
  switch (which) {
    case SpecialFolder::kAppData: {
      native = Env("XDG_DATA_HOME");
      if (!IsAbsoluteNative(native)) native = home.empty() ? std::string() : home + "/.local/share";
      break;
    }
    case SpecialFolder::kCommonAppData: {
      std::stringstream dirs(Env("XDG_DATA_DIRS"));
      std::string entry;
      while (std::getline(dirs, entry, ':'))
        if (IsAbsoluteNative(entry)) {
          native = entry;
          break;
        }
      if (native.empty()) native = "/usr/local/share";
      break;
    }
    case SpecialFolder::kDocuments: {
      native = Env("XDG_DOCUMENTS_DIR");
      if (!IsAbsoluteNative(native)) native.clear();
      if (native.empty() && !home.empty()) {
        std::string config = Env("XDG_CONFIG_HOME");
        if (!IsAbsoluteNative(config)) config = home + "/.config";
        native = UserDirsDocuments(config, home);
      }
      if (native.empty() && !home.empty()) {
        bool lossless = true;
        std::string docs = host::SjisPath(home + "/Documents", &lossless);
        // The folder test takes a Shift-JIS path, so the candidate is converted first. If it
        // cannot be converted or does not exist, the home folder itself serves.
        native = lossless && host::IsDirectory(docs) ? home + "/Documents" : home;
      }
      break;
    }
    case SpecialFolder::kSystem: native = "/usr"; break;
    case SpecialFolder::kProgramFiles: native = "/opt"; break;
  }
  if (native.empty()) return false;
  return ToSjisFolder(native, sjisOut);
}

int SaveFolderSystem::DriveType(std::string_view sjisPath) const {
  // The nearest existing folder on the way to the root carries the path's
  // file system.
  std::string native = host::NativePath(sjisPath);
  struct statfs fs {};
  // The save folder often does not exist yet, so each failure drops one level: "/opt/g/save",
  // "/opt/g", "/opt", "/". A relative path runs out of slashes and ends as unknown.
  while (::statfs(native.c_str(), &fs) != 0) {
    size_t slash = native.rfind('/');
    if (slash == std::string::npos) return kDriveUnknown;
    // Cutting at the first slash would leave an empty string, so the root is set explicitly, and a
    // failure on the root itself ends the loop.
    if (slash == 0) {
      if (native == "/") return kDriveUnknown;
      native = "/";
    } else {
      native.resize(slash);
    }
  }
  switch (static_cast<long>(fs.f_type)) {
    case kIso9660Magic:
    case kUdfMagic: return kDriveCdRom;
    case kNfsMagic:
    case kSmbMagic:
    case kCifsMagic:
    case kSmb2Magic: return kDriveRemote;
    default: return kDriveFixed;
  }
}

std::string AdvSafePathComponent(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(name[i]);
    // The trail byte is copied unseen, since it may be 0x5C without being a separator. A lead byte
    // at the very end has no partner and takes the single-byte branch.
    if (host::IsSjisLead(c) && i + 1 < name.size()) {
      out.push_back(name[i]);
      out.push_back(name[++i]);
    } else {
      out.push_back(c == '/' || c == '\\' || c == 0 ? '_' : name[i]);
    }
  }
  // An empty name also passes this test and becomes "_", so joining never produces an empty level.
  if (out.find_first_not_of('.') == std::string::npos) out = "_";
  return out;
}

// Resolves everything at construction; the accessors only report. The parameters are copied, but
// the system is held by reference and must outlive the object.
CSaveFolder::CSaveFolder(const SaveFolderParams& params, const SaveFolderSystem& system)
    : params_(std::make_unique<SaveFolderParams>(params)), system_(system) {
  path_ = params_->programFolder + "/save";

  // An installer may name the folder in an ini file of the user's (or else
  // the common) application data.
  std::string appData;
  // The common folder is asked for only when the user's cannot be obtained, not when the user's
  // merely has no ini file.
  if (system_.Folder(SpecialFolder::kAppData, &appData) || system_.Folder(SpecialFolder::kCommonAppData, &appData)) {
    std::string ini = appData + "/" + AdvSafePathComponent(params_->companyName) + "/" +
                      ChangeExtensionToIni(AdvSafePathComponent(params_->programFileName));
    if (host::PathExists(ini) && !host::IsDirectory(ini)) {
      // An existing ini file settles the matter, even with an empty entry. The drive checks are
      // skipped and driveType_ stays -1, for which AdvSaveFolderInit shows no message.
      path_ = host::IniGetString(ini, "INSTALL", "SaveFold", "");
      source_ = kIniEntry;
      return;
    }
  }

  if (path_.size() >= 2 && path_[0] == '\\' && path_[1] == '\\') {
    driveType_ = kDriveRemote;
  } else if (path_.size() < 3) {
    driveType_ = kDriveNoRoot;
  } else {
    driveType_ = system_.DriveType(path_);
  }
  if (driveType_ == kDriveUnknown || driveType_ == kDriveNoRoot) return;
  if (driveType_ == kDriveCdRom || InSystemFolder()) UseDocuments();
}

CSaveFolder::~CSaveFolder() = default;

// Builds, for example, "/home/u/Documents/A/B/P/save" from company A, sub name B and product P. An
// empty sub name drops its level. When the documents cannot be obtained, the path and source stay
// as they were.
void CSaveFolder::UseDocuments() {
  std::string docs;
  if (!system_.Folder(SpecialFolder::kDocuments, &docs)) return;
  const SaveFolderParams& p = *params_;
  std::string path = docs + "/" + AdvSafePathComponent(p.companyName) + "/";
  if (!p.companySubName.empty()) path += AdvSafePathComponent(p.companySubName) + "/";
  path += AdvSafePathComponent(p.productName) + "/save";
  path_ = std::move(path);
  source_ = kDocuments;
}

// Tests the program's folder, not the save path. A system folder that cannot be obtained counts as
// no match.
bool CSaveFolder::InSystemFolder() const {
  const std::string& folder = params_->programFolder;
  for (SpecialFolder f : {SpecialFolder::kSystem, SpecialFolder::kCommonAppData, SpecialFolder::kProgramFiles}) {
    std::string system;
    if (system_.Folder(f, &system) && LiesIn(folder, system)) return true;
  }
  return false;
}

void AdvSaveFolderInit(std::string_view programFolder, const SaveFolderSystem& system) {
  StartupSettings& s = AdvStartupSettings();
  SaveFolderParams params{std::string(programFolder), s.companyName, s.companySubName, s.programFileName,
                          s.productName};
  CSaveFolder folder(params, system);
  if (!AdvCopyField(s.saveFolder, sizeof s.saveFolder, folder.path())) s.saveFolder[0] = 0;

  int type = folder.driveType();
  // An existing folder needs no notice, so the message appears only while the folder is still to
  // be made.
  if (type == kDriveUnknown || type == kDriveNoRoot || host::IsDirectory(s.saveFolder)) return;
  const std::string* caption = nullptr;
  if (type == kDriveCdRom) {
    caption = &SJ("ディスクメディアドライブからの起動");
  } else if (folder.source() == CSaveFolder::kDocuments) {
    caption = &SJ("システムフォルダからの起動");
  }
  if (!caption) return;
  std::string format = SJ("セーブフォルダを %s に作成します。");
  // The path is spliced in by position, so a "%" inside it is never read as a format.
  std::string text = format.substr(0, format.find("%s")) + s.saveFolder + format.substr(format.find("%s") + 2);
  host::ShowMessageBox(text, *caption, host::kMbOk | host::kMbIconInfo);
}

bool AdvSaveFolderCreate() {
  std::string folder = AdvStartupSettings().saveFolder;
  if (folder.size() > kSaveFolderMaxLength || folder.empty() || folder[0] != '/') return false;
  if (host::IsDirectory(folder)) return true;
  // Every level below the root, from the top down; a trail byte of 0x5C is
  // no separator.
  bool afterSeparator = true;
  // The index runs one past the end, where a separator is assumed, so the last level is made too:
  // "/a/b" makes "/a" at 2 and "/a/b" at 4.
  for (size_t i = 1; i <= folder.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(i < folder.size() ? folder[i] : '/');
    if (i < folder.size() && host::IsSjisLead(c)) {
      ++i;
      afterSeparator = false;
      continue;
    }
    if (c != '/' && c != '\\') {
      afterSeparator = false;
      continue;
    }
    if (afterSeparator) continue;  // a doubled separator
    afterSeparator = true;
    std::string prefix = folder.substr(0, i);
    // Making a level that already exists may fail, so failure counts only when no folder is there
    // afterwards.
    if (!host::MakeDirectory(prefix) && !host::IsDirectory(prefix)) return false;
  }
  return true;
}

int AdvSaveFolderClear() {
  std::string folder = AdvStartupSettings().saveFolder;
  // Only a resolved, absolute folder below the root is emptied.
  if (folder.empty() || folder[0] != '/') return 0;
  // Also catches the root written with several separators, such as "//".
  if (folder.find_first_not_of("/\\") == std::string::npos) return 0;
  if (!host::IsDirectory(folder)) return 0;
  for (const std::string& name : host::FindFiles(folder, "*")) {
    // Shorter names cannot end in the extensions, and the subtraction below would wrap around for
    // them.
    if (name.size() < 4) continue;
    std::string_view ext = std::string_view(name).substr(name.size() - 4);
    if (ext != ".dat" && ext != ".jpg") continue;
    std::string path = folder + "/" + name;
    if (host::IsDirectory(path)) continue;
    host::RemoveFile(path);
  }
  return 1;
}
