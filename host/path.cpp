#include "host/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <climits>
#include <cstdio>

#include "host/sjis.h"

namespace host {

namespace {

std::atomic<int> g_settleMargin{2};

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool Exists(const std::string& native) {
  struct stat st{};
  return ::lstat(native.c_str(), &st) == 0;
}

std::string Join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base == "/") return "/" + name;
  return base + "/" + name;
}

// Folds the single-byte ASCII letters of a Shift-JIS name, as
// SjisEqualNoCase compares them.
std::string FoldSjis(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsSjisLead(static_cast<uint8_t>(out[i])) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    out[i] = FoldAscii(out[i]);
  }
  return out;
}

// Listings of folders, kept while the folder is unchanged: a name matched
// without case would otherwise read the whole folder each time, and a search
// through several folders beside their archives does that for every file.
// A folder's change time moves with every entry added, removed or renamed;
// a listing is kept only once that time lies a margin in the past, since a
// change within the same clock tick as the listing would leave it unmoved.
class FolderCache {
 public:
  static FolderCache& Get() {
    static FolderCache c;
    return c;
  }

  // Real name matching the folded Shift-JIS name; empty when there is none.
  std::string Find(const std::string& dir, std::string_view sjisName) {
    const char* path = dir.empty() ? "." : dir.c_str();
    struct stat st{};
    if (::stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    const std::string key = FoldSjis(sjisName);
    {
      std::lock_guard<std::mutex> guard(lock_);
      auto it = listings_.find(dir);
      if (it != listings_.end()) {
        const Listing& l = it->second;
        if (l.dev == st.st_dev && l.ino == st.st_ino && l.ctimeSec == st.st_ctim.tv_sec &&
            l.ctimeNsec == st.st_ctim.tv_nsec) {
          auto hit = l.names.find(key);
          return hit == l.names.end() ? std::string() : hit->second;
        }
        listings_.erase(it);
      }
    }
    const bool settled = ChangeSettled(st.st_ctim.tv_sec);
    DIR* d = ::opendir(path);
    if (!d) return {};
    std::string found;
    Listing l{st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec, {}};
    size_t count = 0;
    while (dirent* e = ::readdir(d)) {
      std::string folded = FoldSjis(SjisPath(e->d_name));
      if (found.empty() && folded == key) {
        found = e->d_name;
        if (!settled) break;
      }
      // The first entry of a fold is the one a scan finds.
      if (settled && ++count <= kMaxEntries) l.names.emplace(std::move(folded), e->d_name);
    }
    ::closedir(d);
    if (settled && count <= kMaxEntries) {
      std::lock_guard<std::mutex> guard(lock_);
      if (listings_.size() >= kMaxFolders) listings_.clear();
      listings_.emplace(dir, std::move(l));
    }
    return found;
  }

  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    listings_.clear();
  }

 private:
  static constexpr size_t kMaxFolders = 256;
  static constexpr size_t kMaxEntries = 65536;
  struct Listing {
    dev_t dev;
    ino_t ino;
    time_t ctimeSec;
    long ctimeNsec;
    std::unordered_map<std::string, std::string> names;  // folded Shift-JIS -> real
  };
  std::mutex lock_;
  std::unordered_map<std::string, Listing> listings_;
};

// Real name in folder dir matching the Shift-JIS name without case, or empty.
std::string FindNoCase(const std::string& dir, std::string_view sjisName) {
  return FolderCache::Get().Find(dir, sjisName);
}

}  // namespace

