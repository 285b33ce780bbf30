// The program-wide values that start-up fills and the rest of the program
// reads: names, the save folder, the window size and a few switches. Texts are
// Shift-JIS, NUL-terminated within their fixed fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t kStartupNameSize = 260;
constexpr size_t kSaveFolderSize = 520;
// A save folder path holds at most this many bytes.
constexpr size_t kSaveFolderMaxLength = 259;

struct StartupSettings {
  // Cleared by the version-block read (from started to saveFolder).
  uint32_t started;
  char productName[kStartupNameSize];
  char companyName[kStartupNameSize];
  char companySubName[kStartupNameSize];
  char programFileName[kStartupNameSize];
  char saveFolder[kSaveFolderSize];
  // Not cleared there.
  uint32_t windowSizeIndex;
  uint8_t skipSingleInstance;  // "-BOOT2SKIP"
  uint8_t movieSkip;           // the switch "MOVIESKIP"
  uint8_t fixedDesktop;        // "-DISWND"
  uint32_t startValue;         // copied into the GameState start value
  uint32_t rubyEnabled;        // cleared by " -RUBY"
  uint32_t positionAdjust;     // 1: the 20-step position grid; 0: the 8-step grid
  int32_t screenWidth;         // the virtual screen chosen before config.dat
  int32_t screenHeight;
  // The system's product-information query; Linux has none, so it stays null.
  void* productInfoFunction;
};

// The one instance.
StartupSettings& AdvStartupSettings();
// Back to the values the program starts with (all zero, startValue 1).
void AdvStartupSettingsReset();
// Clears the fields from started to saveFolder, as the version-block read does.
void AdvStartupSettingsClearNames();

// Copies text into a fixed field, cut at a character boundary so that the
// field keeps its terminator. Returns false when the text had to be cut.
bool AdvCopyField(char* field, size_t fieldSize, std::string_view text);

// The save folder joined with a file name (Shift-JIS).
std::string AdvSaveFolderFile(std::string_view name);

// Rows of window size and virtual size.
struct WindowSizeRow {
  int32_t width, height, virtualWidth, virtualHeight;
};
constexpr int kWindowSizeRowCount = 9;
// The row of an index; an index past the table gives 1280 x 720.
WindowSizeRow AdvWindowSizeRow(uint32_t index);
