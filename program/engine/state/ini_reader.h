// The engine's own reader of INI texts (files that may also come from the
// game's data through the platform's file layer).
//
// The section is found by a scan from the start: a ';' skips its line, a
// '[' anywhere is compared with "[section]" (with letter case, over that
// length) and on a match the key lines start after its line; otherwise the
// line is skipped. Key lines: empty lines and ';' lines are passed over, a
// '[' line ends the section. A line matches when its name part (up to "=",
// two-byte characters kept whole) contains the key anywhere, so the key vol
// also matches bgm_vol.
#pragma once
#include <string>
#include <string_view>

// The value of the first matching line: the rest of the line after "=" and
// its blanks, line end included. False (value untouched) when the section or
// key is missing or the value is empty. The text ends at its first NUL.
bool AdvIniFind(std::string_view text, std::string_view section, std::string_view key, std::string* value);
