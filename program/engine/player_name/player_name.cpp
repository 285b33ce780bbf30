/*
 * Decides which typed names and lines are accepted, and scales the name field's rectangle to the
 * window. AdvPlayerNameAcceptable is a plain test that stores nothing, while AdvStandEditTake runs
 * AdvStandEditConvert on the name and then on the line, leaving both results in the one shared
 * StandEditState. That state's limits must be set beforehand: a line count of 0 refuses every
 * character. AdvStandEditLineShown turns a converted line back into editable text.
 */
#include "program/engine/player_name/player_name.h"

#include "host/sjis.h"
#include "program/engine/state/util.h"
#include "program/kuvapi/kuv_api.h"

namespace {

constexpr uint8_t kFullWidthSpace[2] = {0x81, 0x40};

constexpr size_t kStandEditNameBytes = 64;
constexpr size_t kStandEditLineBytes = 400;

// The narrower lead-byte range of the dialog's conversion.
bool DialogLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

}  // namespace

bool AdvPlayerNameLayout(PlayerNameEdit* e, int32_t windowWidth, int32_t windowHeight, int32_t fullScreen,
                         int32_t originX, int32_t originY, int32_t screenWidth, int32_t screenHeight) {
  // Only window size and mode are compared, so a changed rectangle or font alone does not cause a
  // new layout.
  if (windowWidth == e->lastWidth && windowHeight == e->lastHeight && fullScreen == e->lastFullScreen) return false;
  e->lastWidth = windowWidth;
  e->lastHeight = windowHeight;
  e->lastFullScreen = fullScreen;
  // A virtual size of zero or less gives factor 1 instead of a division by zero.
  const float sx = screenWidth > 0 ? float(windowWidth) / float(screenWidth) : 1.0f;
  const float sy = screenHeight > 0 ? float(windowHeight) / float(screenHeight) : 1.0f;
  // The casts drop the fraction: x = 101 with a 1280-pixel window over a 1920-pixel screen gives
  // 67.
  e->scaledX = int32_t(float(e->x) * sx) + (fullScreen ? originX : 0);
  e->scaledY = int32_t(float(e->y) * sy) + (fullScreen ? originY : 0);
  e->scaledWidth = int32_t(float(e->width) * sx);
  e->scaledHeight = int32_t(float(e->height) * sy);
  e->scaledFont = int32_t(float(e->font) * sx);
  return true;
}

bool AdvPlayerNameAcceptable(const std::string& text) {
  bool onlySpaces = true;
  // Steps by whole pairs, so a half-width character fails where a lead byte is due, and an odd
  // length fails at the latest on its last byte.
  for (size_t i = 0; i < text.size(); i += 2) {
    if (!UtilLeadByteIs(uint8_t(text[i])) || i + 1 >= text.size()) return false;
    onlySpaces = onlySpaces && uint8_t(text[i]) == kFullWidthSpace[0] && uint8_t(text[i + 1]) == kFullWidthSpace[1];
  }
  return !text.empty() && !onlySpaces;
}

int AdvStandEditConvert(const std::string& text, int32_t bytesPerLine, int32_t lines, int32_t halfWidthUnits,
                        size_t capacity, std::string* out) {
  out->clear();
  if (lines < 0) return kStandEditTooLong;
  int32_t width = 0, line = 0;
  // Every write keeps room for the terminator of the target buffer.
  auto put = [&](const char* bytes, size_t n) {
    if (out->size() + n >= capacity) return false;
    out->append(bytes, n);
    return true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = uint8_t(text[i]);
    // Tested before the line limit, so that a NUL after an exactly full field still passes.
    if (c == 0) return kStandEditOk;
    if (line >= lines) return kStandEditTooLong;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (lines <= 1) return kStandEditTooLong;
      if (!put("<br>", 4)) return kStandEditTooLong;
      ++line;
      width = 0;
      if (line >= lines) return kStandEditTooLong;
    } else if (c < 0x20) {
      return kStandEditControl;
    } else if (c == 0x5C || c == 0x3C || c == 0x25) {
      // With '<' refused, every "<br>" in the output is one inserted here, which
      // AdvStandEditLineShown relies on.
      return kStandEditForbidden;
    } else if (DialogLead(c)) {
      const char pair[2] = {char(c), i + 1 < text.size() ? text[i + 1] : '\0'};
      // Steps over the trail byte, which in Shift-JIS can be 0x5C and would otherwise be refused
      // as a backslash.
      ++i;
      // Both bytes must fit: with 5 units, a character at width 3 fills the line, but at width 4
      // it moves to the next.
      if (width + 1 < bytesPerLine) {
        if (!put(pair, 2)) return kStandEditTooLong;
        width += 2;
        if (width >= bytesPerLine) {
          ++line;
          width = 0;
        }
      } else {
        ++line;
        if (!put("<br>", 4)) return kStandEditTooLong;
        if (line >= lines) return kStandEditTooLong;
        if (!put(pair, 2)) return kStandEditTooLong;
        width = 2;
      }
    } else {
      if (!put(text.data() + i, 1)) return kStandEditTooLong;
      width += halfWidthUnits;
      if (width >= bytesPerLine) {
        ++line;
        width = 0;
      }
    }
    if (line > lines) return kStandEditTooLong;
  }
  return kStandEditOk;
}

std::string AdvStandEditLineShown(const std::string& line) {
  std::string shown;
  for (size_t i = 0; i < line.size(); ++i) {
    const uint8_t c = uint8_t(line[i]);
    // Must come before the test for a lone '<', which ends the text.
    if (line.compare(i, 4, "<br>") == 0) {
      shown += "\r\n";
      i += 3;
    } else if (c < 0x20 || c == 0x25 || c == 0x5C || c == 0x3C) {
      break;
    } else if (DialogLead(c) && i + 1 < line.size()) {
      shown.append(line, i, 2);
      ++i;
    } else {
      shown.push_back(char(c));
    }
  }
  return shown;
}

bool AdvStandEditTake(std::string name, std::string line, std::string* error) {
  StandEditState& s = AdvStandEdit();
  if (name.size() > 61) name.resize(size_t(UtilCharacterCut(name.data(), int(name.size()), 61)));
  if (line.size() > 509) line.resize(size_t(UtilCharacterCut(line.data(), int(line.size()), 509)));
  Kuv().KuvDebugPrintf(0, "", "len=%d / %s", int(line.size()), line.c_str());
  // Limits are in characters but widths in bytes, hence the doubling: 10 characters give 20 units,
  // and with halfWidthUnits at 2 a half-width character uses as much as a full-width one.
  int r = AdvStandEditConvert(name, 2 * s.nameCharacters, 1, s.halfWidthUnits, kStandEditNameBytes, &s.name);
  if (r != kStandEditOk) {
    *error = r == kStandEditTooLong ? SJ("名前が最大文字数を超えています") : SJ("名前に使用出来ない半角文字が入っています");
    return false;
  }
  // Reached only with an accepted name; a refused name leaves the stored line as it was.
  r = AdvStandEditConvert(line, 2 * s.lineCharacters, s.lines, s.halfWidthUnits, kStandEditLineBytes, &s.line);
  if (r != kStandEditOk) {
    *error = r == kStandEditTooLong ? SJ("台詞が最大文字数を超えています") : SJ("台詞に使用出来ない半角文字が入っています");
    return false;
  }
  return true;
}

StandEditState& AdvStandEdit() {
  static StandEditState state;
  return state;
}

PlayerNameEdit& AdvPlayerNameEdit() {
  static PlayerNameEdit edit;
  return edit;
}
