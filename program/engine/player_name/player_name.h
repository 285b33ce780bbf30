// Player-name entry and the name-and-line dialog: the rules that decide what
// is accepted, and the layout of the field over the game window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The field's rectangle: as the script gave it in virtual-screen pixels, and
// scaled to the window.
struct PlayerNameEdit {
  int32_t lastWidth = 0, lastHeight = 0, lastFullScreen = 0;
  int32_t x = 0, y = 0, width = 0, height = 0, font = 0;
  int32_t scaledX = 0, scaledY = 0, scaledWidth = 0, scaledHeight = 0, scaledFont = 0;
};

// Scales the requested rectangle by window size / virtual size (the font by
// the horizontal factor), adding the window origin in full screen. False
// when the window size and mode are those of the last layout.
bool AdvPlayerNameLayout(PlayerNameEdit* e, int32_t windowWidth, int32_t windowHeight, int32_t fullScreen,
                         int32_t originX, int32_t originY, int32_t screenWidth, int32_t screenHeight);

// Only two-byte characters, not empty, not only full-width spaces.
bool AdvPlayerNameAcceptable(const std::string& text);

enum StandEditResult { kStandEditTooLong = 0, kStandEditOk = 1, kStandEditControl = 2, kStandEditForbidden = 3 };

// Converts a typed field into at most capacity - 1 bytes of out: line breaks
// become "<br>", a two-byte character that does not fit its line starts the
// next one with "<br>", automatic wraps leave no mark.
int AdvStandEditConvert(const std::string& text, int32_t bytesPerLine, int32_t lines, int32_t halfWidthUnits,
                        size_t capacity, std::string* out);

// The accepted line as the dialog shows it again: "<br>" as CR LF, up to the
// first byte the conversion would refuse.
std::string AdvStandEditLineShown(const std::string& line);

struct StandEditState {
  int32_t nameCharacters = 0, lineCharacters = 0, lines = 0;
  std::string name;  // at most 63 bytes
  std::string line;  // at most 399 bytes
  std::vector<std::string> names;
  int32_t halfWidthUnits = 2;
};

StandEditState& AdvStandEdit();

// What OK does with the typed name and line (the name cut to 61 bytes, the
// line to 509; the trace "len=%d / %s"): the name converted into the
// accepted name, then the line into the accepted line, each cleared just
// before. False with the error box's text when either is refused.
bool AdvStandEditTake(std::string name, std::string line, std::string* error);
PlayerNameEdit& AdvPlayerNameEdit();
