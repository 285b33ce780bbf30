// Private-profile (INI) files with the semantics the system relies on:
// sections and keys without letter case, defaults, a write that creates the
// file and the section and replaces the key, the whole file rewritten with
// CRLF lines. Paths, sections, keys and values are Shift-JIS bytes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The value of key in section, blanks around it and one pair of enclosing
// quotes removed; def (trailing blanks removed) when the key is absent.
std::string IniGetString(std::string_view path, std::string_view section, std::string_view key,
                         std::string_view def);
// The same lookup in the text of an ini file already read into memory (a
// file that the platform opened from an archive, say).
std::string IniGetStringFromText(std::string_view text, std::string_view section, std::string_view key,
                                 std::string_view def);
// The value read as a decimal (optionally signed) integer, 0x for hex; def when
// the key is absent; the leading digits count, 0 when there are none.
int IniGetInt(std::string_view path, std::string_view section, std::string_view key, int def);
// Writes key = value. A null value deletes the key, a null key the section.
bool IniWriteString(std::string_view path, std::string_view section, const char* key, const char* value);

std::vector<std::string> IniSectionNames(std::string_view path);
std::vector<std::string> IniKeyNames(std::string_view path, std::string_view section);

}  // namespace host