std::vector<std::string> SplitSjisPath(std::string_view p, bool* absolute) {
  std::vector<std::string> parts;
  if (absolute) *absolute = !p.empty() && (p[0] == '\\' || p[0] == '/');
  std::string cur;
  for (size_t i = 0; i < p.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(p[i]);
    if (IsSjisLead(c) && i + 1 < p.size()) {
      cur.push_back(p[i]);
      cur.push_back(p[++i]);
      continue;
    }
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
      continue;
    }
    cur.push_back(p[i]);
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

bool SjisEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(a[i]);
    if (IsSjisLead(c) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string NativePath(std::string_view sjisPath) {
  bool absolute = false;
  auto parts = SplitSjisPath(sjisPath, &absolute);
  // The longest leading run of components that exists as written needs no
  // matching: every shorter run exists as written too, so each component
  // would keep its own spelling. Looked for from the whole path down, as
  // most paths exist or miss only their last one or two components.
  std::vector<std::string> direct;
  direct.reserve(parts.size());
  for (const auto& part : parts) direct.push_back(SjisToUtf8(part));
  auto joined = [&](size_t n) {
    std::string p = absolute ? "/" : "";
    for (size_t i = 0; i < n; ++i) p = Join(p, direct[i]);
    return p;
  };
  size_t settled = parts.size();
  while (settled > 0 && !Exists(joined(settled))) --settled;
  std::string out = joined(settled);
  bool resolving = true;
  for (size_t i = settled; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string name;
    if (part == "." || part == "..") {
      name = part;
    } else if (resolving) {
      // The first component after the run is known to be missing as written.
      if (i != settled && Exists(Join(out, direct[i]))) {
        name = direct[i];
      } else {
        name = FindNoCase(out, part);
        if (name.empty()) {
          name = direct[i];
          resolving = false;  // nothing below a missing folder exists
        }
      }
    } else {
      name = direct[i];
    }
    out = Join(out, name);
  }
  if (out.empty()) out = ".";
  return out;
}

bool NativeExists(const std::string& nativePath) { return Exists(nativePath); }

void SetFolderListingMargin(int seconds) {
  g_settleMargin = seconds;
  FolderCache::Get().Clear();
}

bool ChangeSettled(int64_t changeSeconds) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - changeSeconds >= g_settleMargin.load();
}

std::string SjisPath(std::string_view nativePath, bool* lossless) { return Utf8ToSjis(nativePath, lossless); }

bool PathExists(std::string_view sjisPath) { return Exists(NativePath(sjisPath)); }

bool IsDirectory(std::string_view sjisPath) {
  struct stat st{};
  return ::stat(NativePath(sjisPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(std::string_view sjisPath) { return ::mkdir(NativePath(sjisPath).c_str(), 0755) == 0; }

bool RemoveFile(std::string_view sjisPath) { return ::unlink(NativePath(sjisPath).c_str()) == 0; }

bool RenameFile(std::string_view sjisFrom, std::string_view sjisTo) {
  return ::rename(NativePath(sjisFrom).c_str(), NativePath(sjisTo).c_str()) == 0;
}

bool WildcardMatchNoCase(std::string_view pat, std::string_view name) {
  // Iterative match with backtracking to the last '*'; a double-byte
  // character is one unit for '?'.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  auto unit = [](std::string_view s, size_t i) {
    return (IsSjisLead(static_cast<uint8_t>(s[i])) && i + 1 < s.size()) ? 2u : 1u;
  };
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pat.size() && pat[p] == '?') {
      ++p;
      n += unit(name, n);
    } else if (p < pat.size() && unit(pat, p) == unit(name, n) &&
               SjisEqualNoCase(pat.substr(p, unit(pat, p)), name.substr(n, unit(name, n)))) {
      n += unit(name, n);
      p += unit(pat, p);
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      starN += unit(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

std::vector<std::string> FindFiles(std::string_view sjisFolder, std::string_view sjisPattern) {
  std::vector<std::string> names;
  DIR* d = ::opendir(NativePath(sjisFolder).c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = SjisPath(e->d_name);
    if (name == "." || name == "..") continue;
    if (WildcardMatchNoCase(sjisPattern, name)) names.push_back(std::move(name));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
  std::string p = ProgramPath();
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

}  // namespace host
