// system.dat of the save folder over arbitrary bytes, against fixed Text.dat
// and File.dat counts. A file that reads must write back to bytes that read
// to the same image again; the stamp check reads the same file.
#include <cstdint>
#include <string>

#include "fuzz/support/engine_support.h"
#include "fuzz/support/fuzz_support.h"
#include "host/bytes.h"
#include "program/engine/state/data_format.h"
#include "program/engine/system/startup_settings.h"
#include "program/engine/system/system_files.h"
#include "tests/support/fake_kuv.h"

namespace {

// A side table header that claims count units.
std::string Table(uint32_t count) {
  std::string t(kDataHeaderSize, '\0');
  host::StoreLe32(reinterpret_cast<uint8_t*>(t.data()) + kDataCountOffset, count);
  return t;
}

void Setup() {
  fuzz::QuietBoxes();
  AdvCopyField(AdvStartupSettings().saveFolder, sizeof AdvStartupSettings().saveFolder, fuzz::Folder());
  fuzz::Write("Text.dat", Table(77));
  fuzz::Write("File.dat", Table(21));
  std::string script(kScriptHeaderSize, '\0');
  std::memcpy(script.data(), kScriptMagic, sizeof kScriptMagic);
  host::StoreLe32(reinterpret_cast<uint8_t*>(script.data()) + kScriptStampOffset, 0x12345678u);
  fuzz::Write("Script.src", script);
}

std::string ReadImage(GameState* gs, bool* ok) {
  *ok = AdvSystemFileRead(gs) == 1;
  std::string image = *ok ? AdvSystemFileImage(gs) : std::string();
  AdvSystemFileRelease(gs);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  FakeKuv kuv;
  kuv.ServeFilesFrom(fuzz::Folder());
  fuzz::Write("system.dat", fuzz::View(data, size));
  AdvSystemFileStampCheck();
  bool ok = false;
  const std::string image = ReadImage(fuzz::FreshState(), &ok);
  if (!ok) return 0;
  fuzz::Write("system.dat", image);
  bool again = false;
  if (ReadImage(fuzz::FreshState(), &again) != image || !again) __builtin_trap();
  return 0;
}
