// What the system commands ask of the machine, behind one provider that
// tests replace. The host provider reads Linux:
//   network        an interface other than loopback that is up and running: LAN
//   digitiser      SDL's touch devices: integrated touch and ready (0x81), else 0
//   memory         sysinfo and /proc/meminfo: load in percent, physical RAM and
//                  what is available, RAM plus swap as the page file, the
//                  process's address space (/proc/self/status VmSize) as virtual
//   disk           statvfs of a folder: free to the caller, total, free
//   system version uname's kernel release is no Windows version, and scripts
//                  test for a minimum one: every Linux system reports a
//                  supported version, 10.0 build 19045, platform 2 (NT), no
//                  service pack, suite mask 0x100 (single user), product type
//                  1 (workstation), product info 0 (no such query)
#pragma once
#include <cstdint>
#include <string>

enum : int32_t { kNetworkNone = 0, kNetworkLan = 1, kNetworkWan = 2 };

struct SystemQuery {
  // kNetworkLan, kNetworkWan, kNetworkNone, or another value for flags the
  // system does not describe; -1 when the query itself failed.
  int32_t (*network)();
  // The SM_DIGITIZER bits: 0x80 ready, 0x01 integrated touch.
  int32_t (*digitizer)();
  // Memory values of selectors 0-7 (bytes; selector 0 in percent). False
  // when the system does not answer.
  bool (*memory)(uint64_t out[8]);
  // Bytes free to the caller, total bytes, total free bytes of the file
  // system that holds the folder (native path).
  bool (*disk)(const std::string& folder, uint64_t out[3]);
  // Version words of selectors 0-8.
  void (*version)(int32_t out[9]);
};

SystemQuery& AdvSystemQuery();
void AdvSystemQueryReset();
