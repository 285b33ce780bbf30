// Files by name through the search folders, the base folder and .pac archives.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/bytes.h"
#include "host/error.h"
#include "host/file.h"
#include "kuv/include/kuv.h"
#include "kuv/core/files/pac.h"
#include "host/path.h"
#include "host/sjis.h"

namespace {

constexpr uint32_t kFlagSequentialScan = 0x08000000u;
constexpr uint32_t kFlagRandomAccess = 0x10000000u;
constexpr size_t kBaseFolderSize = 260;

// The search folders, newest first. Kept here rather than on the platform's
// list API so the file family stands on its own; it behaves as that list
// would (a list exists between Init and Uninit, Clear empties it). The host
// changes it at start-up and at the end; lookups on other threads only read.
struct SearchFolders {
  std::shared_mutex lock;
  bool exists = false;
  std::deque<std::string> folders;
};
SearchFolders& Folders() {
  static SearchFolders f;
  return f;
}

// Set by the first KuvSystemPathInit and never changed; a fixed buffer so the
// text that KuvGetFilePath hands out stays valid.
char g_baseFolder[kBaseFolderSize];
bool g_baseFolderSet = false;

// Position of the last separator of a Shift-JIS path, or npos.
size_t LastSeparator(std::string_view path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(path[i]);
    if (host::IsSjisLead(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/') {
      last = i;
    }
  }
  return last;
}

// A drive path ("X:\..."), a network path ("\\...") or a native one ("/...").
bool IsAbsolute(std::string_view path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return true;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return true;
  return !path.empty() && path[0] == '/';
}

struct Request {
  uint32_t access, share, creation, flags;
};

// What a search may skip in one folder: the folder itself (so no loose file)
// or the archive beside it.
struct Presence {
  bool folder = true;
  bool archive = true;
};

// The directories of archives, read once and kept while the archive is
// unchanged: a name is looked up in every archive of the search list until
// it is found, so most lookups in an archive miss, and a miss in a kept
// directory costs one status query of the file instead of opening and
// reading it.
class ArchiveCache {
 public:
  // The archive's handle positioned at the entry's data, or invalid.
  KuvFile Open(const std::string& sjisArchive, const std::string& name, FileWindow* out) {
    const std::string native = host::NativePath(sjisArchive);
    struct stat st{};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return KUV_INVALID_FILE;
    FileWindow window{};
    std::shared_ptr<const Directory> dir = Find(native, st);
    if (dir) {
      kuv::pac::KeptSource kept(dir->bytes.data(), dir->bytes.size(), st.st_size);
      if (!kuv::pac::FindEntry(kept, name, &window)) return KUV_INVALID_FILE;
    }
    host::FileHandle h =
        host::CreateFile(sjisArchive, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, kFlagRandomAccess);
    if (h == host::kInvalidFile) return KUV_INVALID_FILE;
    // The file opened must still be the one whose directory is kept; one
    // changed since the status query is read afresh.
    struct stat opened{};
    if (dir && ::fstat(h, &opened) == 0 && IdentityOf(opened) == dir->id &&
        host::SetFilePointer(h, window.start, host::kFileBegin) == window.start) {
      *out = window;
      return h;
    }
    Keep(native, h);
    kuv::pac::FileSource source(h);
    if (kuv::pac::FindEntry(source, name, out)) return h;
    host::CloseHandle(h);
    return KUV_INVALID_FILE;
  }

 private:
  static constexpr size_t kMaxArchives = 64;
  static constexpr uint64_t kMaxDirectoryBytes = uint64_t{8} << 20;

  struct Identity {
    dev_t dev;
    ino_t ino;
    off_t size;
    int64_t mtimeSec, mtimeNsec, ctimeSec, ctimeNsec;
    bool operator==(const Identity& o) const {
      return dev == o.dev && ino == o.ino && size == o.size && mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec &&
             ctimeSec == o.ctimeSec && ctimeNsec == o.ctimeNsec;
    }
  };
  static Identity IdentityOf(const struct stat& st) {
    return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                    st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
  }
  struct Directory {
    Identity id;
    std::vector<unsigned char> bytes;  // the archive from its start to its directory's end
  };

  std::shared_ptr<const Directory> Find(const std::string& native, const struct stat& st) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = kept_.find(native);
    if (it == kept_.end()) return nullptr;
    if (it->second->id == IdentityOf(st)) return it->second;
    kept_.erase(it);
    return nullptr;
  }

