// archive.dat (the archives to search, "|"-separated before the first ",")
// over arbitrary bytes. Every name registered as a search folder must be a
// relative path of the game folder.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "host/path.h"
#include "program/engine/system/system_files.h"
#include "tests/support/fake_kuv.h"

namespace {

int SetPath(const char* path) {
  bool absolute = false;
  for (const std::string& part : host::SplitSjisPath(path, &absolute))
    if (part == "..") absolute = true;
  if (absolute) __builtin_trap();
  return 1;
}

const char* FilePath() { return fuzz::Folder().c_str(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (fuzz::QuietBoxes(), fuzz::Write("data.pac", "PAC?"), true);
  (void)ready;
  FakeKuv kuv;
  kuv.ServeFilesFrom(fuzz::Folder());
  kuv.table.KuvSystemPathSet = SetPath;
  kuv.table.KuvGetFilePath = FilePath;
  fuzz::Write("archive.dat", fuzz::View(data, size));
  AdvArchiveDataLoad();
  return 0;
}
