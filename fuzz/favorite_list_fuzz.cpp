// Reads arbitrary bytes as a favourite list and writes it again; every field
// read stays NUL-terminated inside its entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "program/engine/favorite/favorite_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto list = std::make_unique<FavoriteList>();
  int32_t n = list->Parse(reinterpret_cast<const char*>(data), size);
  if (n < 0 || n > kFavoriteEntryMax) std::abort();
  for (int32_t i = 0; i < n; ++i) {
    const FavoriteEntry& e = list->entries[i];
    if (!std::memchr(e.name, 0, sizeof e.name) || !std::memchr(e.voice, 0, sizeof e.voice) ||
        !std::memchr(e.text, 0, sizeof e.text))
      std::abort();
  }
  (void)list->Format();
  (void)AdvFavoriteVoiceSet("v", std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
