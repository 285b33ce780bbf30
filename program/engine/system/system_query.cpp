/*
 * Answers questions about the machine through a table of function pointers. AdvSystemQuery returns
 * the live table by reference, so a replaced entry affects later callers until AdvSystemQueryReset
 * copies the host functions back.
 */
#include "program/engine/system/system_query.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <fstream>
#include <sstream>

namespace {

// A failed query gives -1, distinct from kNetworkNone. The list belongs to the caller and is freed
// after the scan.
int32_t HostNetwork() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return -1;
  bool up = false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    unsigned flags = a->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) up = true;
  }
  freeifaddrs(list);
  return up ? kNetworkLan : kNetworkNone;
}

int32_t HostDigitizer() { return SDL_GetNumTouchDevices() > 0 ? 0x81 : 0; }

// A "Name: value kB" line of a /proc file, in bytes; 0 when missing.
uint64_t ProcValue(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The colon and the match at position 0 keep longer names that share the prefix from matching.
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    uint64_t kib = 0;
    fields >> kib;
    return kib * 1024;
  }
  return 0;
}

bool HostMemory(uint64_t out[8]) {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return false;
  const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  const uint64_t total = si.totalram * unit, swapTotal = si.totalswap * unit, swapFree = si.freeswap * unit;
  uint64_t available = ProcValue("/proc/meminfo", "MemAvailable");
  // Falls back on free RAM when the line is missing. The upper bound matters because total -
  // available is unsigned and would wrap.
  if (available == 0 || available > total) available = si.freeram * unit;
  // A 47-bit user address space.
  const uint64_t virtualTotal = uint64_t{1} << 47;
  const uint64_t used = ProcValue("/proc/self/status", "VmSize");
  // Whole percent, rounded down: 8 GiB in total with 6 GiB available gives 25.
  out[0] = total ? (total - available) * 100 / total : 0;
  out[1] = total;
  out[2] = available;
  out[3] = total + swapTotal;
  out[4] = available + swapFree;
  out[5] = virtualTotal;
  out[6] = used < virtualTotal ? virtualTotal - used : 0;
  out[7] = 0;
  return true;
}

bool HostDisk(const std::string& folder, uint64_t out[3]) {
  struct statvfs s {};
  if (statvfs(folder.c_str(), &s) != 0) return false;
  // Block counts are in fragment units, with the block size as a substitute for zero. f_bavail
  // leaves out blocks reserved for privileged users; f_bfree includes them.
  const uint64_t unit = s.f_frsize ? s.f_frsize : s.f_bsize;
  out[0] = uint64_t(s.f_bavail) * unit;
  out[1] = uint64_t(s.f_blocks) * unit;
  out[2] = uint64_t(s.f_bfree) * unit;
  return true;
}

void HostVersion(int32_t out[9]) {
  const int32_t words[9] = {10, 0, 19045, 2, 0, 0, 0x100, 1, 0};
  for (int i = 0; i < 9; ++i) out[i] = words[i];
}

constexpr SystemQuery kHost = {HostNetwork, HostDigitizer, HostMemory, HostDisk, HostVersion};
SystemQuery g_query = kHost;

}  // namespace

SystemQuery& AdvSystemQuery() { return g_query; }
void AdvSystemQueryReset() { g_query = kHost; }
