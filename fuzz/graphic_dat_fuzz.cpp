// Loads the input as graphic.dat and looks up the name of every record slot
// that the input's buckets name, plus names taken from the input itself.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "host/bytes.h"
#include "program/graphics/data/graphic_data.h"
#include "tests/support/fake_kuv.h"

namespace {

std::string g_folder;

void Cleanup() {
  unlink((g_folder + "/graphic.dat").c_str());
  rmdir(g_folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) {
    char tmpl[] = "/tmp/graphic_dat_fuzz_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_folder = tmpl;
    std::atexit(Cleanup);
  }
  {
    std::ofstream f(g_folder + "/graphic.dat", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  FakeKuv kuv;
  kuv.ServeMemory();
  kuv.ServeFilesFrom(g_folder);
  if (AdvGraphicInfoLoad()) {
    GraphicInfo out;
    char name[32];
    // The input's own bytes as keys, and one key per bucket.
    for (size_t at = 0; at + sizeof name <= size && at < 4096; at += 132) {
      std::memcpy(name, data + at, sizeof name);
      AdvGraphicFindInfo(name, &out);
    }
    for (int b = 0; b < 256; ++b) {
      std::memset(name, 0, sizeof name);
      name[0] = char(b);
      AdvGraphicFindInfo(name, &out);
    }
  }
  AdvGraphicInfoFree();
  if (kuv.liveBlocks != 0) std::abort();
  return 0;
}
