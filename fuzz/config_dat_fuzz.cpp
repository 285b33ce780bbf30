// config.dat over arbitrary bytes: a record that reads goes through the
// start-up parameters and back to the file's first 36 bytes.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "program/main/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::PathOf("config.dat");
  fuzz::Write("config.dat", fuzz::View(data, size));
  ConfigRecord r{};
  if (!AdvConfigRead(path, &r)) return 0;
  if (size < sizeof r) __builtin_trap();
  StartupParams p{};
  AdvConfigToParams(r, &p);
  const std::string bytes = AdvConfigBytes(AdvConfigFromParams(p));
  if (bytes != fuzz::View(data, sizeof r)) __builtin_trap();
  return 0;
}