  // Reads the head of an archive just opened, when it has settled; a damaged
  // head is not kept (the lookup then reads the file and finds nothing).
  void Keep(const std::string& native, host::FileHandle h) {
    struct stat st{};
    if (::fstat(h, &st) != 0 || !host::ChangeSettled(st.st_ctim.tv_sec) ||
        st.st_size < static_cast<off_t>(kuv::pac::kDirectoryOffset))
      return;
    auto dir = std::make_shared<Directory>();
    dir->id = IdentityOf(st);
    try {
      dir->bytes.resize(kuv::pac::kDirectoryOffset);
      uint32_t got = 0;
      if (host::SetFilePointer(h, 0, host::kFileBegin) != 0 ||
          !host::ReadFile(h, dir->bytes.data(), kuv::pac::kDirectoryOffset, &got) || got != kuv::pac::kDirectoryOffset)
        return;
      uint64_t entries = 0;
      for (uint32_t g = 0; g < kuv::pac::kGroupCount; ++g) {
        const unsigned char* at = dir->bytes.data() + kuv::pac::kIndexOffset + g * 8;
        const uint64_t count = host::LoadLe32(at + 4);
        if (count) entries = std::max<uint64_t>(entries, uint64_t{host::LoadLe32(at)} + count);
      }
      const uint64_t end = kuv::pac::kDirectoryOffset + entries * kuv::pac::kEntrySize;
      if (end > static_cast<uint64_t>(st.st_size) || end > kMaxDirectoryBytes) return;
      const uint32_t rest = static_cast<uint32_t>(end - kuv::pac::kDirectoryOffset);
      dir->bytes.resize(static_cast<size_t>(end));
      if (rest && (!host::ReadFile(h, dir->bytes.data() + kuv::pac::kDirectoryOffset, rest, &got) || got != rest))
        return;
    } catch (const std::bad_alloc&) {
      return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (kept_.size() >= kMaxArchives) kept_.clear();
    kept_[native] = std::move(dir);
  }

  std::mutex lock_;
  std::unordered_map<std::string, std::shared_ptr<const Directory>> kept_;
};

ArchiveCache& Archives() {
  static ArchiveCache c;
  return c;
}

// Looks up the entry name in folder: the loose file, then the folder's archive.
KuvFile LookupIn(std::string_view folder, const std::string& name, const Request& r, FileWindow* out,
                 Presence there = {}) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder).append(1, '\\').append(name);
  host::FileHandle h = there.folder ? host::CreateFile(path, r.access, r.share, r.creation, r.flags) : host::kInvalidFile;
  if (h != host::kInvalidFile) {
    int64_t size = host::GetFileSize(h);
    uint32_t s = size < 0 ? 0 : size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    *out = FileWindow{0, s, s};
    return h;
  }
  // A name at the root has no folder, so no archive beside it.
  if (folder.empty() || !there.archive) return KUV_INVALID_FILE;
  std::string archivePath(folder);
  archivePath += ".pac";
  return Archives().Open(archivePath, name, out);
}

// A long search list: a search folder that is not there, or has no archive
// beside it, must cost no case-insensitive lookup of what is missing, or a
// list of thousands takes start-up quadratic time. A folder or archive of the
// exact name is seen at once; for the rest, the parent folder is listed once
// for this search. Nothing is kept between searches.
constexpr size_t kListingThreshold = 8;

class FolderListings {
 public:
  explicit FolderListings(bool on) : on_(on) {}

  // Whether the folder and its archive may be there.
  Presence Probe(std::string_view folder) {
    if (!on_) return {};
    size_t sep = LastSeparator(folder);
    if (sep == std::string_view::npos) return {};
    const std::string_view leaf = folder.substr(sep + 1);
    const std::string upper = kuv::pac::EntryName(leaf);
    if (upper.empty()) return {};
    auto [it, added] = parents_.try_emplace(std::string(folder.substr(0, sep)));
    Parent& p = it->second;
    if (added) p.native = host::NativePath(it->first);
    Presence there{false, false};
    if (!p.listed) {
      const std::string exact = p.native + "/" + host::SjisToUtf8(leaf);
      there = Presence{host::NativeExists(exact), host::NativeExists(exact + ".pac")};
      if (there.folder && there.archive) return there;
      for (const std::string& name : host::FindFiles(it->first, "*")) p.names.insert(kuv::pac::EntryName(name));
      p.listed = true;
    }
    // An empty listing may be a folder that cannot be read: it tells nothing.
    if (p.names.empty()) return {};
    there.folder = there.folder || p.names.count(upper);
    there.archive = there.archive || p.names.count(upper + ".PAC");
    return there;
  }

 private:
  struct Parent {
    std::string native;
    bool listed = false;
    std::unordered_set<std::string> names;  // upper-cased
  };
  bool on_;
  std::unordered_map<std::string, Parent> parents_;
};

