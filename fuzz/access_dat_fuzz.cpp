// access.dat (the entry-file list, scrambled) over arbitrary bytes. The list
// read from a file writes an image that reads back to the same list, and
// every record is freed again.
#include <cstdint>
#include <string>

#include "fuzz/support/engine_support.h"
#include "fuzz/support/fuzz_support.h"
#include "program/engine/state/entry_file.h"
#include "program/engine/system/startup_settings.h"
#include "tests/support/fake_kuv.h"

namespace {

std::string ReadImage() {
  GameState* gs = fuzz::FreshState();
  AdvEntryFileRead(gs);
  std::string image = AdvEntryFileImage(gs);
  AdvEntryFileRelease(gs);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (fuzz::QuietBoxes(), AdvCopyField(AdvStartupSettings().saveFolder,
                                                        sizeof AdvStartupSettings().saveFolder, fuzz::Folder()));
  (void)ready;
  FakeKuv kuv;
  kuv.ServeLists();
  fuzz::Write("access.dat", fuzz::View(data, size));
  const std::string image = ReadImage();
  fuzz::Write("access.dat", image);
  if (ReadImage() != image) __builtin_trap();
  if (kuv.liveBlocks != 0) __builtin_trap();
  return 0;
}
