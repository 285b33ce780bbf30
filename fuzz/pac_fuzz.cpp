// Looks names up in an archive made of the input bytes, in memory and
// through a real archive file and KuvFileCreate, and checks that every hit
// lies inside the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "host/file.h"
#include "kuv/include/kuv.h"
#include "kuv/core/files/pac.h"
#include "kuv/core/debug/trace.h"

namespace {

std::string g_folder;   // search folder whose archive is the input
std::string g_archive;  // native path of that archive

void Setup() {
  g_folder = fuzz::Folder() + "/data";
  g_archive = g_folder + ".pac";
  if (!KuvSystemPathInit() || !KuvSystemPathSet(g_folder.c_str())) std::abort();
}

void Check(bool found, const FileWindow& w, size_t size) {
  if (!found) return;
  if (w.end < w.start || w.end - w.start != w.size || w.end > size) __builtin_trap();
}

// Names worth probing: those of the seed archives (all of them in memory,
// one through the file, which is slower), one taken from the input's first
// directory entry (so mutated directories can match), and names the lookup
// must refuse.
void Probe(const uint8_t* data, size_t size, void (*lookup)(const std::string&, const uint8_t*, size_t),
           bool allNames) {
  static const char* const kNames[] = {"BG01.QIM", "A.TXT", "Z", "MASK01.BMP", "\x83\x41.OGG", "A17.BIN", ""};
  for (const char* n : kNames) {
    lookup(n, data, size);
    if (!allNames) break;
  }
  if (size >= kuv::pac::kDirectoryOffset + kuv::pac::kNameSize) {
    std::string n(reinterpret_cast<const char*>(data) + kuv::pac::kDirectoryOffset, kuv::pac::kNameSize);
    n.resize(std::strlen(n.c_str()));
    lookup(n, data, size);
    lookup(n + "X", data, size);  // longer than a 32-byte field
  }
}

void InMemory(const std::string& name, const uint8_t* data, size_t size) {
  kuv::pac::MemorySource src(data, size);
  FileWindow w{};
  Check(kuv::pac::FindEntry(src, name, &w), w, size);
}

void ThroughFile(const std::string& name, const uint8_t*, size_t size) {
  // Only plain names: bytes that form a path could name any file.
  if (name.empty() || name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) return;
  FileWindow w{};
  KuvFile h = KuvFileCreate(name.c_str(), &w);
  if (h == KUV_INVALID_FILE) return;
  Check(true, w, size);
  // The handle is at the data and the whole window reads back.
  std::string buf(w.size, '\0');
  uint32_t got = 0;
  if (!host::ReadFile(h, buf.data(), w.size, &got) || got != w.size) __builtin_trap();
  host::CloseHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  Probe(data, size, InMemory, true);
  if (!host::WriteWholeFile(g_archive, std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
  Probe(data, size, ThroughFile, false);
  // Trace lines are dropped, so that nothing stays from one input to the next.
  kuv::TraceClear();
  return 0;
}