// The whole search; *foundIn receives the folder of the hit when asked.
KuvFile Search(const char* name, const Request& r, FileWindow* out, std::string* foundIn) {
  *out = FileWindow{0, 0, 0};
  if (!name) return KUV_INVALID_FILE;
  std::string_view whole(name);
  const std::string entry = kuv::pac::EntryName(whole);
  if (entry.empty()) return KUV_INVALID_FILE;

  if (IsAbsolute(whole)) {
    size_t sep = LastSeparator(whole);
    std::string_view folder = whole.substr(0, sep);
    KuvFile h = LookupIn(folder, entry, r, out);
    if (h != KUV_INVALID_FILE && foundIn) foundIn->assign(folder);
    return h;
  }

  SearchFolders& f = Folders();
  std::shared_lock guard(f.lock);
  FolderListings listings(f.folders.size() > kListingThreshold);
  for (const std::string& folder : f.folders) {
    const Presence there = listings.Probe(folder);
    if (!there.folder && !there.archive) continue;
    KuvFile h = LookupIn(folder, entry, r, out, there);
    if (h != KUV_INVALID_FILE) {
      if (foundIn) *foundIn = folder;
      return h;
    }
  }
  if (!g_baseFolderSet) return KUV_INVALID_FILE;
  KuvFile h = LookupIn(g_baseFolder, entry, r, out);
  if (h != KUV_INVALID_FILE && foundIn) *foundIn = g_baseFolder;
  return h;
}

}  // namespace

extern "C" KuvFile KuvFileCreateEx(const char* name, uint32_t access, uint32_t share, uint32_t creation,
                                   uint32_t flags, FileWindow* out) {
  FileWindow scratch;
  try {
    return Search(name, Request{access, share, creation, flags}, out ? out : &scratch, nullptr);
  } catch (const std::bad_alloc&) {
    if (out) *out = FileWindow{0, 0, 0};
    return KUV_INVALID_FILE;
  }
}

extern "C" KuvFile KuvFileCreate(const char* name, FileWindow* out) {
  return KuvFileCreateEx(name, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, kFlagSequentialScan,
                         out);
}

extern "C" int KuvFileSetFilePointer(KuvFile handle, int32_t low, int32_t high, int32_t /*ignored*/,
                                     int32_t method) {
  // low and high form one 64-bit distance, as the Win32 call takes them.
  const int64_t distance = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 |
                                                static_cast<uint32_t>(low));
  host::SetFilePointer(handle, distance, method);
  return 1;
}

extern "C" int KuvFileGetFullPath(char* out, uint32_t length, const char* name) {
  if (!out) return 0;
  std::memset(out, 0, length);
  if (!name) return 0;
  try {
    FileWindow window;
    std::string folder;
    KuvFile h = Search(name, Request{host::kGenericRead, host::kFileShareRead, host::kOpenExisting,
                                     kFlagSequentialScan},
                       &window, &folder);
    if (h == KUV_INVALID_FILE) return 0;
    host::CloseHandle(h);
    // An absolute name is already the full path. A relative one is joined
    // without its folder part, which the lookup ignored too.
    std::string_view given(name);
    std::string full;
    if (IsAbsolute(given)) {
      full.assign(given);
    } else {
      size_t sep = LastSeparator(given);
      full = folder + "\\" + std::string(sep == std::string_view::npos ? given : given.substr(sep + 1));
    }
    if (full.size() >= length) return 0;
    std::memcpy(out, full.data(), full.size());
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

extern "C" int KuvSystemPathInit(void) {
  SearchFolders& f = Folders();
  std::unique_lock guard(f.lock);
  if (!g_baseFolderSet) {
    std::string base;
    try {
      base = host::SjisPath(host::ProgramFolder());
    } catch (const std::bad_alloc&) {
      return 0;
    }
    // The folder must fit the fixed text with its terminator; a cut folder
    // would send every lookup elsewhere.
    if (base.size() >= kBaseFolderSize) return 0;
    std::memcpy(g_baseFolder, base.data(), base.size());
    g_baseFolder[base.size()] = '\0';
    g_baseFolderSet = true;
  }
  // A second call starts a fresh list; the old one is released.
  f.folders.clear();
  f.exists = true;
  return 1;
}

extern "C" int KuvSystemPathSet(const char* folder) {
  if (!folder) return 0;
  SearchFolders& f = Folders();
  std::unique_lock guard(f.lock);
  if (!f.exists) return 0;
  try {
    std::string_view given(folder);
    // Kept without a trailing separator, so that "<folder>.pac" names the archive.
    while (given.size() > 1 && LastSeparator(given) == given.size() - 1) given.remove_suffix(1);
    std::string text;
    if (IsAbsolute(given)) {
      text.assign(given);
    } else {
      text.assign(g_baseFolder).append(1, '\\').append(given);
    }
    f.folders.push_front(std::move(text));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

extern "C" int KuvSystemPathClear(void) {
  SearchFolders& f = Folders();
  std::unique_lock guard(f.lock);
  if (!f.exists) return 0;
  f.folders.clear();
  return 1;
}

extern "C" int KuvSystemPathUninit(void) {
  SearchFolders& f = Folders();
  std::unique_lock guard(f.lock);
  if (!f.exists) return 0;
  f.folders.clear();
  f.folders.shrink_to_fit();
  f.exists = false;
  return 1;
}

extern "C" const char* KuvGetFilePath(void) { return g_baseFolder; }
