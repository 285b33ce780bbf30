/*
 * Keeps the one StartupSettings instance and hands it out by reference, so callers read and write
 * the same state without a lock. Both the initializer and the full reset give zeros with
 * startValue 1, while the name clearing leaves the fields after saveFolder alone. The save folder
 * set there is the base of each path AdvSaveFolderFile builds.
 */
#include "program/engine/system/startup_settings.h"

#include "program/engine/system/game_end.h"

#include <cstring>

#include "host/sjis.h"

namespace {

StartupSettings g_settings = [] {
  StartupSettings s{};
  s.startValue = 1;
  return s;
}();

constexpr WindowSizeRow kWindowSizeTable[kWindowSizeRowCount] = {
    {1280, 720, 1280, 720},   {640, 480, 640, 480},     {800, 600, 800, 600},
    {960, 600, 960, 600},     {1280, 720, 1280, 720},   {1920, 1080, 1920, 1080},
    {2560, 1440, 2560, 1440}, {3840, 2160, 3840, 2160}, {7680, 4320, 7680, 4320},
};

}  // namespace

StartupSettings& AdvStartupSettings() { return g_settings; }

void AdvStartupSettingsReset() {
  g_settings = StartupSettings{};
  g_settings.startValue = 1;
  AdvGameFailureReset();
}

void AdvStartupSettingsClearNames() {
  StartupSettings& s = g_settings;
  s.started = 0;
  std::memset(s.productName, 0, sizeof s.productName);
  std::memset(s.companyName, 0, sizeof s.companyName);
  std::memset(s.companySubName, 0, sizeof s.companySubName);
  std::memset(s.programFileName, 0, sizeof s.programFileName);
  std::memset(s.saveFolder, 0, sizeof s.saveFolder);
}

// Steps by whole characters and stops before one that would take the terminator's byte. With
// fieldSize 4 and two 2-byte characters, the second would need bytes 2 and 3, so 2 bytes are
// copied, 2 zeroed, and false returned.
bool AdvCopyField(char* field, size_t fieldSize, std::string_view text) {
  if (fieldSize == 0) return text.empty();
  size_t n = 0;
  while (n < text.size()) {
    size_t step = host::IsSjisLead(static_cast<uint8_t>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + step > fieldSize - 1) break;
    n += step;
  }
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, fieldSize - n);
  return n == text.size();
}

std::string AdvSaveFolderFile(std::string_view name) {
  std::string path(g_settings.saveFolder);
  path += '/';
  path.append(name);
  return path;
}

WindowSizeRow AdvWindowSizeRow(uint32_t index) {
  if (index >= kWindowSizeRowCount) return {1280, 720, 1280, 720};
  return kWindowSizeTable[index];
}
