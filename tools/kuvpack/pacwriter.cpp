/*
 * Collects files from disk and lays them out as one archive in memory: a header, an index by first
 * name byte, a directory sorted by name, and the data. CollectFolder passes its sorted paths to
 * CollectFiles, which reads each file and converts its name. Both append to the list, so several
 * calls can feed one archive. BuildPac then checks and sorts the names and produces the bytes that
 * WriteBytes stores.
 */
#include "tools/kuvpack/pacwriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "kuv/core/files/pac_format.h"
#include "host/sjis.h"

namespace kuvpack {

namespace fs = std::filesystem;
using namespace kuv::pac;

namespace {

struct Entry {
  std::string name;  // entry name, at most 32 bytes
  // Borrowed from the caller's PacFile, so sorting entries moves no file contents. The list must
  // stay unchanged while BuildPac runs.
  const std::string* data;
};

// The copies below need names of at most kNameSize bytes, which BuildPac checks before it adds an
// entry. Unsigned order puts bytes from 0x80 up after ASCII, matching the ascending index loop.
bool NameLess(const Entry& a, const Entry& b) {
  // The 32 zero-padded bytes compared as unsigned bytes, as the reader does.
  unsigned char x[kNameSize] = {}, y[kNameSize] = {};
  std::memcpy(x, a.name.data(), a.name.size());
  std::memcpy(y, b.name.data(), b.name.size());
  return std::memcmp(x, y, kNameSize) < 0;
}

}  // namespace

bool BuildPac(const std::vector<PacFile>& files, std::string* archive, std::string* error) {
  std::vector<Entry> entries;
  std::set<std::string> seen;
  for (const PacFile& f : files) {
    std::string name = EntryName(f.name);
    if (name.empty()) {
      *error = "empty or overlong entry name: " + host::SjisToUtf8(f.name);
      return false;
    }
    if (name.size() > kNameSize) {
      *error = "entry name longer than 32 bytes: " + host::SjisToUtf8(name);
      return false;
    }
    // Tested on the name EntryName returns, so files whose names become equal only there are
    // caught too.
    if (!seen.insert(name).second) {
      *error = "two files share the entry name " + host::SjisToUtf8(name);
      return false;
    }
    // No Shift-JIS text begins with 0xFF, and the index has no group for it.
    if (static_cast<uint8_t>(name[0]) >= kGroupCount) {
      *error = "entry name begins with byte 0xFF: " + host::SjisToUtf8(name);
      return false;
    }
    entries.push_back(Entry{std::move(name), &f.data});
  }
  // Sorting all names also makes each first-byte group contiguous.
  std::sort(entries.begin(), entries.end(), NameLess);

  // Summed in 64 bits so the limit test sees the true size; the sizes and offsets stored below
  // have only 32 bits.
  const uint64_t dataStart = kDirectoryOffset + uint64_t(kEntrySize) * entries.size();
  uint64_t total = dataStart;
  for (const Entry& e : entries) total += e.data->size();
  if (total > UINT32_MAX) {
    *error = "archive would exceed 4 GiB";
    return false;
  }

  std::string out(dataStart, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::memcpy(bytes, "KPAC", 4);  // our own tag; readers skip the header
  host::StoreLe32(bytes + 4, static_cast<uint32_t>(entries.size()));
  host::StoreLe32(bytes + 8, static_cast<uint32_t>(dataStart));

  // Index: for each first byte, its first entry and count. An empty group
  // still records where it would start.
  for (uint32_t k = 0, j = 0; k < kGroupCount; ++k) {
    // With first bytes A, A, C, group A gets (0, 2), B gets (2, 0) and C gets (2, 1). This relies
    // on the sort above.
    uint32_t first = j;
    while (j < entries.size() && static_cast<uint8_t>(entries[j].name[0]) == k) ++j;
    host::StoreLe32(bytes + kIndexOffset + k * 8, first);
    host::StoreLe32(bytes + kIndexOffset + k * 8 + 4, j - first);
  }

  // Offsets count from the start of the archive and advance in entry order, so the append loop
  // below must keep the same order.
  uint64_t offset = dataStart;
  for (size_t j = 0; j < entries.size(); ++j) {
    unsigned char* d = bytes + kDirectoryOffset + j * kEntrySize;
    std::memcpy(d, entries[j].name.data(), entries[j].name.size());
    host::StoreLe32(d + kNameSize, static_cast<uint32_t>(entries[j].data->size()));
    host::StoreLe32(d + kNameSize + 4, static_cast<uint32_t>(offset));
    offset += entries[j].data->size();
  }
  // This may move the buffer and invalidate bytes, so the header, index and directory are filled
  // in before it.
  out.reserve(total);
  for (const Entry& e : entries) out += *e.data;
  *archive = std::move(out);
  return true;
}

bool CollectFiles(const std::vector<std::string>& paths, std::vector<PacFile>* files, std::string* error) {
  for (const std::string& p : paths) {
    std::error_code ec;
    // The error_code form turns a failed lookup into false instead of an exception. Folders are
    // refused here as well.
    if (!fs::is_regular_file(p, ec)) {
      *error = "not a file: " + p;
      return false;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) {
      *error = "cannot read " + p;
      return false;
    }
    PacFile f;
    f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      *error = "cannot read " + p;
      return false;
    }
    bool lossless = true;
    // Only the last path part is kept, so files of the same name from two folders collide later in
    // BuildPac.
    f.name = host::Utf8ToSjis(fs::path(p).filename().string(), &lossless);
    if (!lossless) {
      *error = "file name has no Shift-JIS form: " + p;
      return false;
    }
    // Files read before a later failure stay in the list.
    files->push_back(std::move(f));
  }
  return true;
}

bool CollectFolder(const std::string& folder, std::vector<PacFile>* files, std::string* error) {
  std::error_code ec;
  std::vector<std::string> paths;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.is_regular_file()) paths.push_back(e.path().string());
  }
  // A folder that cannot be opened gives an empty loop, so the error is tested after it.
  if (ec) {
    *error = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  // Directory iteration has no fixed order; sorting makes the read order, and thus the first error
  // reported, repeatable.
  std::sort(paths.begin(), paths.end());
  return CollectFiles(paths, files, error);
}

bool WriteBytes(const std::string& nativePath, const std::string& bytes, std::string* error) {
  std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing first flushes the buffer, so a late write error shows in the test below, as does a
  // failed open.
  out.close();
  if (!out) {
    *error = "cannot write " + nativePath;
    return false;
  }
  return true;
}

}  // namespace kuvpack
