#include "host/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "host/sjis.h"

namespace host {

namespace {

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

// Real name in folder dir matching the Shift-JIS name without case, or empty.
std::string FindNoCase(const std::string& dir, std::string_view sjisName) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (SjisEqualNoCase(SjisPath(e->d_name), sjisName)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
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
  std::string out = absolute ? "/" : "";
  bool resolving = true;
  for (const auto& part : parts) {
    std::string name;
    if (part == "." || part == "..") {
      name = part;
    } else if (resolving) {
      std::string direct = SjisToUtf8(part);
      if (Exists(Join(out, direct))) {
        name = direct;
      } else {
        name = FindNoCase(out, part);
        if (name.empty()) {
          name = direct;
          resolving = false;  // nothing below a missing folder exists
        }
      }
    } else {
      name = SjisToUtf8(part);
    }
    out = Join(out, name);
  }
  if (out.empty()) out = ".";
  return out;
}

bool NativeExists(const std::string& nativePath) { return Exists(nativePath); }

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
